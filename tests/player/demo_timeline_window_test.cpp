// The demo timeline in a real window, driven through its clock: parts switch at their times,
// the part clock resets, extras come and go, fades start and cut each other off, music
// follows the parts, and a whole demo plays to its end or to Escape.
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "common/engine_singletons.h"
#include "screen/event_receiver.h"
#include "app/program_main.h"
#include "demo_test_support.h"
#include "platform/message_output.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"
#include "player/music.h"
#include "runtime/objects.h"
#include "runtime/scene_slots.h"
#include "support/window_harness.h"
#include "wav_writer.h"

namespace {

using namespace irr;

const uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

struct DemoTimelineTest : ::testing::Test {
  std::string dir;
  std::unique_ptr<DemoScript> script{new DemoScript{}};
  DemoTimeline timeline;
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    dir = demoScratch();
  }
  void prepare(const std::string& ini) {
    ASSERT_EQ(prepareDemo(script.get(), writeTextFile(dir + "/t.demo.ini", ini).c_str()), 0);
  }
  int step(uint32_t now) { return stepDemoTimeline(&timeline, script.get(), now); }
  // Position of the first square of a part's scene or extra (slot objBase).
  core::vector3df squareAt(int32_t objBase) { return objectNode(getObject(objBase))->getPosition(); }
  uint32_t pixel(int x, int y) {
    FrameImage frame;
    captureFrame(&frame);
    return framePixel(&frame, x, y) & 0xFFFFFF;
  }
};

TEST_F(DemoTimelineTest, PartsSwitchAtTheirTimesAndTheClockResets) {
  writeDemoScene(dir, "red.volq", coloredScene(1, 0, 0));
  writeDemoScene(dir, "green.volq", coloredScene(0, 1, 0));
  prepare("[part.a]\ntime = 0\nfilename = red.volq\ncamerarange = 1 500\n"
          "[part.b]\ntime = 41000\ntimereset = 1\nfilename = green.volq\n"
          "[part.end]\ntime = 22000\n");
  const DemoPart* p = script->parts;
  beginDemoTimeline(&timeline, 1000);
  EXPECT_EQ(step(1000), 0);
  EXPECT_EQ(timeline.partIndex, 0);
  EXPECT_EQ(clearColor, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(camera->getNearValue(), 1.0f);
  EXPECT_FLOAT_EQ(camera->getFarValue(), 500.0f);
  EXPECT_FLOAT_EQ(squareAt(p[0].objBase).X, 0.0f);
  EXPECT_EQ(pixel(80, 60), WHITE);  // the square in the middle
  EXPECT_EQ(pixel(2, 2), RED);

  step(1500);  // 30 frames per second: 15 units after 500 ms
  EXPECT_FLOAT_EQ(squareAt(p[0].objBase).X, 15.0f);
  EXPECT_EQ(pixel(80, 60), RED);
  step(41999);
  EXPECT_EQ(timeline.partIndex, 0);

  EXPECT_EQ(step(42000), 0);
  EXPECT_EQ(timeline.partIndex, 1);
  EXPECT_EQ(timeline.partStart, 42000u);
  EXPECT_EQ(clearColor, 0xFF00FF00u);
  EXPECT_FALSE(objectNode(getObject(p[0].objBase))->isVisible());
  EXPECT_TRUE(objectNode(getObject(p[1].objBase))->isVisible());
  EXPECT_FLOAT_EQ(squareAt(p[1].objBase).X, 0.0f);  // the new part's clock starts at 0
  EXPECT_FLOAT_EQ(camera->getNearValue(), 0.01f);
  EXPECT_FLOAT_EQ(camera->getFarValue(), 3000.0f);
  EXPECT_EQ(pixel(2, 2), GREEN);

  EXPECT_EQ(step(42000 + 21999), 0);
  EXPECT_EQ(step(42000 + 22000), 1);  // the last part only ends the demo
  EXPECT_EQ(timeline.partIndex, 2);
}

// On purpose: a demo's last part section is never shown; its time only ends the demo.
TEST_F(DemoTimelineTest, SinglePartEndsWhenItsTimeComesAndNothingShowsBefore) {
  prepare("[part.only]\ntime = 500\n");
  clearColor = 0;
  beginDemoTimeline(&timeline, 0);
  EXPECT_EQ(step(0), 0);
  EXPECT_EQ(timeline.partIndex, -1);
  EXPECT_EQ(pixel(2, 2), 0u);
  EXPECT_EQ(step(499), 0);
  EXPECT_EQ(step(500), 1);
}

// On purpose: a part without a scene keeps the previous part's scene going, as on Windows.
TEST_F(DemoTimelineTest, PartWithoutTimeOrSceneKeepsTheSceneGoingOnItsOwnClock) {
  writeDemoScene(dir, "red.volq", coloredScene(1, 0, 0));
  prepare("[part.a]\nfilename = red.volq\n"
          "[part.b]\ntime = 1000\n"  // no scene: the red one goes on at t - 1000
          "[part.end]\ntime = 5000\n");
  beginDemoTimeline(&timeline, 0);
  step(0);
  EXPECT_EQ(timeline.partIndex, 0);  // time -1: switched to on the first pass
  step(1000);
  EXPECT_EQ(timeline.partIndex, 1);
  EXPECT_EQ(timeline.curSlot, script->parts[0].slot);
  EXPECT_TRUE(objectNode(getObject(1))->isVisible());
  step(1500);
  EXPECT_FLOAT_EQ(squareAt(1).X, 15.0f);
}

// On purpose: a part without a scene does not make its extras ready, as on Windows.
TEST_F(DemoTimelineTest, ExtrasOfAPartWithoutSceneAreEvaluatedButNotPrepared) {
  writeDemoScene(dir, "red.volq", coloredScene(1, 0, 0));
  writeDemoScene(dir, "over.volq", coloredScene(0, 0, 0));
  prepare("[part.a]\ntime = 0\nfilename = red.volq\nfader.0.time = 0\nfader.0.length = 5000\n"
          "[part.b]\ntime = 1000\n"
          "extra.0.directory = .\nextra.0.filename = over.volq\nextra.0.time = 1200\nextra.0.length = 500\n"
          "[part.end]\ntime = 9000\n");
  const DemoExtra& extra = script->parts[1].extras[0];
  beginDemoTimeline(&timeline, 0);
  step(0);
  step(1000);
  EXPECT_FALSE(objectNode(getObject(extra.objBase))->isVisible());
  // The first part's fade stays: the new part has no scene and no fade of its own.
  EXPECT_EQ(timeline.activeFader, &script->parts[0].faders[0]);
  EXPECT_NE(fader, nullptr);
  step(1300);
  EXPECT_EQ(extra.visible, 1);
  EXPECT_FLOAT_EQ(squareAt(extra.objBase).X, 3.0f);  // evaluated at 100 ms
  EXPECT_FALSE(objectNode(getObject(extra.objBase))->isVisible());
}

TEST_F(DemoTimelineTest, ExtraIsShownEvaluatedFromItsOwnZeroAndMovedAway) {
  writeDemoScene(dir, "red.volq", coloredScene(1, 0, 0));
  writeDemoScene(dir, "over.volq", coloredScene(0, 0, 0, 1, 5.0f));
  prepare("[part.a]\ntime = 0\nfilename = red.volq\n"
          "extra.0.directory = .\nextra.0.filename = over.volq\nextra.0.time = 14000\nextra.0.length = 7000\n"
          "[part.end]\ntime = 60000\n");
  const DemoExtra& extra = script->parts[0].extras[0];
  beginDemoTimeline(&timeline, 0);
  step(0);
  EXPECT_EQ(extra.visible, 0);
  EXPECT_FLOAT_EQ(squareAt(extra.objBase).Z, -1000000.0f);  // waiting far away
  step(14000);
  EXPECT_EQ(extra.visible, 1);
  // Placed relative to its own camera at z -20, under the camera rig.
  EXPECT_EQ(squareAt(extra.objBase), core::vector3df(5, 0, 20));
  step(17000);
  EXPECT_FLOAT_EQ(squareAt(extra.objBase).X, 95.0f);
  step(20999);
  EXPECT_EQ(extra.visible, 1);
  step(21000);
  EXPECT_EQ(extra.visible, 0);
  EXPECT_FLOAT_EQ(squareAt(extra.objBase).Z, -1000000.0f);
}

TEST_F(DemoTimelineTest, LaterFaderCutsTheEarlierOneOff) {
  prepare("[part.a]\ntime = 0\n"
          "fader.0.time = 0\nfader.0.length = 2000\n"
          "fader.3.time = 1000\nfader.3.length = 3000\nfader.3.fadein = 0\n"
          "[part.end]\ntime = 9000\n");
  DemoFader* first = &script->parts[0].faders[0];
  DemoFader* second = &script->parts[0].faders[1];
  beginDemoTimeline(&timeline, 0);
  step(0);
  EXPECT_EQ(first->active, 1);
  EXPECT_EQ(timeline.activeFader, first);
  ASSERT_NE(fader, nullptr);
  step(1000);
  EXPECT_EQ(first->active, 0);
  EXPECT_EQ(first->done, 1);
  EXPECT_EQ(second->active, 1);
  EXPECT_EQ(timeline.activeFader, second);
  step(2500);  // the first one's end passes: it acted once and stays done
  EXPECT_EQ(first->active, 0);
  EXPECT_EQ(timeline.activeFader, second);
  step(4000);
  EXPECT_EQ(second->done, 1);
  EXPECT_EQ(timeline.activeFader, nullptr);
  EXPECT_EQ(fader, nullptr);
}

TEST_F(DemoTimelineTest, FadeOutCoversTheSceneUntilItsLengthEnds) {
  writeDemoScene(dir, "red.volq", coloredScene(1, 0, 0));
  prepare("[part.a]\ntime = 0\nfilename = red.volq\n"
          "fader.0.time = 0\nfader.0.length = 3000\nfader.0.fadelength = 100\nfader.0.color = 0xFF0000FF\n"
          "[part.end]\ntime = 9000\n");
  beginDemoTimeline(&timeline, 0);
  step(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  pumpDevice();
  step(2999);
  EXPECT_EQ(pixel(80, 60), BLUE);  // the colour without its alpha byte, over the square too
  EXPECT_EQ(pixel(2, 2), BLUE);
  step(3000);  // the fader leaves: the scene (its square slid away by now) shows again
  EXPECT_EQ(pixel(2, 2), RED);
  EXPECT_EQ(pixel(80, 60), RED);
}

TEST_F(DemoTimelineTest, MusicFollowsThePartsThatNameIt) {
  writeTextFile(dir + "/a.wav", volq_tools::toneWav(5000, 440));
  writeTextFile(dir + "/b.wav", volq_tools::toneWav(5000, 660));
  prepare("[setup]\nmusicdirectory = .\n"
          "[part.a]\ntime = 0\nmusic = a.wav\n[part.quiet]\ntime = 100\n"
          "[part.b]\ntime = 200\nmusic = b.wav\n[part.end]\ntime = 900\n");
  auto record = [](int id) { return static_cast<MusicRecord*>(slotListGet(musicList, id)); };
  beginDemoTimeline(&timeline, 0);
  step(0);
  EXPECT_EQ(currentMusic, 1);
  EXPECT_EQ(record(1)->playing, 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  step(100);  // a part without music leaves the track running
  EXPECT_EQ(currentMusic, 1);
  step(200);
  EXPECT_EQ(currentMusic, 2);
  EXPECT_EQ(timeline.curMusic, 2);
  EXPECT_EQ(record(1)->playing, 0);
  EXPECT_EQ(record(1)->player, nullptr);
  EXPECT_EQ(record(2)->playing, 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(DemoTimelineTest, FlushedScenesAreUnloadedWhenTheNextSceneStarts) {
  writeDemoScene(dir, "red.volq", coloredScene(1, 0, 0));
  writeDemoScene(dir, "green.volq", coloredScene(0, 1, 0));
  prepare("[part.a]\ntime = 0\nfilename = red.volq\nflushobjects = 1\n"
          "extra.0.directory = .\nextra.0.filename = green.volq\nextra.0.flushobjects = 1\n"
          "extra.1.directory = .\nextra.1.filename = green.volq\n"
          "[part.b]\ntime = 100\nfilename = green.volq\n[part.end]\ntime = 900\n");
  const DemoPart* p = script->parts;
  beginDemoTimeline(&timeline, 0);
  step(0);
  step(100);
  EXPECT_EQ(sceneSlots[p[0].slot].loaded, 0);
  EXPECT_EQ(sceneSlots[p[0].extras[0].slot].loaded, 0);
  EXPECT_EQ(sceneSlots[p[0].extras[1].slot].loaded, 1);
  EXPECT_FALSE(objectNode(getObject(p[0].extras[1].objBase))->isVisible());
  EXPECT_EQ(sceneSlots[p[1].slot].loaded, 1);
  releaseDemo(script.get());  // unloading again what the timeline flushed is harmless
  for (int slot = 0; slot < SCENE_SLOT_COUNT; slot++) EXPECT_EQ(sceneSlots[slot].loaded, 0);
}

TEST_F(DemoTimelineTest, EscapeStillReleasesMusicAndScenes) {
  writeDemoScene(dir, "red.volq", coloredScene(1, 0, 0, 3));
  writeTextFile(dir + "/a.wav", volq_tools::toneWav(5000, 440));
  std::string path = writeTextFile(dir + "/t.demo.ini", "[setup]\nmusicdirectory = .\n"
                                   "[part.a]\ntime = 0\nmusic = a.wav\nfilename = red.volq\n"
                                   "[part.end]\ntime = 600000\n");
  postKey(KEY_ESCAPE, true, false);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(playDemoFile(path.c_str()), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(slotListGet(musicList, 1), nullptr);
  EXPECT_EQ(currentMusic, -1);
  EXPECT_EQ(musicPlayerCount(), 0);
  EXPECT_EQ(sceneSlots[0].loaded, 0);
  EXPECT_EQ(getObject(1), nullptr);
}

// The whole program on a demo folder: setup file, device, loading, playing to the last part's
// time, release; the program's result is 0.
TEST(DemoPlayback, ProgramPlaysASmallDemoToItsEnd) {
  REQUIRE_DISPLAY();
  std::string dir = demoScratch();
  mkdir((dir + "/scenes").c_str(), 0755);
  mkdir((dir + "/music").c_str(), 0755);
  writeDemoScene(dir + "/scenes", "red.volq", coloredScene(1, 0, 0, 2));
  writeDemoScene(dir + "/scenes", "green.volq", coloredScene(0, 1, 0, 1));
  writeTextFile(dir + "/music/tune.wav", volq_tools::toneWav(2000, 440));
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 160 120 32\nwindowed = 1\n");
  writeTextFile(dir + "/small.demo.ini",
                "[setup]\nmusicdirectory = music\n"
                "[part.one]\ntime = 0\nmusic = tune.wav\ndirectory = scenes\nfilename = red.volq\n"
                "fader.0.time = 0\nfader.0.fadein = 1\nfader.0.fadelength = 200\nfader.0.length = 200\n"
                "[part.two]\ntime = 300\ndirectory = scenes\nfilename = green.volq\n"
                "[part.end]\ntime = 700\n");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  int before = messageBoxCount();
  std::vector<char*> argv{const_cast<char*>("volq"), const_cast<char*>("small.demo.ini"), nullptr};
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(programMain(2, argv.data()), 0);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(1200));  // half a second's pause, then 700 ms of demo
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(messageBoxCount(), before);
  EXPECT_EQ(std::string(get_current_dir_name()), dir);
  EXPECT_EQ(sceneSlots[0].loaded, 0);
  EXPECT_EQ(sceneSlots[1].loaded, 0);
  EXPECT_EQ(slotListGet(musicList, 1), nullptr);
  EXPECT_EQ(clearColor, 0xFF00FF00u);  // the second part was on screen last
}

}  // namespace
