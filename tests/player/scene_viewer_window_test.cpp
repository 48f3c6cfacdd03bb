// The scene viewer in a real window, driven through its clock: the cache written beside a baked
// text scene, the scene played to its end, pause and looping by key edges, stepping, the start
// frame, the read-out line, Escape and the failures.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <string>

#include "common/engine_singletons.h"
#include "screen/event_receiver.h"
#include "screen/overlay.h"
#include "demo_test_support.h"
#include "platform/message_output.h"
#include "player/scene_viewer.h"
#include "runtime/objects.h"
#include "runtime/scene_slots.h"
#include "support/window_harness.h"

namespace {

using namespace irr;

struct SceneViewerTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    dir = demoScratch();
  }
  // Frames 0 to 100 at 25 per second (4000 ms), one square sliding one unit per frame.
  std::string writeScene() {
    volq_tools::DemoScene scene = coloredScene(0, 0, 1);
    scene.frameEnd = 100;
    scene.fps = 25.0f;
    writeDemoScene(dir, "scene.volq", scene);
    return dir + "/scene.volq";
  }
  float squareX() { return objectNode(getObject(1))->getPosition().X; }
};

TEST_F(SceneViewerTest, PlaysToTheEndAndPausesWithTheReadOut) {
  ViewerOptions options{VIEWER_WRITE_BINARY, 0};
  ASSERT_EQ(openSceneView(writeScene().c_str(), &options, 1000), 0);
  EXPECT_EQ(sceneSlots[1].loaded, 1);
  EXPECT_EQ(sceneSlots[1].objBase, 1);
  EXPECT_TRUE(objectNode(getObject(1))->isVisible());
  EXPECT_EQ(stepSceneView(1000), 0);
  EXPECT_EQ(clearColor, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(squareX(), 0.0f);
  stepSceneView(3000);
  EXPECT_FLOAT_EQ(squareX(), 50.0f);
  EXPECT_STREQ(overlayText, "Frame=50.00 time=0mn2sec0 millisec=2000");
  stepSceneView(9000);
  EXPECT_TRUE(sceneViewState()->paused);
  EXPECT_STREQ(overlayText, "Frame=100.00 time=0mn4sec0 millisec=4000");
  // Nothing is written next to an IFF scene.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
  closeSceneView();
  EXPECT_EQ(sceneSlots[1].loaded, 0);
  EXPECT_EQ(getObject(1), nullptr);
}

TEST_F(SceneViewerTest, SpaceAndReturnActOnTheFrameTheyGoDown) {
  ViewerOptions options{VIEWER_WRITE_BINARY, 0};
  ASSERT_EQ(openSceneView(writeScene().c_str(), &options, 0), 0);
  stepSceneView(0);
  postKey(KEY_SPACE, true, false);
  stepSceneView(400);
  EXPECT_TRUE(sceneViewState()->paused);
  stepSceneView(800);  // still held
  EXPECT_TRUE(sceneViewState()->paused);
  EXPECT_FLOAT_EQ(squareX(), 10.0f);
  postKey(KEY_SPACE, false, false);
  stepSceneView(900);
  postKey(KEY_RETURN, true, false);
  stepSceneView(1000);
  stepSceneView(1100);
  EXPECT_TRUE(sceneViewState()->looping);
  postKey(KEY_RETURN, false, false);

  // Paused: Shift and the right arrow step 50 ms per frame.
  postKey(KEY_RIGHT, true, true);
  stepSceneView(1200);
  stepSceneView(1300);
  EXPECT_EQ(sceneViewState()->pausedTime, 500);
  postKey(KEY_RIGHT, false, false);
  stepSceneView(1400);
  EXPECT_FLOAT_EQ(squareX(), 12.5f);

  postKey(KEY_SPACE, true, false);  // resumes from 500 ms, looping past the end
  stepSceneView(2000);
  EXPECT_FALSE(sceneViewState()->paused);
  stepSceneView(2000 + 3600);
  EXPECT_FALSE(sceneViewState()->paused);
  stepSceneView(2000 + 3700);
  EXPECT_NEAR(squareX(), 5.0f, 1e-3);  // 200 ms into the second round
}

TEST_F(SceneViewerTest, ShiftFromRealXKeysUnderAHeldArrowChangesTheStepAtOnce) {
  ViewerOptions options{VIEWER_WRITE_BINARY | VIEWER_PAUSED, 0};
  ASSERT_EQ(openSceneView(writeScene().c_str(), &options, 0), 0);
  // Real X key events; paused, the right arrow steps 5 ms per frame, 50 with Shift.
  const struct {
    unsigned long key;  // X keysym
    bool down;
    int frames;
    int32_t pausedTime;  // after the frames
  } steps[] = {{XK_Right, true, 1, 5}, {XK_Shift_L, true, 2, 105}, {XK_Shift_L, false, 1, 110}, {XK_Right, false, 1, 110}};
  uint32_t now = 0;
  for (const auto& step : steps) {
    sendXKey(step.key, step.down);
    for (int i = 0; i < step.frames; i++) stepSceneView(now += 10);
    EXPECT_EQ(sceneViewState()->pausedTime, step.pausedTime) << step.key << (step.down ? " down" : " up");
  }
}

TEST_F(SceneViewerTest, PausedAtTheStartFrame) {
  ViewerOptions options{VIEWER_WRITE_BINARY | VIEWER_PAUSED | VIEWER_FRAMESTART, 50};
  ASSERT_EQ(openSceneView(writeScene().c_str(), &options, 100), 0);
  stepSceneView(100);
  EXPECT_FLOAT_EQ(squareX(), 50.0f);
  stepSceneView(5000);
  EXPECT_FLOAT_EQ(squareX(), 50.0f);
  EXPECT_STREQ(overlayText, "Frame=50.00 time=0mn2sec0 millisec=2000");
}

// On purpose: viewing a baked text scene writes its cache every time, as the Windows viewer did.
TEST_F(SceneViewerTest, BakedSceneWritesItsCacheEachTimeItIsViewed) {
  std::string scene = writeTextFile(dir + "/baked.lws.ini",
                                    "[Scene]\nname = B\nfps = 25\nframeend = 49\ntotallights = 0\ntotalmeshs = 0\n"
                                    "[Camera]\npos.0 = 0 0 -10\n");
  ViewerOptions options{VIEWER_WRITE_BINARY, 0};
  int before = messageBoxCount();
  ASSERT_EQ(openSceneView(scene.c_str(), &options, 0), 0);
  closeSceneView();
  std::string cache = scene + ".bin";
  ASSERT_TRUE(std::filesystem::exists(cache));
  std::filesystem::remove(cache);
  ASSERT_EQ(openSceneView(scene.c_str(), &options, 0), 0);
  closeSceneView();
  EXPECT_TRUE(std::filesystem::exists(cache));
  // Viewing the cache itself writes nothing more.
  ASSERT_EQ(openSceneView(cache.c_str(), &options, 0), 0);
  closeSceneView();
  EXPECT_FALSE(std::filesystem::exists(cache + ".bin"));
  EXPECT_EQ(messageBoxCount(), before);

  // A cache that cannot be written is reported and the view goes on.
  std::filesystem::remove(cache);
  std::filesystem::create_directory(cache);
  ASSERT_EQ(openSceneView(scene.c_str(), &options, 0), 0);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to save scene to binary baked.lws.ini.bin: Is a directory");
  EXPECT_EQ(stepSceneView(0), 0);
  closeSceneView();
}

TEST_F(SceneViewerTest, EscapeEndsAndFailuresAreShown) {
  ViewerOptions options{VIEWER_WRITE_BINARY, 0};
  EXPECT_EQ(viewScene((dir + "/missing.volq").c_str(), &options), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to load scene: No such file or directory");
  EXPECT_EQ(viewScene(nullptr, &options), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to load scene");

  std::string path = writeScene();
  postKey(KEY_ESCAPE, true, false);
  EXPECT_EQ(viewScene(path.c_str(), &options), 0);
  EXPECT_EQ(sceneSlots[1].loaded, 0);
}

}  // namespace
