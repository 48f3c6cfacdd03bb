// Music tracks: adding, starting, stopping and freeing records with the audio device they hold.
// The test command runs with SDL_AUDIODRIVER=dummy, so a device opens without sound hardware.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "platform/audio_track.h"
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

// An AIFF of 16-bit mono samples at 22050 Hz (the 80-bit float of the rate written out).
std::string aiffOf(const std::vector<int16_t>& samples) {
  auto be = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back((char)(v >> (8 * i)));
    return out;
  };
  std::string sound;
  for (int16_t sample : samples) sound += be((uint16_t)sample, 2);
  const std::string comm = be(1, 2) + be((uint32_t)samples.size(), 4) + be(16, 2) + std::string("\x40\x0d\xac\x44\0\0\0\0\0\0", 10);
  const std::string ssnd = be(0, 4) + be(0, 4) + sound;
  const std::string body = "AIFFCOMM" + be((uint32_t)comm.size(), 4) + comm + "SSND" + be((uint32_t)ssnd.size(), 4) + ssnd;
  return "FORM" + be((uint32_t)body.size(), 4) + body;
}

// A ProTracker module: one sample of a square wave, one pattern with one note, 64 rows at the
// default speed (7.68 s).
std::string moduleWithOneNote() {
  std::string mod(20, '\0');  // title
  for (int i = 0; i < 31; ++i) {
    std::string sample(30, '\0');
    if (i == 0) {
      sample[22] = 0x01;  // 512 words
      sample[25] = 64;    // volume
      sample[29] = 1;     // loop of one word: none
    }
    mod += sample;
  }
  mod += std::string("\x01\x7f", 2) + std::string(128, '\0') + "M.K.";
  std::string pattern(1024, '\0');
  pattern[0] = 0x01;  // sample 1 (high bits), period 428 (C-2)
  pattern[1] = (char)0xac;
  pattern[2] = 0x10;  // sample 1 (low bits), no effect
  mod += pattern;
  for (int i = 0; i < 1024; ++i) mod.push_back((char)((i / 16) % 2 ? 100 : -100));
  return mod;
}

// A MIDI file of one note of half a second.
std::string midiWithOneNote() {
  const std::string track("\x00\x90\x3c\x64\x83\x60\x80\x3c\x00\x00\xff\x2f\x00", 13);
  return std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xe0MTrk\0\0\0", 21) + (char)track.size() + track;
}

// How long SDL2_mixer's own loader of a file says it plays (-1: it cannot tell).
double secondsByTheMixer(const std::string& path) {
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (!music) return -2;
  const double seconds = Mix_MusicDuration(music);
  Mix_FreeMusic(music);
  return seconds;
}

// Every kind of file that SDL2_mixer plays still plays, as long as SDL2_mixer's own loader says:
// decoded in a worker, whole, from its first sample to its last mix.
TEST_F(MusicTest, EveryFormatTheMixerPlaysStillPlaysAsLongAsTheMixerSays) {
  std::vector<int16_t> ramp;
  for (int i = 0; i < 22050 / 2; ++i) ramp.push_back((int16_t)(i * 2 - 11025));
  const struct {
    const char* name;
    std::string path;
    double slack;  // how far the mixer's own figure may be from what it plays
  } files[] = {
      {"WAV", tone, 0},
      {"AIFF", writeTextFile(dir + "/ramp.aiff", aiffOf(ramp)), 0},
      {"MP3", sourcePath("examples/sample/music/sample-tune.mp3"), 0},
      {"MOD", writeTextFile(dir + "/note.mod", moduleWithOneNote()), 0.35},  // whole seconds
      {"MIDI", writeTextFile(dir + "/note.mid", midiWithOneNote()), 0},  // no figure: the note and its release
  };
  int id = 1;
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    ASSERT_EQ(addMusic(id, file.path.c_str()), 0);
    ASSERT_EQ(record(id)->player->loaded, 1);
    const double ours = audioTrackSeconds(record(id)->player->track);
    const double mixers = secondsByTheMixer(file.path);
    // The last mix of 2048 frames may hold silence after the end.
    if (mixers >= 0) {
      EXPECT_GE(ours, mixers - file.slack);
      EXPECT_LE(ours, mixers + 0.047 + file.slack);
    } else {
      EXPECT_GE(ours, 0.5);
      EXPECT_LE(ours, 10.0);
    }
    ++id;
  }
}

// What the mixer plays of a tone, taken after every mix while the track plays.
std::mutex heardLock;
std::vector<int16_t> heard;
std::atomic<bool> listening{false};

void SDLCALL listen(void*, Uint8* stream, int length) {
  if (!listening || !Mix_PlayingMusic()) return;
  std::lock_guard<std::mutex> hold(heardLock);
  const int16_t* samples = reinterpret_cast<const int16_t*>(stream);
  heard.insert(heard.end(), samples, samples + length / 2);
}

// The track sounds as the file's samples from the first one on (the device is 44.1 kHz stereo,
// the tone mono at that rate: each sample in both channels).
TEST_F(MusicTest, AWavTrackSoundsAsItsSamplesFromTheFirst) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 44100 / 5; ++i) samples.push_back((int16_t)(8000 * std::sin(i * 0.05) + (i % 7) * 3));
  const std::string path = writeTextFile(dir + "/tone44.wav", volq_tools::pcm16MonoWav(samples, 44100));
  ASSERT_EQ(addMusic(1, path.c_str()), 0);
  ASSERT_EQ(record(1)->player->loaded, 1);
  int frequency, channels;
  Uint16 format;
  ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
  ASSERT_EQ(frequency, 44100);
  ASSERT_EQ(channels, 2);
  ASSERT_EQ(format, AUDIO_S16SYS);
  Mix_SetPostMix(listen, nullptr);
  listening = true;
  startMusic(1);
  for (int i = 0; i < 200 && Mix_PlayingMusic(); i++) SDL_Delay(10);
  listening = false;
  Mix_SetPostMix(nullptr, nullptr);
  std::lock_guard<std::mutex> hold(heardLock);
  ASSERT_GE(heard.size(), samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(heard[2 * i], samples[i]) << "sample " << i;
    ASSERT_EQ(heard[2 * i + 1], samples[i]) << "sample " << i;
  }
}

}  // namespace
