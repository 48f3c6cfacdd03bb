// Cube textures in a real window: made from six faces, registered in the system's list,
// bound by type to their stage and sampled by a GLSL program along the six axes.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/cube_texture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "engine_test_window.h"

using namespace irr;
using namespace irr::video;

namespace {

// One colour per face, +X to -Z.
const SColor kFaceColours[6] = {SColor(255, 255, 0, 0),   SColor(255, 0, 255, 0),
                                SColor(255, 0, 0, 255),   SColor(255, 255, 255, 0),
                                SColor(255, 255, 0, 255), SColor(255, 0, 255, 255)};

struct Faces {
  IImage* image[6] = {};
  Faces(IVideoDriver* video, u32 size, ECOLOR_FORMAT format = ECF_R8G8B8) {
    for (int i = 0; i < 6; ++i) {
      image[i] = video->createImage(format, core::dimension2du(size, size));
      image[i]->fill(kFaceColours[i]);
    }
  }
  ~Faces() {
    for (IImage* f : image)
      if (f) f->drop();
  }
  ITexture* cube(IVideoDriver* video, const io::path& name) {
    return addTextureCUBE(video, name, image[0], image[1], image[2], image[3], image[4],
                          image[5]);
  }
};

// Samples the cube of stage 0 along +X, -X, +Y, -Y, +Z, -Z in six columns of 16 pixels.
const char* kVertexShader = "void main() { gl_Position = gl_Vertex; }\n";
const char* kPixelShader =
    "uniform samplerCube cube;\n"
    "void main() {\n"
    "  int column = int(gl_FragCoord.x) / 16;\n"
    "  vec3 d = vec3(0.0, 0.0, -1.0);\n"
    "  if (column == 0) d = vec3(1.0, 0.0, 0.0);\n"
    "  else if (column == 1) d = vec3(-1.0, 0.0, 0.0);\n"
    "  else if (column == 2) d = vec3(0.0, 1.0, 0.0);\n"
    "  else if (column == 3) d = vec3(0.0, -1.0, 0.0);\n"
    "  else if (column == 4) d = vec3(0.0, 0.0, 1.0);\n"
    "  gl_FragColor = textureCube(cube, d);\n"
    "}\n";

// Binds the material's cube layers when the material is set, as the system's shader
// materials do, and points the sampler at stage 0.
struct CubeCallback : IShaderConstantSetCallBack {
  IVideoDriver* video;
  explicit CubeCallback(IVideoDriver* v) : video(v) {}
  void OnSetMaterial(const SMaterial& material) override {
    bindMaterialCubeTextures(video, material);
  }
  void OnSetConstants(IMaterialRendererServices* services, s32 userData) override {
    const s32 stage = 0;
    services->setPixelShaderConstant("cube", &stage, 1);
  }
};

// Draws the six directions with `cube` in layer 0 and reads the middle of each column.
void sampleSixDirections(EngineTestWindow& w, ITexture* cube, SColor out[6]) {
  CubeCallback* callback = new CubeCallback(w.video);
  const s32 type = w.video->getGPUProgrammingServices()->addHighLevelShaderMaterial(
      kVertexShader, "main", EVST_VS_1_1, kPixelShader, "main", EPST_PS_1_1, callback);
  callback->drop();
  ASSERT_GT(type, 0);
  SMaterial material;
  material.MaterialType = static_cast<E_MATERIAL_TYPE>(type);
  material.Lighting = false;
  material.BackfaceCulling = false;
  material.setTexture(0, cube);
  ASSERT_TRUE(w.video->beginScene(true, true, SColor(255, 10, 20, 30)));
  w.drawFullQuad(material, SColor(255, 255, 255, 255));
  for (int i = 0; i < 6; ++i) out[i] = w.backBufferPixel(i * 16 + 8, 8);
  w.video->endScene();
}

// The cube target of a stage as OpenGL has it.
GLint boundCube(u32 stage) {
  GLint active = 0, bound = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0 + stage);
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
  glActiveTexture(active);
  return bound;
}

bool sameColour(SColor a, SColor b) {
  return std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())) <= 1 &&
         std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())) <= 1 &&
         std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue())) <= 1;
}

// A texture that some other driver made.
struct ForeignTexture : ITexture {
  core::dimension2du size{1, 1};
  ForeignTexture() : ITexture("foreign") {}
  void* lock(E_TEXTURE_LOCK_MODE, u32) override { return nullptr; }
  void unlock() override {}
  const core::dimension2du& getOriginalSize() const override { return size; }
  const core::dimension2du& getSize() const override { return size; }
  E_DRIVER_TYPE getDriverType() const override { return EDT_BURNINGSVIDEO; }
  ECOLOR_FORMAT getColorFormat() const override { return ECF_A8R8G8B8; }
  u32 getPitch() const override { return 4; }
  void regenerateMipMapLevels(void*) override {}
};

}  // namespace

TEST(CubeTextureWindow, ShaderSeesFacesZeroToFiveAlongTheSixAxes) {
  REQUIRE_DISPLAY();
  const struct {
    const char* name;
    E_TEXTURE_CREATION_FLAG flag;
    ECOLOR_FORMAT texels;
  } cases[] = {{"32-bit, as the system sets it", ETCF_ALWAYS_32_BIT, ECF_A8R8G8B8},
               {"16-bit", ETCF_ALWAYS_16_BIT, ECF_A1R5G5B5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineTestWindow w(96, 16);
    ASSERT_NE(w.window, nullptr);
    w.video->setTextureCreationFlag(ETCF_ALWAYS_32_BIT, false);
    w.video->setTextureCreationFlag(ETCF_ALWAYS_16_BIT, false);
    w.video->setTextureCreationFlag(ETCF_OPTIMIZED_FOR_SPEED, false);
    w.video->setTextureCreationFlag(c.flag, true);
    Faces faces(w.video, 100);
    ITexture* cube = faces.cube(w.video, "Sky\\Box.JPG");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getSize(), core::dimension2du(64, 64));
    EXPECT_EQ(cube->getOriginalSize(), core::dimension2du(100, 100));
    EXPECT_EQ(cube->getColorFormat(), c.texels);
    EXPECT_EQ(cube->getName().getPath(), "Sky\\Box.JPG");
    EXPECT_EQ(cube->getName().getInternalName(), "sky/box.jpg");
    EXPECT_NE(cubeTextureGLName(cube), 0u);

    SColor seen[6];
    w.logLines.clear();
    sampleSixDirections(w, cube, seen);
    // The engine's refusal of the cube it cannot bind is not repeated on every draw.
    EXPECT_EQ(w.count("Fatal Error: Tried to set a texture not owned by this driver."), 0);
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(sameColour(seen[i], kFaceColours[i]))
          << "face " << i << ": " << seen[i].getRed() << " " << seen[i].getGreen() << " "
          << seen[i].getBlue();
    releaseCubeTextures();
  }
}

TEST(CubeTextureWindow, TypesListAndRefusedFaces) {
  REQUIRE_DISPLAY();
  EngineTestWindow w(96, 16);
  ASSERT_NE(w.window, nullptr);
  Faces faces(w.video, 16);
  const u32 engineTextures = w.video->getTextureCount();

  // A missing face or an empty name: nothing made, nothing listed.
  for (int missing = 0; missing < 6; ++missing) {
    IImage* f[6];
    for (int i = 0; i < 6; ++i) f[i] = i == missing ? nullptr : faces.image[i];
    EXPECT_EQ(addTextureCUBE(w.video, "sky.jpg", f[0], f[1], f[2], f[3], f[4], f[5]), nullptr);
  }
  EXPECT_EQ(faces.cube(w.video, ""), nullptr);
  EXPECT_EQ(cubeTextureCount(), 0u);

  // Two calls with one name make two textures.
  ITexture* first = faces.cube(w.video, "sky.jpg");
  ITexture* second = faces.cube(w.video, "sky.jpg");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(cubeTextureCount(), 2u);
  EXPECT_EQ(w.video->getTextureCount(), engineTextures);

  EXPECT_EQ(getTextureType(first), TEXTURE_TYPE_CUBE);
  EXPECT_EQ(first->lock(ETLM_READ_WRITE, 0), nullptr);
  IImage* plain = w.video->createImage(ECF_A8R8G8B8, core::dimension2du(4, 4));
  ITexture* engineTexture = w.video->addTexture("plain", plain);
  plain->drop();
  EXPECT_EQ(getTextureType(engineTexture), TEXTURE_TYPE_2D);
  EXPECT_EQ(getTextureType(nullptr), TEXTURE_TYPE_2D);

  // Face 3 smaller: listed, but without size or texels, and it binds as no texture.
  IImage* small = w.video->createImage(ECF_R8G8B8, core::dimension2du(8, 8));
  ITexture* refused = addTextureCUBE(w.video, "odd.jpg", faces.image[0], faces.image[1],
                                     faces.image[2], small, faces.image[4], faces.image[5]);
  small->drop();
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(cubeTextureCount(), 3u);
  EXPECT_EQ(refused->getSize(), core::dimension2du(0, 0));
  EXPECT_EQ(refused->getOriginalSize(), core::dimension2du(0, 0));
  EXPECT_EQ(cubeTextureGLName(refused), 0u);
  ASSERT_TRUE(setActiveTexture(w.video, 0, first));
  EXPECT_EQ(boundCube(0), static_cast<GLint>(cubeTextureGLName(first)));
  ASSERT_TRUE(setActiveTexture(w.video, 0, refused));
  EXPECT_EQ(boundCube(0), 0);
  SColor seen[6];
  sampleSixDirections(w, refused, seen);
  for (const SColor& s : seen) EXPECT_TRUE(sameColour(s, SColor(255, 0, 0, 0)));
}

TEST(CubeTextureWindow, BindingSkipsTheSameTextureAndRefusesForeignOnes) {
  REQUIRE_DISPLAY();
  EngineTestWindow w(16, 16);
  ASSERT_NE(w.window, nullptr);
  Faces faces(w.video, 8);
  ITexture* cube = faces.cube(w.video, "sky.png");
  const GLint name = static_cast<GLint>(cubeTextureGLName(cube));
  ASSERT_NE(name, 0);

  ASSERT_TRUE(setActiveTexture(w.video, 2, cube));
  EXPECT_EQ(boundCube(2), name);
  EXPECT_EQ(boundCube(0), 0);

  // Set again: nothing is sent, so a binding changed behind its back stays changed.
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_TRUE(setActiveTexture(w.video, 2, cube));
  EXPECT_EQ(boundCube(2), 0);

  // Null clears the stage; the cube then binds again.
  EXPECT_TRUE(setActiveTexture(w.video, 2, nullptr));
  EXPECT_TRUE(setActiveTexture(w.video, 2, cube));
  EXPECT_EQ(boundCube(2), name);

  // Another driver's texture is refused with the engine's words; the stage keeps its cube.
  ForeignTexture* foreign = new ForeignTexture();
  w.logLines.clear();
  EXPECT_FALSE(setActiveTexture(w.video, 2, foreign));
  EXPECT_EQ(w.count("Fatal Error: Tried to set a texture not owned by this driver."), 1);
  EXPECT_EQ(boundCube(2), name);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_TRUE(setActiveTexture(w.video, 2, cube));
  EXPECT_EQ(boundCube(2), 0);  // still remembered: nothing sent
  foreign->drop();

  // An engine texture clears the cube target; stages past the last are refused.
  IImage* plain = w.video->createImage(ECF_A8R8G8B8, core::dimension2du(4, 4));
  ITexture* engineTexture = w.video->addTexture("plain", plain);
  plain->drop();
  EXPECT_TRUE(setActiveTexture(w.video, 3, cube));
  EXPECT_TRUE(setActiveTexture(w.video, 3, engineTexture));
  EXPECT_EQ(boundCube(3), 0);
  EXPECT_FALSE(setActiveTexture(w.video, CUBE_STAGE_COUNT, cube));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// Data segment of the process now, in bytes (VmData of /proc/self/status).
rlim_t dataSegmentBytes() {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  rlim_t kb = 0;
  while (f && fgets(line, sizeof line, f))
    if (sscanf(line, "VmData: %lu kB", &kb) == 1) break;
  if (f) fclose(f);
  return kb * 1024;
}

}  // namespace

TEST(CubeTextureWindow, FacesWiderThanOpenGLCanHoldAreNotCopied) {
  REQUIRE_DISPLAY();
  EngineTestWindow w(16, 16);
  ASSERT_NE(w.window, nullptr);
  GLint most = 0;
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &most);
  ASSERT_GT(most, 0);
  // Faces one pixel high and just over twice the largest edge: the edge rule gives twice
  // the largest edge, which OpenGL cannot make; copying would take (2 x most)^2 x 4 bytes.
  const u32 width = 2 * static_cast<u32>(most) + 1;
  IImage* faces[6];
  for (IImage*& face : faces) {
    face = w.video->createImage(ECF_A8R8G8B8, core::dimension2du(width, 1));
    face->fill(SColor(255, 1, 2, 3));
  }
  // Half a gigabyte more than the process holds now is far below such a copy.
  struct rlimit before;
  getrlimit(RLIMIT_DATA, &before);
  struct rlimit bounded = before;
  bounded.rlim_cur = dataSegmentBytes() + (512u << 20);
  ASSERT_EQ(setrlimit(RLIMIT_DATA, &bounded), 0);
  ITexture* cube = addTextureCUBE(w.video, "wide.jpg", faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
  setrlimit(RLIMIT_DATA, &before);
  for (IImage* face : faces) face->drop();
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cubeTextureGLName(cube), 0u);  // binds as no texture, as one OpenGL refused
  EXPECT_EQ(cube->getOriginalSize(), core::dimension2du(width, 1));
  releaseCubeTextures();
}
