// The reference for content makers (docs/*.md): the example files it shows are taken out of the
// Markdown as a reader would copy them, built, and played by the demo timeline and the scene
// viewer in a real window, where what they describe must be drawn.
// An example file is the fenced block after a line "<!-- file: PATH -->", PATH relative to the
// demo folder; every "volq-desc" block, example or fragment, must build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine_singletons.h"
#include "iff_description.h"
#include "material/shader_file.h"
#include "material/shader_file.h"
#include "platform/message_output.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"
#include "player/scene_viewer.h"
#include "runtime/objects.h"
#include "runtime/scene_slots.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

struct FencedBlock {
  std::string page;      // docs/NAME.md
  std::string language;  // the word after the opening fence
  std::string file;      // PATH of a preceding "<!-- file: PATH -->", or empty
  std::string text;
};

// Every fenced block of one Markdown page, with the file marker in the line before it.
std::vector<FencedBlock> fencedBlocks(const std::string& page, const std::string& markdown) {
  std::vector<FencedBlock> blocks;
  std::istringstream in(markdown);
  std::string line, marker;
  const std::string open = "<!-- file: ", close = " -->";
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) != 0) {
      bool isMarker = line.rfind(open, 0) == 0 && line.size() > open.size() + close.size() &&
                      line.compare(line.size() - close.size(), close.size(), close) == 0;
      marker = isMarker ? line.substr(open.size(), line.size() - open.size() - close.size()) : "";
      continue;
    }
    FencedBlock block{page, line.substr(3), marker, ""};
    while (std::getline(in, line) && line.rfind("```", 0) != 0) block.text += line + "\n";
    blocks.push_back(block);
    marker.clear();
  }
  return blocks;
}

std::vector<FencedBlock> allDocBlocks() {
  std::vector<FencedBlock> blocks;
  for (const auto& entry : std::filesystem::directory_iterator(sourcePath("docs"))) {
    if (entry.path().extension() != ".md") continue;
    std::string page = "docs/" + entry.path().filename().string();
    for (FencedBlock& b : fencedBlocks(page, readFile(entry.path().string()))) blocks.push_back(b);
  }
  return blocks;
}

// The example files by their path in the demo folder.
std::map<std::string, FencedBlock> exampleFiles() {
  std::map<std::string, FencedBlock> files;
  for (const FencedBlock& b : allDocBlocks()) {
    if (b.file.empty()) continue;
    EXPECT_EQ(files.count(b.file), 0u) << b.file << " is shown twice (" << b.page << ")";
    files[b.file] = b;
  }
  return files;
}

TEST(DocsExamples, TheExamplesTheReferencePromisesAreThere) {
  std::map<std::string, FencedBlock> files = exampleFiles();
  for (const char* name : {"scenes/cube.layer1.x", "scenes/first.desc", "scenes/first.lws.ini", "scenes/spin.desc",
                           "shaders/glow.hlsl", "mydemo.demo.ini", "volq-setup.ini"})
    EXPECT_EQ(files.count(name), 1u) << name;
}

TEST(DocsExamples, EverySceneDescriptionBuilds) {
  int built = 0;
  for (const FencedBlock& b : allDocBlocks()) {
    if (b.language != "volq-desc") continue;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(buildIffFromDescription(b.text, &bytes, &error)) << b.page << " " << b.file << ": " << error;
    built++;
  }
  EXPECT_GE(built, 2);
}

// The example files written into a demo folder, each scene description built beside itself.
std::string writeExampleFolder() {
  std::string dir = scratchDirectory("docs_examples");
  for (const auto& [name, block] : exampleFiles()) {
    std::filesystem::path path = std::filesystem::path(dir) / name;
    std::filesystem::create_directories(path.parent_path());
    writeTextFile(path.string(), block.text);
    if (path.extension() != ".desc") continue;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(buildIffFromDescription(block.text, &bytes, &error)) << name << ": " << error;
    writeTextFile(path.replace_extension(".volq").string(), std::string(bytes.begin(), bytes.end()));
  }
  return dir;
}

uint32_t rgb(uint32_t c) { return c & 0xFFFFFF; }
int red(uint32_t c) { return int(c >> 16 & 0xFF); }
int green(uint32_t c) { return int(c >> 8 & 0xFF); }
int blue(uint32_t c) { return int(c & 0xFF); }

// Pixels of the rectangle that pass `test` (0xAARRGGBB).
template <typename Test>
int countWhere(const FrameImage& frame, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n += test(framePixel(&frame, x, y)) ? 1 : 0;
  return n;
}

// The mesh's orange (1.0, 0.5, 0.1) as a light leaves it: red leads, then green, then blue.
bool orange(uint32_t c) { return red(c) > 60 && red(c) > green(c) + 20 && green(c) > blue(c); }

bool closeTo(uint32_t c, int r, int g, int b, int tolerance) {
  return std::abs(red(c) - r) <= tolerance && std::abs(green(c) - g) <= tolerance && std::abs(blue(c) - b) <= tolerance;
}

const int kWidth = 320, kHeight = 240;

class DocsExamplesWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    dir_ = writeExampleFolder();
    ASSERT_EQ(startTestDevice(kWidth, kHeight), 0);
  }

  // The scene viewer on one example scene, at scene time `t`; the frame it shows.
  FrameImage view(const std::string& scene, uint32_t t) {
    ViewerOptions options{VIEWER_WRITE_BINARY, 0};
    EXPECT_EQ(openSceneView((dir_ + "/" + scene).c_str(), &options, 0), 0) << scene;
    stepSceneView(t);
    FrameImage frame;
    captureFrame(&frame);
    return frame;
  }

  std::string dir_;
};

// The smallest demo as the player loads and plays it: the smallest scene's orange cube in
// the middle of the dark blue backdrop 0.1 0.2 0.4, until the last part's time, 5 s.
TEST_F(DocsExamplesWindow, TheSmallestDemoShowsItsCubeForFiveSeconds) {
  std::unique_ptr<DemoScript> script(new DemoScript{});
  verboseSceneLoad = 1;
  ASSERT_EQ(prepareDemo(script.get(), (dir_ + "/mydemo.demo.ini").c_str()), 0);
  DemoTimeline timeline;
  beginDemoTimeline(&timeline, 0);
  EXPECT_EQ(stepDemoTimeline(&timeline, script.get(), 0), 0);
  EXPECT_EQ(stepDemoTimeline(&timeline, script.get(), 2500), 0);
  FrameImage frame;
  captureFrame(&frame);
  EXPECT_EQ(messageBoxCount(), 0) << lastMessageBoxText();

  const uint32_t backdrop = 0x193366;  // 0.1 0.2 0.4 x 255, each cut to a whole number
  auto drawn = [&](uint32_t c) { return rgb(c) != backdrop; };
  EXPECT_TRUE(orange(framePixel(&frame, kWidth / 2, kHeight / 2))) << std::hex << framePixel(&frame, kWidth / 2, kHeight / 2);
  // The cube, side 2, centred 6 units ahead, with a vertical view of 44.8 degrees (120 pixels
  // from the middle to the top edge are tan 22.4): its inner sphere (radius 1) covers a disc of
  // 49 pixels' radius, its outer sphere (radius 1.73) one of at most 92.
  EXPECT_GT(countWhere(frame, 0, 0, kWidth, kHeight, drawn), 7000);
  EXPECT_EQ(countWhere(frame, 0, 0, kWidth, kHeight, drawn),
            countWhere(frame, kWidth / 2 - 96, kHeight / 2 - 96, kWidth / 2 + 96, kHeight / 2 + 96, drawn));
  EXPECT_EQ(rgb(framePixel(&frame, 2, 2)), backdrop);

  EXPECT_EQ(stepDemoTimeline(&timeline, script.get(), 4990), 0);
  EXPECT_EQ(stepDemoTimeline(&timeline, script.get(), 5000), 1);
  releaseDemo(script.get());
}

// The smallest scene written as a baked text scene is the same picture as the IFF one, and the
// cache that viewing it writes is the same picture again.
TEST_F(DocsExamplesWindow, TheBakedSceneAndItsCacheShowTheSmallestScene) {
  FrameImage iff = view("scenes/first.volq", 0);
  closeSceneView();
  FrameImage baked = view("scenes/first.lws.ini", 0);
  closeSceneView();
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/scenes/first.lws.ini.bin"));
  FrameImage cache = view("scenes/first.lws.ini.bin", 0);
  closeSceneView();
  EXPECT_EQ(messageBoxCount(), 0) << lastMessageBoxText();

  EXPECT_GT(countWhere(baked, 0, 0, kWidth, kHeight, orange), 8000);
  EXPECT_EQ(rgb(framePixel(&baked, 2, 2)), 0x193366u);
  EXPECT_TRUE(cache.pixels == baked.pixels);
  // Degrees against radians rounded in the text: a few pixels of the outline may differ.
  int differ = 0;
  for (size_t i = 0; i < iff.pixels.size(); i++) differ += !closeTo(iff.pixels[i], red(baked.pixels[i]), green(baked.pixels[i]), blue(baked.pixels[i]), 8);
  EXPECT_LT(differ, 60);
}

// The complete scene: the shader's Tint 0.2 0.9 0.4 at half strength at time 0 and at full
// strength from 1 s, in the middle; the orange floor below; the backdrop 0.05 0.05 0.1 above.
TEST_F(DocsExamplesWindow, TheCompleteSceneShowsItsShaderAndItsFloor) {
  FrameImage first = view("scenes/spin.volq", 0);
  const ObjectRecord* cube = getObject(1);
  ASSERT_NE(cube, nullptr);
  ASSERT_EQ(cube->numSurfaces, 1);
  ASSERT_NE(cube->surfaces[0].shader, nullptr);
  EXPECT_GE(cube->surfaces[0].shader->gpuMaterial, 0);
  EXPECT_NE(getObject(2), nullptr);
  EXPECT_EQ(messageBoxCount(), 0) << lastMessageBoxText();

  uint32_t middle = framePixel(&first, kWidth / 2, kHeight / 2);
  EXPECT_TRUE(closeTo(middle, 26, 115, 51, 3)) << std::hex << middle;  // 0.1 0.45 0.2 x 255
  stepSceneView(1500);
  FrameImage later;
  captureFrame(&later);
  middle = framePixel(&later, kWidth / 2, kHeight / 2);
  EXPECT_TRUE(closeTo(middle, 51, 230, 102, 3)) << std::hex << middle;  // 0.2 0.9 0.4 x 255
  EXPECT_EQ(rgb(framePixel(&later, 2, 2)), 0x0C0C19u);                 // 0.05 0.05 0.1 x 255, cut
  EXPECT_GT(countWhere(later, 0, kHeight * 3 / 4, kWidth, kHeight, orange), kWidth * kHeight / 8);
  closeSceneView();
}

}  // namespace
