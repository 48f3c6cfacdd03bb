// Terrains in a real window: raw height maps become images row for row upside down, the BMP
// map stands in when the raw one is missing or wrong, the terrain spans 7680 units and takes
// its colour and detail textures; the built terrain's heights are each pixel's luminance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/camera_rig.h"
#include "common/engine_singletons.h"
#include "platform/message_output.h"
#include "runtime/objects.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"
#include "runtime/terrain.h"
#include "runtime_test_support.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

// A raw map of n x n samples, sample (row, x) = f(row, x).
void writeRawHeightMap(const std::string& name, int n, uint16_t (*f)(int, int), size_t extra = 0) {
  std::string bytes;
  for (int row = 0; row < n; row++) {
    for (int x = 0; x < n; x++) {
      uint16_t v = f(row, x);
      bytes.push_back(char(v & 0xFF));
      bytes.push_back(char(v >> 8));
    }
  }
  bytes.append(extra, '\0');
  writeFileHere(name, bytes);
}

uint16_t corners(int row, int x) {
  if (row == 0 && x == 0) return 65535;
  if (row == 256 && x == 256) return 1000;
  return 0;
}

uint16_t flat(int, int) { return 30000; }

class Terrain : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    enterTestScratch();
  }
};

}  // namespace

TEST_F(Terrain, RawMapBecomesAnImageWithTheFirstRowAtTheBottom) {
  writeRawHeightMap("hills.terrain_height.raw", 257, corners);
  u32 w = 0, h = 0;
  io::IReadFile* file = openHeightMapFileRaw("hills.terrain_height.raw", &w, &h);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(w, 257u);
  EXPECT_EQ(h, 257u);
  video::IImage* image = driver->createImageFromFile(file);
  file->drop();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getDimension(), core::dimension2du(257, 257));
  EXPECT_EQ(image->getPixel(0, 256).color, video::SColor(255, 250, 250, 250).color);
  EXPECT_EQ(image->getPixel(256, 0).color, video::SColor(255, 3, 4, 5).color);
  EXPECT_EQ(image->getPixel(128, 128).color, video::SColor(255, 0, 0, 0).color);
  image->drop();
}

TEST_F(Terrain, SpanIsFixedWhateverTheResolution) {
  const struct {
    int n;
    float scale;
  } cases[] = {{257, 29.883f}, {513, 14.971f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    std::string base = "m" + std::to_string(c.n) + ".terrain";
    writeRawHeightMap(base + "_height.raw", c.n, flat);
    scene::ITerrainSceneNode* node = loadTerrain((base + ".layer1.x").c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->getScale().X, c.scale, 1e-3);
    EXPECT_FLOAT_EQ(node->getScale().Y, 8.0f);
    EXPECT_NEAR(node->getScale().Z, c.scale, 1e-3);
    EXPECT_EQ(node->getRotation(), core::vector3df(0, -180, 0));
    EXPECT_FALSE(node->getMaterial(0).Lighting);
    // 30000 of 65535 is grey 114.4: the terrain stands 915 units high, to a tenth of a step.
    core::aabbox3df box = node->getBoundingBox();  // the terrain places its vertices itself
    EXPECT_NEAR(box.MaxEdge.X - box.MinEdge.X, 7680.0f, 40.0f);
    EXPECT_NEAR(box.MaxEdge.Y, 30000.0 / 65535 * 250 * 8, 1.0);
    EXPECT_NEAR(box.MinEdge.Y, box.MaxEdge.Y, 1.0);
  }
}

TEST_F(Terrain, BmpMapStandsInForAMissingOrWrongRawMap) {
  writeRawHeightMap("wrong.terrain_height.raw", 257, flat, 1);
  writeImageHere("wrong.terrain_height.bmp", 64, 32, video::SColor(255, 100, 100, 100));
  int before = messageBoxCount();
  scene::ITerrainSceneNode* node = loadTerrain("wrong.terrain.layer1.x");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(messageBoxCount(), before + 1);
  EXPECT_STREQ(lastMessageBoxText(), "height map raw file 'wrong.terrain_height.raw' is not 257 or 513 size");
  EXPECT_FLOAT_EQ(node->getScale().X, 120.0f);
  EXPECT_FLOAT_EQ(node->getScale().Z, 240.0f);

  // Neither map: one message naming the BMP map.
  EXPECT_EQ(loadTerrain("none.terrain.layer1.x"), nullptr);
  EXPECT_STREQ(lastMessageBoxText(), "Cannot load height map file 'none.terrain_height.bmp'");
  // A name without ".layer" is its own base.
  writeImageHere("x.terrain_height.bmp", 16, 16, video::SColor(255, 0, 0, 0));
  EXPECT_NE(loadTerrain("x.terrain"), nullptr);
  std::string longBase(120, 'a');
  EXPECT_EQ(loadTerrain((longBase + ".terrain.layer1.x").c_str()), nullptr);
}

TEST_F(Terrain, OnlyARawMapThatIsThereAndUnusableIsReported) {
  // A terrain drawn from its BMP has no raw map, which is the usual case: nothing is said.
  const struct {
    const char* base;
    int rawSamples;  // a raw map of n x n samples and one byte more; 0: none; -1: a folder
    const char* traced;
  } cases[] = {
      {"painted", 0, ""},
      {"sized", 257, "height map raw file 'sized.terrain_height.raw' is not 257 or 513 size"},
      {"folder", -1, "openHeightMapFileRaw(folder.terrain_height.raw) file not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const std::string base = std::string(c.base) + ".terrain";
    if (c.rawSamples > 0) writeRawHeightMap(base + "_height.raw", c.rawSamples, flat, 1);
    if (c.rawSamples < 0) std::filesystem::create_directory(base + "_height.raw");
    writeImageHere(base + "_height.bmp", 33, 33, video::SColor(255, 100, 100, 100));
    testing::internal::CaptureStdout();
    scene::ITerrainSceneNode* node = loadTerrain((base + ".layer1.x").c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    if (*c.traced) EXPECT_EQ(out.rfind(std::string(c.traced) + "\n", 0), 0u) << out;
    else EXPECT_EQ(out, "");
    EXPECT_NE(node, nullptr);
  }
}

TEST_F(Terrain, ColourAndDetailTextures) {
  writeImageHere("plain.terrain_height.bmp", 16, 16, video::SColor(255, 0, 0, 0));
  writeImageHere("plain.terrain_texture.jpg", 8, 8, video::SColor(255, 200, 0, 0));
  scene::ITerrainSceneNode* plain = loadTerrain("plain.terrain.layer1.x");
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain->getMaterial(0).getTexture(0), nullptr);
  EXPECT_EQ(plain->getMaterial(0).getTexture(1), nullptr);
  EXPECT_EQ(plain->getMaterial(0).MaterialType, video::EMT_SOLID);

  writeImageHere("rich.terrain_height.bmp", 16, 16, video::SColor(255, 0, 0, 0));
  writeImageHere("rich.terrain_texture.jpg", 8, 8, video::SColor(255, 200, 0, 0));
  writeImageHere("rich.terrain_details.jpg", 8, 8, video::SColor(255, 0, 200, 0));
  scene::ITerrainSceneNode* rich = loadTerrain("rich.terrain.layer1.x");
  ASSERT_NE(rich, nullptr);
  EXPECT_NE(rich->getMaterial(0).getTexture(1), nullptr);
  EXPECT_EQ(rich->getMaterial(0).MaterialType, video::EMT_DETAIL_MAP);
}

TEST_F(Terrain, TerrainObjectIsNeverMovedByTheScene) {
  writeRawHeightMap("land.terrain_height.raw", 257, flat);
  writeIffSceneHere("land.volq", 30, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "land.terrain:Layer1", "land.terrain");
    iffItemAt(w, "land.terrain:Layer1", 500, 600, 700, 1, 1, 1, 3);
  });
  ASSERT_EQ(loadSceneSlot("land.volq", 0, 1, 0, 0, 0, "d", 0), 0);
  ObjectRecord* land = getObject(1);
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->isTerrain, 1);
  EXPECT_EQ(land->isStatic, 1);
  EXPECT_EQ(land->node, nullptr);
  ASSERT_NE(objectNode(land), nullptr);
  EXPECT_EQ(objectNode(land)->getType(), scene::ESNT_TERRAIN);
  EXPECT_EQ(land->surfacesInitialised, 1);
  evaluateSceneSlot(0, 500);
  EXPECT_EQ(objectNode(land)->getPosition(), core::vector3df(0, 0, 0));
  EXPECT_EQ(objectNode(land)->getRotation(), core::vector3df(0, -180, 0));
  showSceneSlot(0);
  EXPECT_TRUE(objectNode(land)->isVisible());
  hideSceneSlot(0);
  EXPECT_FALSE(objectNode(land)->isVisible());
  // A second object on the same terrain file gets nothing: a terrain is not shared.
  writeIffSceneHere("twice.volq", 30, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "land.terrain:Layer1", "land.terrain");
    iffObjectLayer(w, "land.terrain:Layer1", "land.terrain");
  });
  verboseSceneLoad = 1;
  ASSERT_EQ(loadSceneSlot("twice.volq", 1, 10, 0, 0, 0, "e", 0), 0);
  EXPECT_NE(getObject(10), nullptr);
  EXPECT_EQ(getObject(11), nullptr);
  EXPECT_STREQ(lastMessageBoxText(), "The object id=11 'land.terrain.layer1.x' cannot be loaded");
  unloadSceneSlot(0);
  unloadSceneSlot(1);
  EXPECT_EQ(countRootNodes(scene::ESNT_TERRAIN), 0);
}

TEST_F(Terrain, TerrainIsDrawnWithItsColourTexture) {
  writeRawHeightMap("red.terrain_height.raw", 257, flat);
  writeImageHere("red.terrain_texture.jpg", 8, 8, video::SColor(255, 200, 0, 0));
  clearColor = 0xFF0000FF;
  scene::ITerrainSceneNode* node = loadTerrain("red.terrain.layer1.x");
  ASSERT_NE(node, nullptr);
  // Looking straight down from 1000 units above the middle of the ground.
  core::vector3df centre = node->getBoundingBox().getCenter();
  cameraRig->setPosition(core::vector3df(centre.X, centre.Y + 1000, centre.Z));
  cameraRig->setRotation(core::vector3df(90, 0, 0));
  cameraFollowRig(0, 0, 0);
  FrameImage frame;
  captureFrame(&frame);
  u32 pixel = framePixel(&frame, 80, 60);
  EXPECT_GT((pixel >> 16) & 0xFF, 150u);
  EXPECT_LT(pixel & 0xFF, 50u);
  EXPECT_EQ(countPixels(&frame, 0, 0, 160, 120, 0xFF0000FF), 0);
}

namespace {

// Vertex (x, z) of the terrain's own mesh: heights in grey steps, before the node's scale.
const video::S3DVertex2TCoords& terrainVertex(scene::ITerrainSceneNode* node, u32 x, u32 z) {
  scene::IMeshBuffer* buffer = node->getMesh()->getMeshBuffer(0);
  const u32 size = static_cast<u32>(std::sqrt(static_cast<double>(buffer->getVertexCount())));
  return static_cast<const video::S3DVertex2TCoords*>(buffer->getVertices())[x * size + z];
}

uint16_t sampleOfRow(int row, int) {
  const uint16_t samples[] = {0, 15, 20, 100, 131, 200, 230, 262, 1000, 65500, 65535};
  return row < 11 ? samples[row] : 0;
}

// An image file of w x h pixels, pixel (x, y) = f(x, y).
void writePictureHere(const std::string& name, u32 w, u32 h, video::SColor (*f)(u32, u32)) {
  video::IImage* image = driver->createImage(video::ECF_R8G8B8, core::dimension2du(w, h));
  for (u32 y = 0; y < h; y++)
    for (u32 x = 0; x < w; x++) image->setPixel(x, y, f(x, y));
  ASSERT_TRUE(driver->writeImageToFile(image, name.c_str()));
  image->drop();
}

video::SColor colours(u32 x, u32 y) {
  const video::SColor table[2][4] = {
      {{255, 255, 0, 0}, {255, 0, 255, 0}, {255, 0, 0, 255}, {255, 10, 20, 30}},
      {{255, 200, 100, 50}, {255, 0, 0, 0}, {255, 255, 255, 255}, {255, 1, 0, 1}},
  };
  return table[y][x];
}

video::SColor greys(u32 x, u32 y) {
  const u32 g = (x * 37 + y * 11) % 251;
  return video::SColor(255, g, g, g);
}

}  // namespace

TEST_F(Terrain, RawMapHeightsAreTheLuminanceOfTheirColours) {
  // File row r is image row 256 - r, read by the builder as vertex z = 256 - r.
  writeRawHeightMap("steps.terrain_height.raw", 257, sampleOfRow);
  scene::ITerrainSceneNode* node = loadTerrain("steps.terrain.layer1.x");
  ASSERT_NE(node, nullptr);
  // sample: its colour from the fraction table, and 0.3 R + 0.59 G + 0.11 B worked by hand
  const struct {
    int row;
    float steps;
  } cases[] = {
      {0, 0.0f},        // 0: (0, 0, 0)
      {1, 0.0f},        // 15: 0.057 of a step, below the first row
      {2, 0.11f},       // 20: 0.076, (0, 0, 1)
      {3, 0.41f},       // 100: 0.381, (1, 0, 1)
      {4, 0.52f},       // 131: 0.500, (1, 0, 2)
      {5, 0.81f},       // 200: 0.763, (0, 1, 2)
      {6, 0.90f},       // 230: 0.877, (3, 0, 0)
      {7, 1.00f},       // 262: 0.999, (1, 1, 1)
      {8, 3.81f},       // 1000: 3.815, (3, 4, 5)
      {9, 249.90f},     // 65500: 249.866, (252, 249, 249)
      {10, 250.0f},     // 65535: (250, 250, 250)
  };
  float last = -1.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    for (u32 x : {0u, 128u, 256u}) EXPECT_NEAR(terrainVertex(node, x, 256 - c.row).Pos.Y, c.steps, 1e-3f);
    EXPECT_GE(c.steps, last);  // heights rise with the sample
    last = c.steps;
  }
  EXPECT_NEAR(terrainVertex(node, 100, 100).Pos.Y, 0.0f, 1e-3f);
}

TEST_F(Terrain, ColourBmpMapHeightsAreTheLuminance) {
  // 4 x 2 pixels: a square of the width, pixel (px, py) is vertex (3 - px, py), rows past
  // the picture at 0.
  writePictureHere("paint.terrain_height.bmp", 4, 2, colours);
  scene::ITerrainSceneNode* node = loadTerrain("paint.terrain.layer1.x");
  ASSERT_NE(node, nullptr);
  const struct {
    u32 px, py;
    float steps;
  } cases[] = {
      {0, 0, 76.5f},    // red
      {1, 0, 150.45f},  // green
      {2, 0, 28.05f},   // blue
      {3, 0, 18.1f},    // (10, 20, 30): 3 + 11.8 + 3.3
      {0, 1, 124.5f},   // (200, 100, 50): 60 + 59 + 5.5
      {1, 1, 0.0f},     // black
      {2, 1, 255.0f},   // white
      {3, 1, 0.41f},    // (1, 0, 1)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
    EXPECT_NEAR(terrainVertex(node, 3 - c.px, c.py).Pos.Y, c.steps, 1e-3f);
  }
  for (u32 x = 0; x < 4; x++) {
    EXPECT_EQ(terrainVertex(node, x, 2).Pos.Y, 0.0f);
    EXPECT_EQ(terrainVertex(node, x, 3).Pos.Y, 0.0f);
  }
  EXPECT_FLOAT_EQ(node->getScale().X, 1920.0f);
  EXPECT_FLOAT_EQ(node->getScale().Z, 3840.0f);
}

TEST_F(Terrain, GreyMapBuildsTheSameTerrainAsTheEnginesOwnBuilder) {
  // On grey pixels lightness and luminance agree: the engine's builder, handed the image
  // itself, is the reference for everything but the heights' rule.
  const struct {
    u32 w, h;
  } sizes[] = {{33, 33}, {17, 9}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
    const std::string base = "grey" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".terrain";
    writePictureHere(base + "_height.bmp", s.w, s.h, greys);
    scene::ITerrainSceneNode* ours = loadTerrain((base + ".layer1.x").c_str());
    ASSERT_NE(ours, nullptr);
    scene::ITerrainSceneNode* engine = sceneManager->addTerrainSceneNode(
        (base + "_height.bmp").c_str(), nullptr, -1, core::vector3df(0, 0, 0),
        core::vector3df(0, -180, 0), core::vector3df(7680.0f / s.w, 8.0f, 7680.0f / s.h),
        video::SColor(0xffffffff), 1, scene::ETPS_33, 0, false);
    ASSERT_NE(engine, nullptr);
    scene::IMeshBuffer* a = ours->getMesh()->getMeshBuffer(0);
    scene::IMeshBuffer* b = engine->getMesh()->getMeshBuffer(0);
    ASSERT_EQ(a->getVertexCount(), b->getVertexCount());
    EXPECT_EQ(a->getVertexCount(), s.w * s.w);
    const auto* va = static_cast<const video::S3DVertex2TCoords*>(a->getVertices());
    const auto* vb = static_cast<const video::S3DVertex2TCoords*>(b->getVertices());
    for (u32 i = 0; i < a->getVertexCount(); i++) {
      ASSERT_EQ(va[i].Pos, vb[i].Pos) << i;
      ASSERT_EQ(va[i].Normal, vb[i].Normal) << i;
      ASSERT_EQ(va[i].TCoords, vb[i].TCoords) << i;
      ASSERT_EQ(va[i].TCoords2, vb[i].TCoords2) << i;
      ASSERT_EQ(va[i].Color, vb[i].Color) << i;
    }
    scene::IMeshBuffer* ra = ours->getRenderBuffer();
    scene::IMeshBuffer* rb = engine->getRenderBuffer();
    ASSERT_EQ(ra->getVertexCount(), rb->getVertexCount());
    for (u32 i = 0; i < ra->getVertexCount(); i++) {
      ASSERT_EQ(ra->getPosition(i), rb->getPosition(i)) << i;
      ASSERT_EQ(ra->getNormal(i), rb->getNormal(i)) << i;
    }
    EXPECT_EQ(ours->getBoundingBox().MinEdge, engine->getBoundingBox().MinEdge);
    EXPECT_EQ(ours->getBoundingBox().MaxEdge, engine->getBoundingBox().MaxEdge);
    EXPECT_EQ(ours->getHeight(3000, 3000), engine->getHeight(3000, 3000));
  }
}

TEST_F(Terrain, MapWiderThanATerrainIsRefused) {
  // A 2050-pixel-wide picture would make a terrain of 4.2 million vertices twice over.
  writeImageHere("wide.terrain_height.bmp", 2050, 1, video::SColor(255, 9, 9, 9));
  EXPECT_EQ(loadTerrain("wide.terrain.layer1.x"), nullptr);
  EXPECT_STREQ(lastMessageBoxText(),
               "Cannot load terrain basename='wide.terrain'. Check height map file 'wide.terrain_height.bmp'");
  EXPECT_EQ(countRootNodes(scene::ESNT_TERRAIN), 0);
}
