// The bundled sample demo loads without a message, its tune decodes, and its parts show their
// scenes, overlay and fades at their times.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/engine_singletons.h"
#include "platform/message_output.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"
#include "player/music.h"
#include "runtime/objects.h"
#include "support/run_command.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

// Pixels of the frame that differ from the clear colour.
int drawnPixels(const FrameImage* frame) {
  // Counts every pixel of the whole frame and subtracts those equal to clearColor; on the 320 by
  // 240 device that is 76800 minus the matches, so 74000 matches give 2800 drawn.
  return frame->width * frame->height - countPixels(frame, 0, 0, frame->width, frame->height, clearColor);
}

// Loads the bundled demo, checks that loading showed no message and made its parts, tune and
// objects, then steps one timeline to fixed times and checks each part's clear colour and whether
// anything is drawn.
TEST(SampleDemo, LoadsAndShowsItsParts) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  std::unique_ptr<DemoScript> script(new DemoScript{});
  int before = messageBoxCount();
  ASSERT_EQ(prepareDemo(script.get(), sourcePath("examples/sample/sample.demo.ini").c_str()), 0);
  // An unchanged count means prepareDemo opened no message box.
  EXPECT_EQ(messageBoxCount(), before);
  ASSERT_EQ(script->partCount, 3);
  // The first part's musicId is looked up in the shared music slot list, so the tune was added
  // there by prepareDemo.
  auto* tune = static_cast<MusicRecord*>(slotListGet(musicList, script->parts[0].musicId));
  ASSERT_NE(tune, nullptr);
  EXPECT_EQ(tune->player->loaded, 1);
  for (int id = 1; id <= 14; id++) EXPECT_NE(getObject(id), nullptr) << id;

  DemoTimeline timeline;
  // The timeline begins at clock 0, so each moment's now is milliseconds from the start.
  beginDemoTimeline(&timeline, 0);
  FrameImage frame;
  struct Moment {
    uint32_t now;
    uint32_t clear;
    bool pictureShows;
  } moments[] = {
      {0, 0xFF050A26, false},     // covered by the fade-in's black
      {3000, 0xFF050A26, true},   // five cubes
      {9000, 0xFF230528, true},   // rising cubes and the bar
      {11950, 0xFF230528, false}, // faded out to black
  };
  for (const Moment& m : moments) {
    stepDemoTimeline(&timeline, script.get(), m.now);
    EXPECT_EQ(clearColor, m.clear) << m.now;
    captureFrame(&frame);
    // Pixels are counted only where the picture shows; at 0 and 11950 ms the fade covers it, so
    // those moments check the clear colour alone.
    if (m.pictureShows) EXPECT_GT(drawnPixels(&frame), 2000) << m.now;
  }
  // At 12000 ms, past the last checked moment, the step returns 1.
  EXPECT_EQ(stepDemoTimeline(&timeline, script.get(), 12000), 1);
  releaseDemo(script.get());
}

// A missing file yields an empty string, which is why the caller also checks that the made file is
// not empty: two missing files would otherwise compare equal.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SampleDemo, ScenesAndMeshesAreWhatTheWriterMakes) {
  std::string dir = scratchDirectory("sample_demo_writer");
  // The directory is quoted for the shell, and 2>&1 puts the tool's errors into output for the
  // failure message.
  CommandResult r = runCommand(std::string(VOLQ_BINARY_DIR) + "/tools/volq-sample-write '" + dir + "' 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* name : {"intro.volq", "rise.volq", "overlay.volq", "cube.layer1.x", "bar.layer1.x"}) {
    std::string made = fileBytes(dir + "/scenes/" + name);
    EXPECT_FALSE(made.empty()) << name;
    EXPECT_TRUE(made == fileBytes(sourcePath("examples/sample/scenes/") + name)) << name;
  }
}

}  // namespace
