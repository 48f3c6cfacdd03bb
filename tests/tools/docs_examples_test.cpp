// The reference for content makers (docs/*.md): the example files it shows are taken out of the
// Markdown as a reader would copy them, built, and played by the demo timeline and the scene
// viewer in a real window, where what they describe must be drawn.
// An example file is the fenced block after a line "<!-- file: PATH -->", PATH relative to the
// demo folder; a block after "<!-- run in: mydemo -->" holds commands run there, with VOLQ the
// project's root (a folder laid out as it: `$VOLQ/build`, `$VOLQ/examples`); every "volq-desc"
// block, example or fragment, must build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "iff_description.h"
#include "material/shader_file.h"
#include "platform/message_output.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"
#include "player/scene_viewer.h"
#include "runtime/objects.h"
#include "runtime/scene_slots.h"
#include "runtime/terrain.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

struct FencedBlock {
  std::string page;      // docs/NAME.md
  std::string language;  // the word after the opening fence
  std::string file;      // PATH of a preceding "<!-- file: PATH -->", or empty
  std::string runIn;     // DIR of a preceding "<!-- run in: DIR -->", or empty
  std::string text;
};

// What follows `open` up to a closing " -->" that ends the line, or empty.
std::string markerValue(const std::string& line, const std::string& open) {
  const std::string close = " -->";
  bool isMarker = line.rfind(open, 0) == 0 && line.size() > open.size() + close.size() &&
                  line.compare(line.size() - close.size(), close.size(), close) == 0;
  return isMarker ? line.substr(open.size(), line.size() - open.size() - close.size()) : "";
}

// Every fenced block of one Markdown page, with the marker in the line before it.
std::vector<FencedBlock> fencedBlocks(const std::string& page, const std::string& markdown) {
  std::vector<FencedBlock> blocks;
  std::istringstream in(markdown);
  std::string line, file, runIn;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) != 0) {
      file = markerValue(line, "<!-- file: ");
      runIn = markerValue(line, "<!-- run in: ");
      continue;
    }
    FencedBlock block{page, line.substr(3), file, runIn, ""};
    while (std::getline(in, line) && line.rfind("```", 0) != 0) block.text += line + "\n";
    blocks.push_back(block);
    file.clear();
    runIn.clear();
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
                           "shaders/glow.hlsl", "mydemo.demo.ini", "volq-setup.ini", "scenes/tile.layer1.x",
                           "scenes/tile.desc", "scenes/valley.desc", "valley.demo.ini", "scenes/tinted.vsh",
                           "scenes/tinted.psh", "scenes/tinted.desc"})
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

// The example files written into the demo folder "mydemo" of a folder laid out as the project's
// root, each scene description built beside itself; then the commands the pages run there.
std::string writeExampleFolder() {
  std::filesystem::path root =
      scratchDirectory(std::string("docs_examples/") + testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directory_symlink(std::filesystem::path(volqPath()).parent_path(), root / "build");
  std::filesystem::create_directory_symlink(sourcePath("examples"), root / "examples");
  std::string dir = (root / "mydemo").string();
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
  for (const FencedBlock& b : allDocBlocks()) {
    if (b.runIn.empty()) continue;
    EXPECT_EQ(b.runIn, "mydemo") << b.page;
    ProgramRun run = runProgram({"/bin/sh", "-ec", b.text}, dir, 30, {"VOLQ=" + dir + "/.."});
    EXPECT_EQ(run.exitStatus, 0) << b.page << ":\n" << b.text << run.err;
  }
  return dir;
}

// volq-scene-dump.md on the smallest scene, run from the demo folder as the pages run it: its
// angles in degrees, 0.6 and 0.5 radians 34.377 and 28.648 degrees, 1 and 0.75 radians 57.296
// and 42.972; the engine's rotation pitch first.
TEST(DocsExamples, TheSceneDumpPrintsAnglesInDegrees) {
  std::string dir = writeExampleFolder();
  ProgramRun run = runProgram({"../build/tools/volq-scene-dump", "scenes/first.volq", "0", "1000"}, dir, 30);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  for (const char* field : {"\"rotationXyz\":[34.3774", "\"rotation\":[28.6478", "\"fov\":[57.2957"}) {
    size_t at = run.out.find(field);
    ASSERT_NE(at, std::string::npos) << field << "\n" << run.out;
    EXPECT_NE(run.out.find(field, at + 1), std::string::npos) << field << " at the second time";
  }
  EXPECT_NE(run.out.find(",42.9718"), std::string::npos) << run.out;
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

  // The example folder's demo `demo` prepared into `script` and played on `timeline` from 0 to
  // demo time `t`; the frame it shows then (none when it does not load).
  FrameImage play(const std::string& demo, DemoScript* script, DemoTimeline* timeline, uint32_t t) {
    FrameImage frame{};
    if (prepareDemo(script, (dir_ + "/" + demo).c_str()) != 0) {
      ADD_FAILURE() << demo << " does not load";
      return frame;
    }
    beginDemoTimeline(timeline, 0);
    EXPECT_EQ(stepDemoTimeline(timeline, script, 0), 0);
    EXPECT_EQ(stepDemoTimeline(timeline, script, t), 0);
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
  DemoTimeline timeline;
  FrameImage frame = play("mydemo.demo.ini", script.get(), &timeline, 2500);
  ASSERT_FALSE(frame.pixels.empty());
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

// The textured square of meshes.md, 3 units from the camera: the vertical view of 44.8 degrees
// puts 3 x tan 22.4 = 1.237 units between the middle and the top edge (120 pixels), so the
// square (half side 1) reaches 97 pixels from the middle. The sample's checker picture is light
// (0.42 0.42 0.47) at its top-left and bottom-right quarters, dark (0.22 0.22 0.27) elsewhere.
const int kLight[3] = {107, 107, 120}, kDark[3] = {56, 56, 69};

bool light(uint32_t c) { return closeTo(c, kLight[0], kLight[1], kLight[2], 12); }
bool dark(uint32_t c) { return closeTo(c, kDark[0], kDark[1], kDark[2], 12); }

// The checker picture upright in a square around the middle of the frame, on the backdrop
// 0.1 0.2 0.4: its quarters `quarter` pixels from the middle, its edges between `inside` and
// `outside` pixels from it.
void expectUprightChecker(const FrameImage& frame, int quarter, int inside, int outside) {
  const int cx = kWidth / 2, cy = kHeight / 2;
  const struct {
    int dx, dy;
    bool (*shade)(uint32_t);
  } quarters[] = {{-1, -1, light}, {1, -1, dark}, {-1, 1, dark}, {1, 1, light}};
  for (const auto& q : quarters) {
    uint32_t c = framePixel(&frame, cx + q.dx * quarter, cy + q.dy * quarter);
    EXPECT_TRUE(q.shade(c)) << q.dx << "," << q.dy << ": " << std::hex << c;
  }
  for (int d : {-1, 1}) {
    EXPECT_NE(rgb(framePixel(&frame, cx + d * inside, cy)), 0x193366u) << d;
    EXPECT_EQ(rgb(framePixel(&frame, cx + d * outside, cy)), 0x193366u) << d;
    EXPECT_NE(rgb(framePixel(&frame, cx, cy + d * inside)), 0x193366u) << d;
    EXPECT_EQ(rgb(framePixel(&frame, cx, cy + d * outside)), 0x193366u) << d;
  }
}

TEST_F(DocsExamplesWindow, TheTexturedMeshShowsItsPictureUpright) {
  FrameImage frame = view("scenes/tile.volq", 0);
  EXPECT_EQ(messageBoxCount(), 0) << lastMessageBoxText();
  expectUprightChecker(frame, 48, 93, 101);
  closeSceneView();
}

// The assembly pair of shaders.md on the textured square: the checker picture where the tile
// shows it, each colour times the pixel program's Tint (1, 0.5, 0.25).
TEST_F(DocsExamplesWindow, TheAssemblyPairDrawsThePictureTinted) {
  FrameImage frame = view("scenes/tinted.volq", 0);
  EXPECT_EQ(messageBoxCount(), 0) << lastMessageBoxText();
  const ObjectRecord* tile = getObject(1);
  ASSERT_NE(tile, nullptr);
  ASSERT_EQ(tile->numSurfaces, 1);
  ASSERT_NE(tile->surfaces[0].shader, nullptr);
  EXPECT_GE(tile->surfaces[0].shader->gpuMaterial, 0);
  const int cx = kWidth / 2, cy = kHeight / 2;
  const struct {
    int dx, dy;
    const int* shade;
  } quarters[] = {{-1, -1, kLight}, {1, -1, kDark}, {-1, 1, kDark}, {1, 1, kLight}};
  for (const auto& q : quarters) {
    uint32_t c = framePixel(&frame, cx + q.dx * 48, cy + q.dy * 48);
    EXPECT_TRUE(closeTo(c, q.shade[0], q.shade[1] / 2, q.shade[2] / 4, 8)) << q.dx << "," << q.dy << ": " << std::hex << c;
  }
  EXPECT_EQ(rgb(framePixel(&frame, cx + 101, cy)), 0x193366u);
  closeSceneView();
}

// The terrain demo of meshes.md: from 12,000 units above the middle of a terrain 7,650 wide,
// 12,000 x tan 22.4 = 4,948 units lie between the middle and the top edge (120 pixels), so the
// terrain reaches 3,825 / 4,948 x 120 = 92.8 pixels from the middle, the checker picture lying
// as drawn. The scene viewer's far plane, 3,000 by default, leaves only the background.
TEST_F(DocsExamplesWindow, TheTerrainDemoShowsTheTerrainUnderItsCamera) {
  FrameImage cut = view("scenes/valley.volq", 0);
  EXPECT_EQ(countPixels(&cut, 0, 0, kWidth, kHeight, 0x193366), kWidth * kHeight);
  closeSceneView();

  std::unique_ptr<DemoScript> script(new DemoScript{});
  DemoTimeline timeline;
  FrameImage frame = play("valley.demo.ini", script.get(), &timeline, 2500);
  ASSERT_FALSE(frame.pixels.empty());
  EXPECT_EQ(messageBoxCount(), 0) << lastMessageBoxText();
  const ObjectRecord* terrain = getObject(1);
  ASSERT_NE(terrain, nullptr);
  EXPECT_EQ(terrain->isTerrain, 1);

  expectUprightChecker(frame, 46, 90, 96);
  releaseDemo(script.get());
}

// The corner table of meshes.md: "| sample | x | z |" rows after its marker line, the numbers
// written as the page writes them (thousands separators, a minus sign).
struct TerrainCorner {
  std::string sample;
  float x, z;
};

std::vector<TerrainCorner> terrainCornersOfThePage() {
  std::istringstream in(readFile(sourcePath("docs/meshes.md")));
  std::string line;
  while (std::getline(in, line) && line != "<!-- terrain corners: 257 samples -->") {
  }
  std::vector<TerrainCorner> corners;
  std::getline(in, line);  // the heading
  std::getline(in, line);  // the rule
  while (std::getline(in, line) && line.rfind("| ", 0) == 0) {
    std::vector<std::string> cells;
    std::istringstream row(line.substr(2));
    std::string cell;
    while (std::getline(row, cell, '|')) {
      size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    if (cells.size() != 3) continue;
    auto number = [](std::string text) {  // "−7,650" is -7650
      text.erase(std::remove(text.begin(), text.end(), ','), text.end());
      if (text.rfind("\u2212", 0) == 0) text.replace(0, 3, "-");
      return std::stof(text);
    };
    corners.push_back({cells[0], number(cells[1]), number(cells[2])});
  }
  return corners;
}

// The height of the terrain's vertex at (x, z) within a unit, as the engine places it.
float terrainHeightAt(irr::scene::ITerrainSceneNode* node, float x, float z) {
  irr::scene::IMeshBuffer* vertices = node->getRenderBuffer();
  for (irr::u32 i = 0; i < vertices->getVertexCount(); i++) {
    irr::core::vector3df p = vertices->getPosition(i);
    if (std::abs(p.X - x) < 1 && std::abs(p.Z - z) < 1) return p.Y;
  }
  return -1;
}

// Each corner of a raw and of a BMP map of 257 samples at its own height, and where the page
// says it lies. Raw samples 13107 k stand at 400 k units (k / 5 of 2,000); BMP greys 50 k at
// 8 units a step.
TEST_F(DocsExamplesWindow, TheTerrainCornersLieWhereThePageSays) {
  struct Sample {
    int rawRow, rawColumn;  // in the raw file
    int bmpX, bmpY;         // in the BMP, from its top-left pixel
    int k;                  // its height: 400 k units
  };
  const std::map<std::string, Sample> samples = {
      {"raw: first row, first sample; BMP: bottom-left pixel", {0, 0, 0, 256, 1}},
      {"raw: first row, last sample; BMP: bottom-right pixel", {0, 256, 256, 256, 2}},
      {"raw: last row, first sample; BMP: top-left pixel", {256, 0, 0, 0, 3}},
      {"raw: last row, last sample; BMP: top-right pixel", {256, 256, 256, 0, 4}},
  };
  std::vector<TerrainCorner> corners = terrainCornersOfThePage();
  ASSERT_EQ(corners.size(), 4u);

  std::string raw(257 * 257 * 2, '\0');
  irr::video::IImage* bmp = driver->createImage(irr::video::ECF_R8G8B8, irr::core::dimension2du(257, 257));
  bmp->fill(irr::video::SColor(255, 0, 0, 0));
  for (const auto& [name, s] : samples) {
    const uint16_t height = uint16_t(13107 * s.k);
    raw[(s.rawRow * 257 + s.rawColumn) * 2] = char(height & 0xFF);
    raw[(s.rawRow * 257 + s.rawColumn) * 2 + 1] = char(height >> 8);
    bmp->setPixel(s.bmpX, s.bmpY, irr::video::SColor(255, 50 * s.k, 50 * s.k, 50 * s.k));
  }
  std::filesystem::current_path(dir_ + "/scenes");
  writeTextFile("corners.terrain_height.raw", raw);
  ASSERT_TRUE(driver->writeImageToFile(bmp, "painted.terrain_height.bmp"));
  bmp->drop();

  for (const char* terrain : {"corners.terrain.layer1.x", "painted.terrain.layer1.x"}) {
    SCOPED_TRACE(terrain);
    irr::scene::ITerrainSceneNode* node = loadTerrain(terrain);
    ASSERT_NE(node, nullptr);
    for (const TerrainCorner& corner : corners) {
      SCOPED_TRACE(corner.sample);
      ASSERT_EQ(samples.count(corner.sample), 1u);
      EXPECT_NEAR(terrainHeightAt(node, corner.x, corner.z), 400.0f * samples.at(corner.sample).k, 0.01f)
          << "at x = " << corner.x << ", z = " << corner.z;
    }
  }
}

}  // namespace
