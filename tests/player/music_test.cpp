// Music tracks: adding, starting, stopping and freeing records with the audio device they hold.
// The test command runs with SDL_AUDIODRIVER=dummy, so a device opens without sound hardware.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/engine_singletons.h"
#include "platform/message_output.h"
#include "player/music.h"
#include "support/test_paths.h"
#include "wav_writer.h"

namespace {

struct MusicTest : ::testing::Test {
  std::string dir;
  std::string tone;
  void SetUp() override {
    musicList = createSlotList(50);
    currentMusic = -1;
    dir = scratchDirectory(std::string("music_") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    tone = writeTextFile(dir + "/tone.wav", volq_tools::toneWav(3000, 440));
  }
  MusicRecord* record(int id) { return static_cast<MusicRecord*>(slotListGet(musicList, id)); }
};

TEST_F(MusicTest, AddedTrackIsLoadedAndHoldsTheDevice) {
  ASSERT_EQ(addMusic(1, tone.c_str()), 0);
  MusicRecord* r = record(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::string(r->path), tone);
  ASSERT_NE(r->player, nullptr);
  EXPECT_EQ(r->player->loaded, 1);
  EXPECT_EQ(r->playing, 0);
  EXPECT_EQ(musicPlayerCount(), 1);
  EXPECT_EQ(musicAudioOpen(), 1);
  EXPECT_EQ(Mix_PlayingMusic(), 0);  // loading does not start it
}

TEST_F(MusicTest, StartPlaysStopReleases) {
  ASSERT_EQ(addMusic(2, tone.c_str()), 0);
  startMusic(2);
  EXPECT_EQ(currentMusic, 2);
  EXPECT_EQ(record(2)->playing, 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);

  EXPECT_EQ(stopMusic(2), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(currentMusic, -1);
  ASSERT_NE(record(2), nullptr);  // the record stays until removed
  EXPECT_EQ(record(2)->player, nullptr);
  EXPECT_EQ(record(2)->playing, 0);
  EXPECT_EQ(musicPlayerCount(), 0);
  EXPECT_EQ(musicAudioOpen(), 0);

  // Started again, a stopped track is silent: it is never reloaded or rewound.
  startMusic(2);
  EXPECT_EQ(currentMusic, 2);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(removeMusic(2), 0);
  EXPECT_EQ(record(2), nullptr);
  EXPECT_EQ(currentMusic, -1);
}

TEST_F(MusicTest, TrackPlaysOnceToItsEndAndFallsSilent) {
  std::string shortTone = writeTextFile(dir + "/short.wav", volq_tools::toneWav(150, 440));
  ASSERT_EQ(addMusic(1, shortTone.c_str()), 0);
  startMusic(1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  for (int i = 0; i < 100 && Mix_PlayingMusic(); i++) SDL_Delay(20);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(record(1)->playing, 1);  // nothing watches the end
  EXPECT_EQ(currentMusic, 1);
  EXPECT_EQ(stopMusic(1), 0);
  EXPECT_EQ(musicPlayerCount(), 0);
}

TEST_F(MusicTest, StartingAnotherTrackStopsThePlayingOne) {
  ASSERT_EQ(addMusic(1, tone.c_str()), 0);
  ASSERT_EQ(addMusic(2, tone.c_str()), 0);
  EXPECT_EQ(musicPlayerCount(), 2);
  startMusic(1);
  startMusic(2);
  EXPECT_EQ(currentMusic, 2);
  EXPECT_EQ(record(1)->playing, 0);
  EXPECT_EQ(record(1)->player, nullptr);
  EXPECT_EQ(record(2)->playing, 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(musicPlayerCount(), 1);
}

TEST_F(MusicTest, StopOfATrackThatIsNotCurrentDoesNothing) {
  ASSERT_EQ(addMusic(1, tone.c_str()), 0);
  ASSERT_EQ(addMusic(2, tone.c_str()), 0);
  startMusic(1);
  EXPECT_EQ(stopMusic(2), 0);
  EXPECT_NE(record(2)->player, nullptr);
  EXPECT_EQ(currentMusic, 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(MusicTest, AddingTheSameIdTwiceReplacesAndStopsTheFirst) {
  ASSERT_EQ(addMusic(3, tone.c_str()), 0);
  startMusic(3);
  std::string other = writeTextFile(dir + "/other.wav", volq_tools::toneWav(500, 880));
  ASSERT_EQ(addMusic(3, other.c_str()), 0);
  EXPECT_EQ(std::string(record(3)->path), other);
  EXPECT_EQ(record(3)->playing, 0);
  EXPECT_EQ(record(3)->player->loaded, 1);
  EXPECT_EQ(currentMusic, -1);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(musicPlayerCount(), 1);
}

TEST_F(MusicTest, RemovingATrackThatNeverPlayedClosesTheDevice) {
  ASSERT_EQ(addMusic(4, tone.c_str()), 0);
  ASSERT_EQ(addMusic(5, tone.c_str()), 0);
  EXPECT_EQ(removeMusic(4), 0);
  EXPECT_EQ(musicAudioOpen(), 1);  // track 5 still holds it
  EXPECT_EQ(removeMusic(5), 0);
  EXPECT_EQ(musicPlayerCount(), 0);
  EXPECT_EQ(musicAudioOpen(), 0);
  EXPECT_EQ(record(4), nullptr);
  EXPECT_EQ(record(5), nullptr);
}

TEST_F(MusicTest, FileThatDoesNotPlayGivesASilentRecord) {
  std::string junk = writeTextFile(dir + "/junk.mp3", "not music at all");
  for (const std::string& path : {dir + "/missing.ogg", junk}) {
    ASSERT_EQ(addMusic(6, path.c_str()), 0) << path;
    ASSERT_NE(record(6), nullptr);
    EXPECT_EQ(record(6)->player->loaded, 0) << path;
    startMusic(6);
    EXPECT_EQ(record(6)->playing, 1);
    EXPECT_EQ(currentMusic, 6);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(stopMusic(6), 0);
    EXPECT_EQ(removeMusic(6), 0);
    EXPECT_EQ(musicPlayerCount(), 0);
  }
}

TEST_F(MusicTest, NamesMadeOnWindowsAreFound) {
  writeTextFile(dir + "/Tune.WAV", volq_tools::toneWav(200, 440));
  std::string windowsName = dir + "\\tune.wav";
  ASSERT_EQ(addMusic(1, windowsName.c_str()), 0);
  EXPECT_EQ(record(1)->player->loaded, 1);
}

TEST_F(MusicTest, EmptyIdsAndRefusedIds) {
  EXPECT_EQ(stopMusic(7), -1);
  EXPECT_EQ(removeMusic(7), -1);
  startMusic(7);
  EXPECT_EQ(currentMusic, -1);

  int before = messageBoxCount();
  EXPECT_EQ(addMusic(50, tone.c_str()), 0);  // the list's own message, still 0
  EXPECT_EQ(messageBoxCount(), before + 1);
  EXPECT_STREQ(lastMessageBoxText(), "fail to add to list id=50 > max\n");
  EXPECT_EQ(musicPlayerCount(), 0);  // nothing kept holds the device
  EXPECT_EQ(addMusic(-1, tone.c_str()), 0);
  EXPECT_EQ(musicPlayerCount(), 0);
}

TEST_F(MusicTest, WithoutAudioDeviceTheTrackExistsButIsNotLoaded) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  ASSERT_EQ(addMusic(1, tone.c_str()), 0);
  ASSERT_NE(record(1), nullptr);
  EXPECT_EQ(record(1)->player->loaded, 0);
  EXPECT_EQ(musicAudioOpen(), 0);
  ASSERT_EQ(addMusic(2, tone.c_str()), 0);
  EXPECT_EQ(record(2)->player->loaded, 0);
  startMusic(1);
  EXPECT_EQ(currentMusic, 1);
  EXPECT_EQ(stopMusic(1), 0);
  EXPECT_EQ(removeMusic(2), 0);
  EXPECT_EQ(musicPlayerCount(), 0);

  // Once no player is left, the next one asks for the device again.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(addMusic(3, tone.c_str()), 0);
  EXPECT_EQ(record(3)->player->loaded, 1);
}

}  // namespace
