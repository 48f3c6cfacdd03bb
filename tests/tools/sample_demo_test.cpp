// The bundled sample demo (examples/sample): its scenes are what their descriptions build, its
// meshes what the sample media command writes, and it loads with its tune and plays in a real
// window with every object, light, emitter, shader, overlay and fade in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/engine_singletons.h"
#include "common/slot_list.h"
#include "iff_description.h"
#include "material/shader_file.h"
#include "platform/message_output.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"
#include "player/music.h"
#include "runtime/fx_emitters.h"
#include "runtime/objects.h"
#include "runtime/scene_slots.h"
#include "sample_meshes.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

std::string sampleFile(const std::string& name) { return sourcePath("examples/sample/" + name); }

TEST(SampleDemo, ScenesAreBuiltFromTheirDescriptions) {
  int scenes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(sampleFile("scenes"))) {
    if (entry.path().extension() != ".desc") continue;
    std::string name = entry.path().stem().string();
    std::vector<uint8_t> built;
    std::string error;
    ASSERT_TRUE(buildIffFromDescription(readFile(entry.path().string()), &built, &error)) << name << ": " << error;
    std::string committed = readFile(sampleFile("scenes/" + name + ".volq"));
    EXPECT_TRUE(committed == std::string(built.begin(), built.end()))
        << name << ".volq is not what " << name << ".desc builds: run examples/sample/make-media.sh";
    scenes++;
  }
  EXPECT_EQ(scenes, 3);
}

TEST(SampleDemo, MeshesAreWhatTheMediaCommandWrites) {
  for (const auto& mesh : volq_tools::sampleMeshFiles())
    EXPECT_TRUE(readFile(sampleFile("scenes/" + mesh.first)) == mesh.second)
        << mesh.first << " differs: run examples/sample/make-media.sh";
}

// The sample as the player loads it, played by its timeline with the engine's clock set to the
// demo's clock, so that particles move on the same time.
class SampleDemoWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(320, 240), 0);
    verboseSceneLoad = 1;
    ASSERT_EQ(prepareDemo(script_.get(), sampleFile("sample.demo.ini").c_str()), 0);
    device->getTimer()->setTime(0);
    beginDemoTimeline(&timeline_, 0);
  }

  // Plays on in steps of 40 ms until the clock reads `now`; the frame at `now`.
  FrameImage playTo(uint32_t now) {
    for (; clock_ < now; clock_ = std::min(now, clock_ + 40)) step(clock_);
    step(now);
    FrameImage frame;
    captureFrame(&frame);
    return frame;
  }

  // One pass of the timeline; 1 when the demo ended.
  int step(uint32_t now) {
    device->getTimer()->setTime(now);
    return stepDemoTimeline(&timeline_, script_.get(), now);
  }

  std::unique_ptr<DemoScript> script_{new DemoScript{}};
  DemoTimeline timeline_;
  uint32_t clock_ = 0;
};

// Pixels of a frame that pass `test` (0xAARRGGBB) within a rectangle.
template <typename Test>
int countWhere(const FrameImage& frame, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      uint32_t c = framePixel(&frame, x, y);
      if (test(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF))) n++;
    }
  return n;
}

TEST_F(SampleDemoWindow, LoadsEverythingWithoutAMessage) {
  EXPECT_EQ(messageBoxCount(), 0) << lastMessageBoxText();
  ASSERT_EQ(script_->partCount, 3);
  auto* tune = static_cast<MusicRecord*>(slotListGet(musicList, script_->parts[0].musicId));
  ASSERT_NE(tune, nullptr);
  EXPECT_EQ(tune->player->loaded, 1);
  // intro: ground, torus, two cubes, gem; badge; fountain: ground, torus, six gems.
  int objects = 0;
  for (int id = 0; id < 100; id++) objects += getObject(id) != nullptr;
  EXPECT_EQ(objects, 5 + 1 + 8);
  EXPECT_NE(getFxEmitter(script_->parts[1].emitterBase), nullptr);
  // Both energy cubes got a working shader material.
  for (int i = 2; i <= 3; i++) {
    ObjectRecord* cube = getObject(script_->parts[0].objBase + i);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->numSurfaces, 1);
    ASSERT_NE(cube->surfaces[0].shader, nullptr);
    EXPECT_GE(cube->surfaces[0].shader->gpuMaterial, 0);
  }
}

// Every part plays at its time: the first frame's black, the flash between the parts, the
// fountain's backdrop, the last fade and the end 24 s after the start.
TEST_F(SampleDemoWindow, PlaysItsPartsAtTheirTimes) {
  auto lit = [](int r, int g, int b) { return r + g + b > 60; };
  auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  FrameImage frame = playTo(0);
  EXPECT_LT(countWhere(frame, 0, 0, 320, 240, lit), 50);  // the fade-in starts from black
  frame = playTo(9950);
  EXPECT_GT(countWhere(frame, 0, 0, 320, 240, white), 320 * 240 * 9 / 10);  // the flash
  frame = playTo(10100);
  EXPECT_EQ(clearColor, 0xFF0C0514u);  // the fountain's backdrop
  frame = playTo(23990);
  EXPECT_LT(countWhere(frame, 0, 0, 320, 240, lit), 50);  // faded to black
  EXPECT_EQ(step(23999), 0);
  EXPECT_EQ(step(24100), 1);  // the fountain's clock started at the first pass from 10 s on
}

// The first part halfway: the orange torus in the middle, the shader's cyan cubes, the badge
// overlay in the lower right and the backdrop's clear colour above the horizon.
TEST_F(SampleDemoWindow, FirstPartShowsItsObjectsShaderAndOverlay) {
  FrameImage frame = playTo(5000);
  auto orange = [](int r, int g, int b) { return r > 90 && r > g * 3 / 2 && g > b; };
  auto cyan = [](int r, int g, int b) { return b > 150 && g > 120 && r < g / 2; };
  auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  EXPECT_GT(countWhere(frame, 100, 60, 220, 180, orange), 200);
  EXPECT_GT(countWhere(frame, 0, 0, 320, 240, cyan), 300);
  EXPECT_GT(countWhere(frame, 180, 170, 320, 240, white), 200);
  EXPECT_LT(countWhere(frame, 0, 170, 140, 240, white), 20);  // the badge keeps to its corner
  EXPECT_EQ(framePixel(&frame, 2, 2) & 0xFFFFFF, 0x070A19u);
}

// The second part seen from its low camera: the spark fountain rises into the sky.
TEST_F(SampleDemoWindow, SecondPartShowsTheFountainFromTheCutCamera) {
  auto spark = [](int r, int g, int b) { return r > 200 && g > 140 && b < g; };
  FrameImage frame = playTo(10000 + 9000);
  EXPECT_GT(countWhere(frame, 80, 0, 240, 160, spark), 500);
  EXPECT_EQ(framePixel(&frame, 2, 2) & 0xFFFFFF, 0x0C0514u);
}

}  // namespace
