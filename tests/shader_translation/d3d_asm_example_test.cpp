// The engine's own shader example (Debian's libirrlicht-doc): its Direct3D 9 assembly pair,
// translated here, must draw what its hand-written ARB twin draws with the constants the
// example's callback sends; and every sample and fixture program must load in the driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "d3d_asm_test_draw.h"
#include "support/test_paths.h"

using namespace irr;

namespace {

const std::string kMedia = "/usr/share/doc/libirrlicht-dev/media/";

const core::vector3df kCameraPosition(50, 35, -95);

// The example's callback for assembly shaders, register for register.
struct ExampleCallback : video::IShaderConstantSetCallBack {
  void OnSetConstants(video::IMaterialRendererServices* services, s32) override {
    video::IVideoDriver* video = services->getVideoDriver();
    core::matrix4 invWorld = video->getTransform(video::ETS_WORLD);
    invWorld.makeInverse();
    services->setVertexShaderConstant(invWorld.pointer(), 0, 4);
    core::matrix4 worldViewProj = video->getTransform(video::ETS_PROJECTION);
    worldViewProj *= video->getTransform(video::ETS_VIEW);
    worldViewProj *= video->getTransform(video::ETS_WORLD);
    services->setVertexShaderConstant(worldViewProj.pointer(), 4, 4);
    // The example sends a 3-float vector as one register; the fourth float is not read.
    const f32 position[4] = {kCameraPosition.X, kCameraPosition.Y, kCameraPosition.Z, 1};
    services->setVertexShaderConstant(position, 8, 1);
    video::SColorf colour(0.0f, 1.0f, 1.0f, 0.0f);
    services->setVertexShaderConstant(reinterpret_cast<f32*>(&colour), 9, 1);
    core::matrix4 world = video->getTransform(video::ETS_WORLD).getTransposed();
    services->setVertexShaderConstant(world.pointer(), 10, 4);
  }
};

const video::SColor kClear(255, 255, 0, 255);  // the example's light has no red

// Draws a textured sphere with the material; the world moves and scales it without
// rotation (the ARB twin's normal transform agrees with the Direct3D one only then).
void drawSphere(int type, FrameImage* frame) {
  scene::IMesh* mesh = sceneManager->getGeometryCreator()->createSphereMesh(40, 32, 32);
  video::SMaterial material = asmTestMaterial(type, driver->getTexture((kMedia + "wall.jpg").c_str()));
  material.TextureLayer[0].TextureWrapU = video::ETC_REPEAT;
  material.TextureLayer[0].TextureWrapV = video::ETC_REPEAT;
  material.BackfaceCulling = true;
  driver->beginScene(true, true, kClear);
  core::matrix4 projection, view, world;
  projection.buildProjectionMatrixPerspectiveFovLH(core::PI / 3, 4.0f / 3.0f, 1, 1000);
  view.buildCameraLookAtMatrixLH(kCameraPosition, core::vector3df(0, 0, 0), core::vector3df(0, 1, 0));
  world.setTranslation(core::vector3df(5, -3, 10));
  world.setScale(core::vector3df(1.3f, 0.9f, 1.1f));
  driver->setTransform(video::ETS_PROJECTION, projection);
  driver->setTransform(video::ETS_VIEW, view);
  driver->setTransform(video::ETS_WORLD, world);
  driver->setMaterial(material);
  driver->drawMeshBuffer(mesh->getMeshBuffer(0));
  readBackBuffer(frame);
  driver->endScene();
  mesh->drop();
}

class AsmExample : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    if (readFile(kMedia + "d3d9.vsh").empty()) GTEST_SKIP() << "libirrlicht-doc is not installed";
    ASSERT_EQ(startTestDevice(160, 120), 0);
  }
  void TearDown() override { stopTestDevice(); }

  // Loads the pair with the example's callback and draws the sphere.
  void drawWith(const std::string& vertexProgram, const std::string& pixelProgram, FrameImage* frame) {
    ExampleCallback* callback = new ExampleCallback();
    int type = loadArbPair(vertexProgram, pixelProgram, callback);
    callback->drop();
    ASSERT_GT(type, 0) << vertexProgram << pixelProgram;
    drawSphere(type, frame);
  }
};

// Same covered pixels, and each covered pixel's colour within 3 of 255 per channel.
void expectSameFrame(const FrameImage& translated, const FrameImage& twin) {
  const uint32_t clear = kClear.color & 0xFFFFFF;
  int covered = 0, coverageDiffers = 0, colourDiffers = 0, worst = 0;
  for (size_t i = 0; i < twin.pixels.size(); i++) {
    uint32_t a = translated.pixels[i] & 0xFFFFFF, b = twin.pixels[i] & 0xFFFFFF;
    if ((a == clear) != (b == clear)) {
      coverageDiffers++;
      continue;
    }
    if (a == clear) continue;
    covered++;
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
      most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    worst = std::max(worst, most);
    if (most > 3) colourDiffers++;
  }
  EXPECT_GT(covered, static_cast<int>(twin.pixels.size() / 5));
  EXPECT_EQ(coverageDiffers, 0);
  EXPECT_EQ(colourDiffers, 0) << "largest difference " << worst;
}

TEST_F(AsmExample, Direct3D9PairDrawsWhatTheArbTwinDraws) {
  FrameImage translated, twin;
  drawWith(translatedOrFail(readFile(kMedia + "d3d9.vsh"), 0), translatedOrFail(readFile(kMedia + "d3d9.psh"), 1),
           &translated);
  drawWith(readFile(kMedia + "opengl.vsh"), readFile(kMedia + "opengl.psh"), &twin);
  expectSameFrame(translated, twin);
}

TEST_F(AsmExample, UndeclaredDirect3D8PairDrawsWhatTheArbTwinDraws) {
  // d3d8.vsh has no dcl lines: its inputs follow the engine's vertex layout.
  FrameImage translated, twin;
  drawWith(translatedOrFail(readFile(kMedia + "d3d8.vsh"), 0), translatedOrFail(readFile(kMedia + "d3d8.psh"), 1),
           &translated);
  drawWith(readFile(kMedia + "opengl.vsh"), readFile(kMedia + "opengl.psh"), &twin);
  expectSameFrame(translated, twin);
}

TEST_F(AsmExample, EverySampleAndFixtureLoadsInTheDriver) {
  const std::string twinVertex = readFile(kMedia + "opengl.vsh");
  const std::string twinPixel = readFile(kMedia + "opengl.psh");
  const std::string fixtures = sourcePath("tests/shader_translation/fixtures/asm/");
  const std::string vertexFiles[] = {kMedia + "d3d9.vsh", kMedia + "d3d8.vsh", fixtures + "every_vs11.vsh",
                                     fixtures + "every_vs20.vsh"};
  const std::string pixelFiles[] = {kMedia + "d3d9.psh",        kMedia + "d3d8.psh",
                                    fixtures + "every_ps11.psh", fixtures + "every_ps11b.psh",
                                    fixtures + "every_ps12.psh", fixtures + "every_ps12b.psh",
                                    fixtures + "every_ps13.psh",
                                    fixtures + "every_ps14.psh", fixtures + "every_ps20.psh"};
  for (const std::string& file : vertexFiles) {
    SCOPED_TRACE(file);
    std::string text = readFile(file);
    ASSERT_FALSE(text.empty());
    EXPECT_GT(loadArbPair(translatedOrFail(text, 0), twinPixel, nullptr), 0);
  }
  for (const std::string& file : pixelFiles) {
    SCOPED_TRACE(file);
    std::string text = readFile(file);
    ASSERT_FALSE(text.empty());
    EXPECT_GT(loadArbPair(twinVertex, translatedOrFail(text, 1), nullptr), 0);
  }
}

}  // namespace
