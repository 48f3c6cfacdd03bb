// Shader materials from Direct3D 9 files drawn in a real OpenGL window: they must draw what
// Direct3D 9 drew.
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/cube_texture.h"
#include "common/engine_singletons.h"
#include "shader_translation/shader_compile.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

// The engine's example media: its shader files, and wall.jpg for the cube.
const char* const kMedia = "/usr/share/doc/libirrlicht-dev/media/";
// The window is a square of this size, and every pixel scan below covers all 160 × 160 pixels.
const int kSize = 160;
// Every frame is cleared to this colour. covered() treats any other colour as drawn, so no shader
// here may output exactly this colour.
const video::SColor kBackground(255, 255, 0, 255);

// One frame read back from the window, with its pixels as red, green and blue bytes.
struct Frame {
  FrameImage image;
  // Unpacks red from bits 16–23, green from bits 8–15 and blue from bits 0–7. For example,
  // 0xFF8040 gives (255, 128, 64).
  std::array<int, 3> at(int x, int y) const {
    uint32_t p = framePixel(&image, x, y);
    return {(int)(p >> 16) & 0xFF, (int)(p >> 8) & 0xFF, (int)p & 0xFF};
  }
  // Alpha is masked out on both sides, so only the colour decides coverage.
  bool covered(int x, int y) const { return (framePixel(&image, x, y) & 0xFFFFFF) != (kBackground.color & 0xFFFFFF); }
};

// The program's own device, with a camera of the test's looking at the origin.
class ShaderMaterialWindow : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    // startTestDevice fills the shared device, driver and sceneManager used below, and the members
    // copy them.
    ASSERT_EQ(0, startTestDevice(kSize, kSize));
    device->getLogger()->setLogLevel(ELL_ERROR);
    driver_ = driver;
    scene_ = sceneManager;
    gpu_ = driver->getGPUProgrammingServices();
    ASSERT_TRUE(gpu_);
    // Every test looks from (20, 35, -80) towards (0, 5, 0), so a cube at the origin covers the
    // centre pixel.
    scene::ICameraSceneNode* view = scene_->addCameraSceneNode(0, core::vector3df(20, 35, -80), core::vector3df(0, 5, 0));
    scene_->setActiveCamera(view);
  }

  // Draws the scene and reads the back buffer before it is shown.
  Frame draw() {
    pumpDevice();
    // Clears both colour and depth to the background, so each frame stands on its own and two
    // frames can be compared pixel by pixel.
    driver_->beginScene(true, true, kBackground);
    scene_->drawAll();
    Frame frame;
    readBackBuffer(&frame.image);
    driver_->endScene();
    return frame;
  }

  // The engine example's cube, a little turned so that three faces show.
  scene::ISceneNode* exampleCube() {
    scene::ISceneNode* cube = scene_->addCubeSceneNode(50);
    cube->setRotation(core::vector3df(25, 40, 10));
    cube->setMaterialTexture(0, driver_->getTexture((std::string(kMedia) + "wall.jpg").c_str()));
    // With lighting off, the fixed-function colour is the texture alone.
    cube->setMaterialFlag(video::EMF_LIGHTING, false);
    return cube;
  }

  video::IVideoDriver* driver_ = nullptr;
  scene::ISceneManager* scene_ = nullptr;
  video::IGPUProgrammingServices* gpu_ = nullptr;
};

// The counts of pixels that differ between two frames in coverage and beyond `tolerance`.
struct FrameDifference {
  int covered = 0;
  int coverageDiffers = 0;
  int colourDiffers = 0;
};

// Coverage is counted from a only. A pixel whose coverage differs is counted once and skips the
// colour test. Otherwise, any one channel beyond the tolerance counts the pixel once. With a
// tolerance of 255, colourDiffers stays 0, and only coverage is compared.
FrameDifference compare(const Frame& a, const Frame& b, int tolerance) {
  FrameDifference d;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      d.covered += a.covered(x, y);
      if (a.covered(x, y) != b.covered(x, y)) {
        ++d.coverageDiffers;
        continue;
      }
      for (int c = 0; c < 3; ++c)
        if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > tolerance) {
          ++d.colourDiffers;
          break;
        }
    }
  }
  return d;
}

// How many pixels are covered, and how many of them show `colour` within `tolerance`.
struct ColourCount {
  int covered = 0;
  int matching = 0;
};

// Only covered pixels count, and a pixel matches only when all three channels lie within the
// tolerance.
ColourCount countColour(const Frame& frame, int red, int green, int blue, int tolerance) {
  ColourCount count;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (!frame.covered(x, y)) continue;
      ++count.covered;
      std::array<int, 3> p = frame.at(x, y);
      count.matching += std::abs(p[0] - red) <= tolerance && std::abs(p[1] - green) <= tolerance &&
                        std::abs(p[2] - blue) <= tolerance;
    }
  return count;
}

// The constants of the engine's shader example, set as it sets them: by name for high-level
// programs (HLSL on Direct3D 9, GLSL on OpenGL), by register for assembly programs.
class ExampleConstants : public video::IShaderConstantSetCallBack {
 public:
  ExampleConstants(scene::ISceneManager* scene, bool byRegister) : scene_(scene), byRegister_(byRegister) {}
  // The registers follow the data sizes: mInvWorld takes c0–c3, mWorldViewProj c4–c7, mLightPos
  // c8, mLightColor c9 and mTransWorld c10–c13.
  void OnSetConstants(video::IMaterialRendererServices* services, s32) override {
    video::IVideoDriver* driver = services->getVideoDriver();
    core::matrix4 invWorld = driver->getTransform(video::ETS_WORLD);
    invWorld.makeInverse();
    set(services, "mInvWorld", invWorld.pointer(), 16, 0);
    // The product is projection × view × world, in the engine's matrix order.
    core::matrix4 worldViewProj = driver->getTransform(video::ETS_PROJECTION);
    worldViewProj *= driver->getTransform(video::ETS_VIEW);
    worldViewProj *= driver->getTransform(video::ETS_WORLD);
    set(services, "mWorldViewProj", worldViewProj.pointer(), 16, 4);
    core::vector3df pos = scene_->getActiveCamera()->getAbsolutePosition();
    set(services, "mLightPos", reinterpret_cast<f32*>(&pos), 3, 8);
    video::SColorf col(0.0f, 1.0f, 1.0f, 0.0f);
    set(services, "mLightColor", reinterpret_cast<f32*>(&col), 4, 9);
    core::matrix4 world = driver->getTransform(video::ETS_WORLD);
    world = world.getTransposed();
    set(services, "mTransWorld", world.pointer(), 16, 10);
    // The sampler is set by name only for high-level programs, since assembly programs read their
    // stage directly.
    if (!byRegister_) {
      s32 textureLayer = 0;
      services->setPixelShaderConstant("myTexture", &textureLayer, 1);
    }
  }

 private:
  void set(video::IMaterialRendererServices* services, const char* name, const f32* floats, int count,
           s32 firstRegister) {
    // Counts are rounded up to whole four-float registers: 16 floats take (16 + 3) / 4 = 4
    // registers, and 3 floats take 1.
    if (byRegister_) services->setVertexShaderConstant(floats, firstRegister, (count + 3) / 4);
    else services->setVertexShaderConstant(name, floats, count);
  }
  scene::ISceneManager* scene_;
  bool byRegister_;
};

TEST_F(ShaderMaterialWindow, EngineExampleHlslDrawsLikeItsGlslTwin) {
  std::string media = kMedia;
  // One callback object serves both materials. The test's reference is dropped once both materials
  // have been made.
  ExampleConstants* constants = new ExampleConstants(scene_, false);
  s32 hlsl = addHlslShaderMaterial(gpu_, (media + "d3d9.hlsl").c_str(), "vertexMain", video::EVST_VS_1_1,
                                   (media + "d3d9.hlsl").c_str(), "pixelMain", video::EPST_PS_1_1, constants,
                                   video::EMT_SOLID, 0);
  s32 glsl = gpu_->addHighLevelShaderMaterialFromFiles((media + "opengl.vert").c_str(), "vertexMain",
                                                       video::EVST_VS_1_1, (media + "opengl.frag").c_str(),
                                                       "pixelMain", video::EPST_PS_1_1, constants, video::EMT_SOLID);
  constants->drop();
  ASSERT_GE(hlsl, 0);
  ASSERT_GE(glsl, 0);

  scene::ISceneNode* cube = exampleCube();

  // The same cube is drawn with each material in turn, so only the programs differ between the two
  // frames.
  cube->setMaterialType((video::E_MATERIAL_TYPE)hlsl);
  Frame translated = draw();
  cube->setMaterialType((video::E_MATERIAL_TYPE)glsl);
  Frame twin = draw();

  FrameDifference d = compare(translated, twin, 3);
  // More than a fifth of the window (5120 pixels) must be covered, so that the comparison is
  // meaningful.
  EXPECT_GT(d.covered, kSize * kSize / 5);
  EXPECT_EQ(0, d.coverageDiffers);
  EXPECT_EQ(0, d.colourDiffers);
  // The light colour (0, 1, 1) must show: no red, some green and blue.
  int lit = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (translated.covered(x, y) && translated.at(x, y)[1] > 60 && translated.at(x, y)[0] == 0) ++lit;
  EXPECT_GT(lit, d.covered / 4);
}

// Sends the world-view-projection matrix under "M", as the engine holds it or transposed,
// a direction "dir" and binds the system's cube textures of the material.
class MatrixConstants : public video::IShaderConstantSetCallBack {
 public:
  bool transposed = false;
  const char* matrixName = "M";
  core::vector3df direction;
  video::IVideoDriver* driver = nullptr;
  // Binds the cube textures through `driver`, so tests that use cube maps must set it before
  // drawing.
  void OnSetMaterial(const video::SMaterial& material) override { bindMaterialCubeTextures(driver, material); }
  void OnSetConstants(video::IMaterialRendererServices* services, s32) override {
    video::IVideoDriver* d = services->getVideoDriver();
    core::matrix4 m = d->getTransform(video::ETS_PROJECTION);
    m *= d->getTransform(video::ETS_VIEW);
    m *= d->getTransform(video::ETS_WORLD);
    if (transposed) m = m.getTransposed();
    // The matrix is sent under matrixName with 16 floats, either as the engine holds it or
    // transposed when `transposed` is set.
    services->setVertexShaderConstant(matrixName, m.pointer(), 16);
    services->setPixelShaderConstant("dir", &direction.X, 3);
  }
};

// Writes `text` as an HLSL file of this test and makes a material of two of its entries.
s32 materialFromText(video::IGPUProgrammingServices* gpu, const std::string& text, const char* vsEntry,
                     const char* psEntry, video::IShaderConstantSetCallBack* callback) {
  // The folder is named after the running test, so tests do not overwrite each other's files. The
  // vertex program uses vs_1_1 and the pixel program ps_2_0.
  std::string dir = scratchDirectory(std::string("shader_window_") +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string path = writeTextFile(dir + "/shader.hlsl", text);
  return addHlslShaderMaterial(gpu, path.c_str(), vsEntry, video::EVST_VS_1_1, path.c_str(), psEntry,
                               video::EPST_PS_2_0, callback, video::EMT_SOLID, 0);
}

// A cube of edge 40 drawn with the entries "vmain" and "pmain" of `shader`; constants from
// `constants`, or the plain matrix ones when it is null. Null when the material fails.
scene::ISceneNode* cubeWithShader(scene::ISceneManager* scene, video::IGPUProgrammingServices* gpu,
                                  const char* shader, MatrixConstants* constants) {
  // Without caller constants, a fresh callback is made, and the test's reference to it is dropped
  // once the material has been made. Constants passed in stay the caller's to drop.
  MatrixConstants* own = constants ? constants : new MatrixConstants;
  s32 material = materialFromText(gpu, shader, "vmain", "pmain", own);
  if (!constants) own->drop();
  if (material < 0) return nullptr;
  scene::ISceneNode* cube = scene->addCubeSceneNode(40);
  cube->setMaterialType((video::E_MATERIAL_TYPE)material);
  return cube;
}

// The two vertex entries differ only in the order of mul, and the pixel entry outputs white
// regardless of the constants.
const char* const kMatrixShader = R"(
float4x4 M;
float4 rowVector(float4 p : POSITION) : POSITION { return mul(p, M); }
float4 columnVector(float4 p : POSITION) : POSITION { return mul(M, p); }
float4 white() : COLOR { return float4(1, 1, 1, 1); }
)";

TEST_F(ShaderMaterialWindow, MatrixConstantsMeanWhatTheyMeantOnDirect3D9) {
  MatrixConstants* constants = new MatrixConstants;
  s32 rowVector = materialFromText(gpu_, kMatrixShader, "rowVector", "white", constants);
  s32 columnVector = materialFromText(gpu_, kMatrixShader, "columnVector", "white", constants);
  ASSERT_GE(rowVector, 0);
  ASSERT_GE(columnVector, 0);

  // A transform that no transposition leaves alone: moved, turned and stretched unevenly.
  scene::ISceneNode* cube = scene_->addCubeSceneNode(30);
  cube->setPosition(core::vector3df(8, -4, 6));
  cube->setRotation(core::vector3df(15, 50, -20));
  // An uneven scale, together with the turn and the move, makes the matrix asymmetric, so a
  // transposed matrix places the cube elsewhere.
  cube->setScale(core::vector3df(1.4f, 0.6f, 1.0f));
  cube->setMaterialFlag(video::EMF_LIGHTING, false);
  cube->setMaterialType(video::EMT_SOLID);
  // The fixed-function frame is the reference for where the cube must be.
  Frame fixedFunction = draw();

  struct Case {
    const char* what;
    s32 material;
    bool transposed;
    bool matches;
  };
  // With the engine's matrix, the row-vector form mul(v, M) must match, while mul(M, v) needs the
  // transpose. The other two pairings must put the cube somewhere else.
  const Case cases[] = {
      {"mul(v, M) with the engine's matrix", rowVector, false, true},
      {"mul(M, v) with its transpose", columnVector, true, true},
      {"mul(v, M) with the transpose", rowVector, true, false},
      {"mul(M, v) with the engine's matrix", columnVector, false, false},
  };
  for (const Case& c : cases) {
    constants->transposed = c.transposed;
    cube->setMaterialType((video::E_MATERIAL_TYPE)c.material);
    // The tolerance of 255 ignores colour, because white differs from the textured reference, so
    // only placement is compared.
    FrameDifference d = compare(draw(), fixedFunction, 255);
    if (c.matches) {
      EXPECT_GT(d.covered, 1000) << c.what;
      EXPECT_EQ(0, d.coverageDiffers) << c.what;
    } else {
      // The wrong pairings must differ from the reference in more than 500 pixels.
      EXPECT_GT(d.coverageDiffers, 500) << c.what;
    }
  }
  constants->drop();
}

TEST_F(ShaderMaterialWindow, VaryingsLinkBySemanticNotByOrder) {
  // The output structure lists its members in a different order from the pixel inputs. BINORMAL is
  // never written, yet it is read. The expected colour (128, 102, 153) traces as red 0.2 + 0.3 +
  // never.x = 0.5, green 0.4 and blue 0.6 + 0.8 − 0.8 = 0.6. This holds only when each input comes
  // from its own semantic and never.x reads 0.
  const char* shader = R"(
float4x4 M;
struct VertexOut {
  float4 position : POSITION;
  float4 a : TEXCOORD1;
  float3 b : NORMAL;
  float2 c : TEXCOORD0;
  float4 d : COLOR0;
  float4 e : TANGENT;
};
VertexOut vmain(float4 p : POSITION) {
  VertexOut o;
  o.position = mul(p, M);
  o.a = float4(0.2, 0.9, 0.9, 0.9);
  o.b = float3(0.9, 0.4, 0.9);
  o.c = float2(0.9, 0.6);
  o.d = float4(0.9, 0.9, 0.9, 0.8);
  o.e = float4(0.3, 0.9, 0.9, 0.9);
  return o;
}
float4 pmain(float2 c : TEXCOORD0, float4 e : TANGENT, float4 d : COLOR0, float4 never : BINORMAL,
             float3 b : NORMAL, float4 a : TEXCOORD1) : COLOR {
  return float4(a.x + e.x + never.x, b.y, c.y + d.w - 0.8, 1);
}
)";
  scene::ISceneNode* cube = cubeWithShader(scene_, gpu_, shader, nullptr);
  ASSERT_TRUE(cube);
  ColourCount count = countColour(draw(), 128, 102, 153, 2);
  EXPECT_GT(count.covered, 1000);
  EXPECT_EQ(count.covered, count.matching);
}

// A texture of one colour.
video::ITexture* solidTexture(video::IVideoDriver* driver, const char* name, video::SColor colour) {
  // The texture is 4 × 4 and uses the image's colour everywhere.
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(4, 4));
  image->fill(colour);
  video::ITexture* texture = driver->addTexture(name, image);
  image->drop();
  return texture;
}

TEST_F(ShaderMaterialWindow, SamplersReadTheStageOfTheirRegisterOrTheNextFree) {
  // `second` asks for s1, while `first` and `third` take the next free stages, s0 and s2. With
  // red, green and blue textures on stages 0, 1 and 2, reading .r, .g and .b yields exactly white,
  // with a tolerance of 0.
  const char* shader = R"(
float4x4 M;
sampler2D second : register(s1);
sampler2D first;
sampler2D third;
struct VertexOut { float4 position : POSITION; float2 uv : TEXCOORD0; };
VertexOut vmain(float4 p : POSITION, float2 uv : TEXCOORD0) {
  VertexOut o;
  o.position = mul(p, M);
  o.uv = uv;
  return o;
}
float4 pmain(float2 uv : TEXCOORD0) : COLOR {
  return float4(tex2D(first, uv).r, tex2D(second, uv).g, tex2D(third, uv).b, 1);
}
)";
  scene::ISceneNode* cube = cubeWithShader(scene_, gpu_, shader, nullptr);
  ASSERT_TRUE(cube);
  cube->setMaterialTexture(0, solidTexture(driver_, "red", video::SColor(255, 255, 0, 0)));
  cube->setMaterialTexture(1, solidTexture(driver_, "green", video::SColor(255, 0, 255, 0)));
  cube->setMaterialTexture(2, solidTexture(driver_, "blue", video::SColor(255, 0, 0, 255)));
  ColourCount count = countColour(draw(), 255, 255, 255, 0);
  EXPECT_GT(count.covered, 1000);
  EXPECT_EQ(count.covered, count.matching);
}

TEST_F(ShaderMaterialWindow, PixelProgramAloneReadsTheFixedFunctionOutputs) {
  std::string path = writeTextFile(scratchDirectory("shader_window_pixel_only") + "/tint.hlsl", R"(
sampler2D base;
float4 pmain(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR { return tex2D(base, uv) * colour * 0.5; }
)");
  // An empty vertex file means no vertex program, so the pixel program reads the colour and
  // texture coordinates that the fixed function supplies.
  s32 material = addHlslShaderMaterial(gpu_, "", "vertexMain", video::EVST_VS_1_1, path.c_str(), "pmain",
                                       video::EPST_PS_2_0, nullptr, video::EMT_SOLID, 0);
  ASSERT_GE(material, 0);
  scene::ISceneNode* cube = scene_->addCubeSceneNode(40);
  cube->setRotation(core::vector3df(20, 30, 0));
  cube->setMaterialFlag(video::EMF_LIGHTING, false);
  cube->setMaterialTexture(0, solidTexture(driver_, "yellow", video::SColor(255, 255, 255, 0)));
  Frame fixedFunction = draw();
  cube->setMaterialType((video::E_MATERIAL_TYPE)material);
  Frame frame = draw();
  // Without a vertex program, the placement must equal the fixed function's.
  EXPECT_EQ(0, compare(frame, fixedFunction, 255).coverageDiffers);
  // The yellow texture times 0.5 gives (128, 128, 0), which means the vertex colour read must be
  // white.
  ColourCount count = countColour(frame, 128, 128, 0, 1);
  EXPECT_GT(count.covered, 1000);
  EXPECT_EQ(count.covered, count.matching);
}

TEST_F(ShaderMaterialWindow, CubeSamplerReadsTheFaceOfTheDirection) {
  const char* shader = R"(
float4x4 M;
float3 dir;
samplerCUBE environment;
float4 vmain(float4 p : POSITION) : POSITION { return mul(p, M); }
float4 pmain() : COLOR { return texCUBE(environment, dir); }
)";
  const video::SColor faces[6] = {{255, 255, 0, 0},   {255, 0, 255, 0},   {255, 0, 0, 255},
                                  {255, 255, 255, 0}, {255, 0, 255, 255}, {255, 255, 0, 255 / 2}};
  video::IImage* images[6];
  for (int i = 0; i < 6; ++i) {
    images[i] = driver_->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(8, 8));
    images[i]->fill(faces[i]);
  }
  video::ITexture* cubeMap =
      addTextureCUBE(driver_, "faces", images[0], images[1], images[2], images[3], images[4], images[5]);
  // The images are dropped once the cube texture has been made from them.
  for (video::IImage* image : images) image->drop();
  ASSERT_TRUE(cubeMap);

  MatrixConstants* constants = new MatrixConstants;
  // Needed so that OnSetMaterial binds the cube map when the cube draws.
  constants->driver = driver_;
  scene::ISceneNode* cube = cubeWithShader(scene_, gpu_, shader, constants);
  ASSERT_TRUE(cube);
  cube->setMaterialTexture(0, cubeMap);
  // Each direction is dominated by one axis, in the order +X, −X, +Y, −Y, +Z, −Z. Direction i must
  // therefore show faces[i], which fixes the expected face order of addTextureCUBE. The small
  // off-axis parts keep each direction away from the edges of a face.
  const core::vector3df directions[6] = {{1, 0.2f, 0.1f}, {-1, 0.1f, 0.2f}, {0.2f, 1, 0.1f},
                                         {0.1f, -1, 0.2f}, {0.2f, 0.1f, 1}, {0.1f, 0.2f, -1}};
  for (int i = 0; i < 6; ++i) {
    constants->direction = directions[i];
    Frame frame = draw();
    // The cube covers the centre pixel, (80, 80), and the whole cube shows one colour because dir
    // is a constant.
    std::array<int, 3> centre = frame.at(kSize / 2, kSize / 2);
    EXPECT_NEAR(faces[i].getRed(), centre[0], 2) << "face " << i;
    EXPECT_NEAR(faces[i].getGreen(), centre[1], 2) << "face " << i;
    EXPECT_NEAR(faces[i].getBlue(), centre[2], 2) << "face " << i;
  }
  constants->drop();
  cube->remove();
  // Removes the cube before releasing the cube textures that its material bound.
  releaseCubeTextures();
}

TEST_F(ShaderMaterialWindow, ManyDirect3D9FeaturesCompileAndDraw) {
  std::string path = sourcePath("tests/shader_translation/fixtures/shaders/many_features.hlsl");
  MatrixConstants* constants = new MatrixConstants;
  constants->matrixName = "WorldViewProjection";
  // The fixture needs the Direct3D 9 shader model 3 targets and reads its matrix as
  // WorldViewProjection.
  s32 material = addHlslShaderMaterial(gpu_, path.c_str(), "vertexMain", video::EVST_VS_3_0, path.c_str(),
                                       "pixelMain", video::EPST_PS_3_0, constants, video::EMT_SOLID, 0);
  constants->drop();
  ASSERT_GE(material, 0);
  scene::ISceneNode* cube = scene_->addCubeSceneNode(40);
  cube->setMaterialType((video::E_MATERIAL_TYPE)material);
  // Only the coverage of the count is used, since matching black with a tolerance of 0 is not
  // checked.
  EXPECT_GT(countColour(draw(), 0, 0, 0, 0).covered, 1000);
}

// Sets "input" and "sample", words that GLSL reserves, by name.
class ReservedNameConstants : public video::IShaderConstantSetCallBack {
 public:
  // The pixel program returns input + sample = (0.2, 0.4, 0.6, 1), which is (51, 102, 153) in
  // bytes.
  void OnSetConstants(video::IMaterialRendererServices* services, s32) override {
    const f32 input[4] = {0.2f, 0.0f, 0.6f, 0.0f};
    const f32 sample[4] = {0.0f, 0.4f, 0.0f, 1.0f};
    services->setPixelShaderConstant("input", input, 4);
    services->setPixelShaderConstant("sample", sample, 4);
  }
};

TEST_F(ShaderMaterialWindow, ConstantsNamedWithGlslWordsStillReachTheProgram) {
  std::string path = writeTextFile(scratchDirectory("shader_window_reserved") + "/reserved.hlsl", R"(
float4 input;
float4 sample;
float4 pmain() : COLOR { return input + sample; }
)");
  ReservedNameConstants* constants = new ReservedNameConstants;
  // With no vertex file and no entry, only the pixel program is made.
  s32 material = addHlslShaderMaterial(gpu_, nullptr, nullptr, video::EVST_VS_1_1, path.c_str(), "pmain",
                                       video::EPST_PS_2_0, constants, video::EMT_SOLID, 0);
  constants->drop();
  ASSERT_GE(material, 0);
  scene::ISceneNode* cube = scene_->addCubeSceneNode(40);
  cube->setMaterialType((video::E_MATERIAL_TYPE)material);
  ColourCount count = countColour(draw(), 51, 102, 153, 1);
  EXPECT_GT(count.covered, 1000);
  EXPECT_EQ(count.covered, count.matching);
}

TEST_F(ShaderMaterialWindow, VposCountsWholePixelsFromTheTop) {
  const char* shader = R"(
float4x4 M;
float4 vmain(float4 p : POSITION) : POSITION { return mul(p, M); }
float4 pmain(float2 pixel : VPOS) : COLOR { return float4(pixel.x / 255, pixel.y / 255, 0, 1); }
)";
  scene::ISceneNode* cube = cubeWithShader(scene_, gpu_, shader, nullptr);
  ASSERT_TRUE(cube);
  Frame frame = draw();
  int covered = 0, right = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (!frame.covered(x, y)) continue;
      ++covered;
      std::array<int, 3> p = frame.at(x, y);
      // Red and green hold x / 255 and y / 255, so an exact match means VPOS gives whole pixel
      // indices, with no half-pixel offset and rows counted from the top. Because kSize is below
      // 256, every index fits in a byte.
      right += p[0] == x && p[1] == y;
    }
  EXPECT_GT(covered, 1000);
  EXPECT_EQ(covered, right);
}

TEST_F(ShaderMaterialWindow, FailuresPrintDiagnosticsAndGiveMinusOne) {
  std::string dir = scratchDirectory("shader_window_failures");
  std::string bad = writeTextFile(dir + "/bad.hlsl",
                                  "float4x4 M;\nfloat4 vmain(float4 p : POSITION) : POSITION {\n"
                                  "  return mul(p, Q);\n}\nfloat4 pmain() : COLOR { return 1; }\n");
  std::string good = writeTextFile(dir + "/good.hlsl",
                                   "float4 vmain(float4 p : POSITION, float4 w : BLENDWEIGHT) : POSITION {"
                                   " return p * w; }\nfloat4 plain(float4 p : POSITION) : POSITION { return p; }\n"
                                   "float4 pmain() : COLOR { return 1; }\n"
                                   "float4 counted(int id : SV_VertexID) : POSITION { return float4(id, 0, 0, 1); }\n");
  struct Case {
    std::string what;
    std::string file;
    const char* vsEntry;
    video::E_VERTEX_SHADER_TYPE vsTarget;
    std::string printed;
  };
  const Case cases[] = {
      {"syntax", bad, "vmain", video::EVST_VS_1_1, bad + ":3: 'Q' : unknown variable"},
      {"missing entry", good, "nowhere", video::EVST_VS_1_1, "entry point 'nowhere' not found"},
      {"missing file", dir + "/absent.hlsl", "vmain", video::EVST_VS_1_1,
       "Could not open shader file '" + dir + "/absent.hlsl'"},
      {"not a Direct3D 9 target", good, "plain", video::EVST_VS_4_0, "vs_4_0"},
      {"input without engine array", good, "vmain", video::EVST_VS_1_1, "BLENDWEIGHT0"},
      {"GLSL the driver refuses", good, "counted", video::EVST_VS_3_0, "translated vertex program:\n   1: #version 120"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    s32 material = addHlslShaderMaterial(gpu_, c.file.c_str(), c.vsEntry, c.vsTarget, c.file.c_str(), "pmain",
                                         video::EPST_PS_2_0, nullptr, video::EMT_SOLID, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, material) << c.what;
    EXPECT_NE(std::string::npos, out.find(c.printed)) << c.what << ": " << out;
  }
  // The same file still gives a material through a valid entry after the failures above.
  EXPECT_GE(addHlslShaderMaterial(gpu_, good.c_str(), "plain", video::EVST_VS_1_1, good.c_str(), "pmain",
                                  video::EPST_PS_2_0, nullptr, video::EMT_SOLID, 0), 0);
}

// Sets one constant of the pixel program by name: `count` floats, or as many ints.
class OneConstant : public video::IShaderConstantSetCallBack {
 public:
  std::string name;
  std::vector<f32> floats;
  std::vector<s32> ints;
  MatrixConstants placement;
  void OnSetConstants(video::IMaterialRendererServices* services, s32 userData) override {
    // `placement` sends M so that the cube is placed, and ints take priority over floats when any
    // are given.
    placement.OnSetConstants(services, userData);
    if (!ints.empty()) services->setPixelShaderConstant(name.c_str(), ints.data(), (int)ints.size());
    else services->setPixelShaderConstant(name.c_str(), floats.data(), (int)floats.size());
  }
};

TEST_F(ShaderMaterialWindow, ConstantsOfEveryShapeFillAsOnDirect3D9) {
  // The floats sent fill a constant row after row of a matrix, element after element of an
  // array and member after member of a structure; ints keep the whole part of what they get
  // and bools are true for anything but 0. Colours worked out by hand from f[i] = 0.05 (i + 1).
  std::vector<f32> f;
  for (int i = 0; i < 16; ++i) f.push_back(0.05f * (i + 1));
  struct Case {
    const char* what;
    const char* declaration;
    const char* shown;
    std::vector<f32> floats;
    std::vector<s32> ints;
    int red, green, blue;
  };
  // Floats fill constants with no padding. For float3x3, C[0][2], C[1][1] and C[2][0] are f[2],
  // f[4] and f[6], which is 0.15, 0.25 and 0.35, giving (38, 64, 89). For float2x3 C[2], each
  // element takes six floats, so C[1][1][2] is f[6 + 3 + 2] = 0.6, which gives 153.
  const Case cases[] = {
      {"float3x3 from 16 floats: the first 9", "float3x3 C", "C[0][2], C[1][1], C[2][0]", f, {}, 38, 64, 89},
      {"float4x3 from 12 floats", "float4x3 C", "C[1][0], C[2][2], C[3][1]", {f.begin(), f.begin() + 12}, {}, 51,
       115, 140},
      {"float4x4 from a float4: the first row", "float4x4 C", "C[0][3], C[1][0] + C[3][3], C[2][1]",
       {f.begin(), f.begin() + 4}, {}, 51, 0, 0},
      {"float3 array of 2 from 6 floats", "float3 C[2]", "C[1].x, C[1].y, C[1].z + C[0].x",
       {f.begin(), f.begin() + 6}, {}, 51, 64, 89},
      {"float2x3 array of 2 from 16 floats", "float2x3 C[2]", "C[1][0][0], C[1][1][2], C[0][1][1]", f, {}, 89, 153,
       64},
      {"int from 2.7", "int C", "C / 4.0, 0, 0", {2.7f}, {}, 128, 0, 0},
      {"int from -1.5", "int C", "0, -C / 4.0, 0", {-1.5f}, {}, 0, 64, 0},
      {"bool from 0.5", "bool C", "C ? 0.8 : 0.2, 0, 0", {0.5f}, {}, 204, 0, 0},
      {"bool from 0", "bool C", "C ? 0.8 : 0.2, 0, 0", {0.0f}, {}, 51, 0, 0},
      {"float2 from the int 1", "float2 C", "C.x, C.y, 0", {}, {1}, 255, 0, 0},
      {"structure, member after member", "struct S { float2 a; float b; }; S C", "C.a.y, C.b, C.a.x",
       {f.begin(), f.begin() + 3}, {}, 26, 38, 13},
  };
  for (const Case& c : cases) {
    // The test itself checks the traces for ints, bools and the structure: int 2.7 becomes 2, and
    // 2 / 4 gives 128. Int −1.5 becomes −1, and −(−1) / 4 gives 64. The bool from 0.5 gives 0.8,
    // which is 204. The structure gives a = (0.05, 0.1) and b = 0.15, so the output is (26, 38,
    // 13).
    std::string shader = std::string("float4x4 M;\n") + c.declaration + ";\n" +
                         "float4 vmain(float4 p : POSITION) : POSITION { return mul(p, M); }\n"
                         "float4 pmain() : COLOR { return float4(" + c.shown + ", 1); }\n";
    OneConstant* constants = new OneConstant;
    constants->name = "C";
    constants->floats = c.floats;
    constants->ints = c.ints;
    s32 material = materialFromText(gpu_, shader, "vmain", "pmain", constants);
    constants->drop();
    ASSERT_GE(material, 0) << c.what;
    scene::ISceneNode* cube = scene_->addCubeSceneNode(40);
    cube->setMaterialType((video::E_MATERIAL_TYPE)material);
    ColourCount count = countColour(draw(), c.red, c.green, c.blue, 2);
    EXPECT_GT(count.covered, 1000) << c.what;
    EXPECT_EQ(count.covered, count.matching) << c.what;
    // Removing the cube keeps each case's cube the only one drawn.
    cube->remove();
  }
}

TEST_F(ShaderMaterialWindow, EngineExampleAssemblyPairLoadsFromFilesAndDraws) {
  std::string media = kMedia;
  ExampleConstants* constants = new ExampleConstants(scene_, true);
  // Names written on Windows may differ from the files in case.
  s32 material = addAsmShaderMaterial(gpu_, (media + "D3D9.VSH").c_str(), (media + "d3d9.PSH").c_str(), constants,
                                      video::EMT_SOLID, 0);
  // An empty pixel file gives a vertex program alone.
  s32 vertexOnly = addAsmShaderMaterial(gpu_, (media + "d3d9.vsh").c_str(), "", constants, video::EMT_SOLID, 0);
  constants->drop();
  ASSERT_GE(material, 0);
  ASSERT_GE(vertexOnly, 0);

  scene::ISceneNode* cube = exampleCube();
  Frame fixedFunction = draw();
  for (s32 type : {material, vertexOnly}) {
    cube->setMaterialType((video::E_MATERIAL_TYPE)type);
    Frame frame = draw();
    FrameDifference d = compare(frame, fixedFunction, 255);
    EXPECT_GT(d.covered, kSize * kSize / 5) << type;
    EXPECT_EQ(0, d.coverageDiffers) << type;
    // The light colour (0, 1, 1) shows: little red, some green and blue.
    ColourCount lit = countColour(frame, 0, 128, 128, 127);
    EXPECT_GT(lit.matching, d.covered / 2) << type;
  }
}

TEST_F(ShaderMaterialWindow, AssemblyFailuresPrintTheLineAndGiveMinusOne) {
  std::string dir = scratchDirectory("shader_window_assembly_failures");
  std::string media = kMedia;
  std::string bad = writeTextFile(dir + "/bad.vsh", "vs.1.1\nmov oPos, v0\nfrobnicate r0, v0\n");
  struct Case {
    std::string what;
    std::string vsFile;
    std::string psFile;
    std::string printed;
  };
  // In the last case, a pixel program is given as the vertex file, and the printout must name that
  // file followed by a colon.
  const Case cases[] = {
      {"unknown instruction", bad, "", "line 3"},
      {"missing file", dir + "/absent.vsh", media + "d3d9.psh", "Could not open shader file '" + dir + "/absent.vsh'"},
      {"pixel program as vertex program", media + "d3d9.psh", "", media + "d3d9.psh:"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    s32 material = addAsmShaderMaterial(gpu_, c.vsFile.c_str(), c.psFile.c_str(), nullptr, video::EMT_SOLID, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(-1, material) << c.what;
    EXPECT_NE(std::string::npos, out.find(c.printed)) << c.what << ": " << out;
  }
}

}  // namespace
