// Demo loading and release in a real window: every part's music and scene up front, ids and
// slots handed out over the whole demo, the failures reported, and everything released.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/engine_singletons.h"
#include "screen/loading_image.h"
#include "common/paths.h"
#include "demo_test_support.h"
#include "platform/message_output.h"
#include "player/demo_player.h"
#include "player/music.h"
#include "runtime/objects.h"
#include "runtime/scene_slots.h"
#include "support/window_harness.h"
#include "wav_writer.h"

namespace {

// Each test gets a fresh fixture, so `script` starts as an empty DemoScript. SetUp skips the test
// when there is no X display, opens a 320x240 test device and makes a scratch folder named after
// the test.
struct DemoLoading : ::testing::Test {
  std::string dir;
  std::unique_ptr<DemoScript> script{new DemoScript{}};
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(320, 240), 0);
    dir = demoScratch();
  }
  // Writes `ini` as t.demo.ini in the scratch folder and returns prepareDemo's result: 0 when
  // everything loaded, -1 on any failure.
  int prepare(const std::string& ini) {
    return prepareDemo(script.get(), writeTextFile(dir + "/t.demo.ini", ini).c_str());
  }
};

// On purpose: object ids start at 1, light and emitter ids at 0, as the Windows player gave them.
TEST_F(DemoLoading, IdsAndSlotsRunOverTheWholeDemo) {
  mkdir((dir + "/a").c_str(), 0755);
  mkdir((dir + "/b").c_str(), 0755);
  writeDemoScene(dir + "/a", "ten.volq", coloredScene(1, 0, 0, 10));
  writeDemoScene(dir + "/a", "three.volq", coloredScene(0, 0, 1, 3));
  writeDemoScene(dir + "/b", "Twenty.volq", coloredScene(0, 1, 0, 20));
  writeDemoScene(dir + "/b", "five.volq", coloredScene(1, 1, 1, 5));
  // Slots and ids follow file order across parts. Part one's ten squares take objects 1..10 in
  // slot 0, and its extra's three take 11..13 in slot 1. Part two's twenty take 14..33 in slot 2.
  // The extra of part.none takes 34..36 in slot 3. Part three's five take 37..41 in slot 4. "B"
  // and "twenty.volq" still find the folder "b" and the file "Twenty.volq".
  ASSERT_EQ(prepare("[part.one]\ntime = 0\ndirectory = a\nfilename = ten.volq\n"
                    "extra.0.directory = a\nextra.0.filename = three.volq\n"
                    "[part.two]\ntime = 100\ndirectory = B\nfilename = twenty.volq\n"  // names as on Windows
                    "[part.none]\ntime = 150\nextra.4.directory = a\nextra.4.filename = three.volq\n"
                    "[part.three]\ntime = 200\ndirectory = b\nfilename = five.volq\n"
                    "[part.end]\ntime = 300\n"),
            0);
  // part.end is parts[4]; part.none's key "extra.4" lands in extras[0].
  const DemoPart* p = script->parts;
  EXPECT_EQ(p[0].slot, 0);
  EXPECT_EQ(p[0].objBase, 1);
  EXPECT_EQ(p[0].extras[0].slot, 1);
  EXPECT_EQ(p[0].extras[0].objBase, 11);
  EXPECT_EQ(p[1].slot, 2);
  EXPECT_EQ(p[1].objBase, 14);
  EXPECT_EQ(p[2].slot, -1);  // no scene of its own; its extra still takes a slot
  EXPECT_EQ(p[2].extras[0].slot, 3);
  EXPECT_EQ(p[2].extras[0].objBase, 34);
  EXPECT_EQ(p[3].slot, 4);
  EXPECT_EQ(p[3].objBase, 37);
  EXPECT_EQ(p[4].slot, -1);
  // Forty-one squares in all, so id 42 is the first free one.
  for (int id = 1; id <= 41; id++) EXPECT_NE(getObject(id), nullptr) << id;
  EXPECT_EQ(getObject(42), nullptr);
  EXPECT_EQ(p[0].lightBase, 0);
  EXPECT_EQ(p[0].emitterBase, 0);
  // Every scene waits hidden; the demo's directory is current.
  EXPECT_FALSE(objectNode(getObject(1))->isVisible());
  EXPECT_EQ(std::string(currentDirectory()), dir);

  // Release clears every slot used above and frees every object id the demo took.
  EXPECT_EQ(releaseDemo(script.get()), 0);
  for (int slot = 0; slot < 5; slot++) EXPECT_EQ(sceneSlots[slot].loaded, 0) << slot;
  for (int id = 1; id <= 41; id++) EXPECT_EQ(getObject(id), nullptr) << id;
}

TEST_F(DemoLoading, LoadingPictureMovesLeftBeforeEachPart) {
  writeDemoScene(dir, "s.volq", coloredScene(1, 0, 0));
  irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(40, 10));
  image->fill(irr::video::SColor(255, 255, 255, 255));
  ASSERT_TRUE(driver->writeImageToFile(image, (dir + "/loading.png").c_str()));
  image->drop();
  // Only parses the description. The scenes load in a separate step, so the loading picture can be
  // put on screen first.
  ASSERT_EQ(loadDemoScript(script.get(), writeTextFile(dir + "/t.demo.ini",
                                                       "[part1]\nfilename = s.volq\n[part2]\n[part3]\n").c_str()),
            0);
  resetDemoRuntime(script.get());
  // showLoadingImage runs with the scratch folder current, where loading.png was just written.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  showLoadingImage();
  ASSERT_EQ(loadDemoScenes(script.get(), dir.c_str()), 0);
  irr::gui::IGUIElement* picture = nullptr;
  // Keeps the last image element among the root's children as the loading picture.
  for (irr::gui::IGUIElement* e : guiEnvironment->getRootGUIElement()->getChildren())
    if (e->getType() == irr::gui::EGUIET_IMAGE) picture = e;
  ASSERT_NE(picture, nullptr);
  int x, y;
  // The picture's home position for a 40x10 image on the 320x240 device; the offset is measured
  // from it.
  loadingImageHome(320, 240, 40, 10, &x, &y);
  EXPECT_EQ(picture->getRelativePosition().UpperLeftCorner.X, x - 66);  // 2 x 100 / 3 before the last part
  hideLoadingImage();
  releaseDemo(script.get());
}

// Four parts: three name music, and the third names the same file as the first in other letter
// case.
TEST_F(DemoLoading, EveryPartWithMusicGetsItsOwnTrack) {
  mkdir((dir + "/music").c_str(), 0755);
  writeTextFile(dir + "/music/tune.wav", volq_tools::toneWav(300, 440));
  ASSERT_EQ(prepare("[setup]\nmusicdirectory = music\n"
                    "[part1]\ntime = 0\nmusic = tune.wav\n[part2]\ntime = 10\n"
                    "[part3]\ntime = 20\nmusic = TUNE.wav\n[part4]\ntime = 30\nmusic = missing.ogg\n"),
            0);
  // Music ids start at 1 and go only to parts that name music; the part without music keeps -1.
  EXPECT_EQ(script->parts[0].musicId, 1);
  EXPECT_EQ(script->parts[1].musicId, -1);
  // The same file under another case still gets a new id and its own player.
  EXPECT_EQ(script->parts[2].musicId, 2);
  EXPECT_EQ(script->parts[3].musicId, 3);
  auto* first = static_cast<MusicRecord*>(slotListGet(musicList, 1));
  auto* second = static_cast<MusicRecord*>(slotListGet(musicList, 2));
  auto* missing = static_cast<MusicRecord*>(slotListGet(musicList, 3));
  ASSERT_TRUE(first && second && missing);
  // The stored path joins the music folder and file name with a backslash.
  EXPECT_STREQ(first->path, "music\\tune.wav");
  EXPECT_NE(first->player, second->player);
  EXPECT_EQ(first->player->loaded, 1);
  EXPECT_EQ(second->player->loaded, 1);
  // The missing file gets id 3 all the same, but its player has nothing loaded.
  EXPECT_EQ(missing->player->loaded, 0);  // a record all the same, silent

  releaseDemo(script.get());
  // After release, no id from 0 to 49 holds a record and no music player is left.
  for (int id = 0; id < 50; id++) EXPECT_EQ(slotListGet(musicList, id), nullptr);
  EXPECT_EQ(musicPlayerCount(), 0);
}

// Each case first loads ok.volq (two squares), then fails on something later. The failure must be
// reported in the message box, and release must still free what had loaded.
TEST_F(DemoLoading, FailuresAreReportedAndWhatLoadedIsReleased) {
  writeDemoScene(dir, "ok.volq", coloredScene(1, 0, 0, 2));
  struct Case {
    std::string ini, message;
  } cases[] = {
      {"[part1]\nfilename = ok.volq\n[part2]\nfilename = gone.volq\n", "Fail to load scene gone.volq\n"},
      {"[part1]\nfilename = ok.volq\nextra.2.directory = .\nextra.2.filename = lost.volq\n",
       "Fail to load in scene ok.volq the extra id=0 lost.volq\n"},
      {"[part1]\nfilename = ok.volq\n[part2]\nfilename = thing.x\n", "Fail to load scene thing.x\n"},
      {"[setup]\n", "No parts!\n"},
  };
  for (const Case& c : cases) {
    // A new script for each case, so nothing from the previous case carries over.
    script.reset(new DemoScript{});
    EXPECT_EQ(prepare(c.ini), -1) << c.ini;
    EXPECT_EQ(lastMessageBoxText(), c.message);
    releaseDemo(script.get());
    // No slot stays loaded and object 1 is gone, so the part that did load was released too.
    for (int slot = 0; slot < SCENE_SLOT_COUNT; slot++) EXPECT_EQ(sceneSlots[slot].loaded, 0) << c.ini;
    EXPECT_EQ(getObject(1), nullptr);
  }
}

// Without a musicdirectory key, the track is read from the demo's own folder.
TEST_F(DemoLoading, EmptyMusicDirectoryIsTheDemosOwn) {
  writeTextFile(dir + "/tune.wav", volq_tools::toneWav(300, 440));
  ASSERT_EQ(prepare("[part1]\ntime = 0\nmusic = tune.wav\n[part2]\ntime = 10\n"), 0);
  auto* track = static_cast<MusicRecord*>(slotListGet(musicList, 1));
  ASSERT_TRUE(track);
  EXPECT_STREQ(track->path, "tune.wav");  // beside the description, not at the root
  EXPECT_EQ(track->player->loaded, 1);
  releaseDemo(script.get());
}

// A demo whose directory is too long for its buffer: refused before anything loads, though
// the directory the program runs in holds a scene of the same name that a cut path would find.
TEST_F(DemoLoading, DirectoryTooLongIsRefusedNotCut) {
  // Three 100-character levels make the directory too long. A red scene lies inside it, and a
  // green one with the same name lies in the scratch folder.
  std::string longDir = dir + "/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
  std::filesystem::create_directories(longDir);
  writeDemoScene(longDir, "s.volq", coloredScene(1, 0, 0, 1));
  writeDemoScene(dir, "s.volq", coloredScene(0, 1, 0, 1));
  // With the scratch folder current, a shortened path to s.volq would resolve to the green scene.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string path = writeTextFile(longDir + "/t.demo.ini", "[part1]\ntime = 0\nfilename = s.volq\n[part.end]\ntime = 10\n");
  EXPECT_EQ(prepareDemo(script.get(), path.c_str()), -1);
  // The length reported is the directory's length plus one, against a limit of 263.
  EXPECT_EQ(std::string(lastMessageBoxText()), "The demo's directory is too long (" + std::to_string(longDir.size() + 1) +
                                                   " characters, at most 263): " + path + "\n");
  // Neither scene loaded: no slot is in use and no object id 1 exists.
  for (int slot = 0; slot < SCENE_SLOT_COUNT; slot++) EXPECT_EQ(sceneSlots[slot].loaded, 0);
  EXPECT_EQ(getObject(1), nullptr);
  releaseDemo(script.get());
}

// Fifty-one parts each ask for a track of the same file, more than the music list holds.
TEST_F(DemoLoading, MoreTracksThanTheMusicListHolds) {
  writeTextFile(dir + "/a.wav", volq_tools::toneWav(50, 440));
  std::string ini = "[setup]\nmusicdirectory = .\n";
  for (int i = 0; i < 51; i++) ini += "[part" + std::to_string(i) + "]\nmusic = a.wav\n";
  EXPECT_EQ(prepare(ini), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Fail to load music a.wav\n");
  // Ids start at 1, so part index 48 still got id 49 before a later part found the list full.
  EXPECT_EQ(script->parts[48].musicId, 49);
  releaseDemo(script.get());
  // Even after a failed load, release leaves no music player behind.
  EXPECT_EQ(musicPlayerCount(), 0);
}

// The scene has zero squares, so objects never run out; only the sixty scene slots limit the load.
TEST_F(DemoLoading, MoreThanSixtyScenesFail) {
  writeDemoScene(dir, "s.volq", coloredScene(0, 0, 0, 0));
  std::string ini;
  for (int i = 0; i < 61; i++) ini += "[part" + std::to_string(i) + "]\nfilename = s.volq\n";
  EXPECT_EQ(prepare(ini), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Fail to load scene s.volq\n");
  // Parts 0..59 fill slots 0..59; part 60 finds none and stays at -1.
  EXPECT_EQ(script->parts[59].slot, 59);
  EXPECT_EQ(script->parts[60].slot, -1);
  releaseDemo(script.get());
  EXPECT_EQ(sceneSlots[59].loaded, 0);
}

}  // namespace
