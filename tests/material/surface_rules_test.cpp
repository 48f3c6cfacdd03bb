// How a surface record chooses its material, without a window: textures are stand-ins that
// only carry a file name and a texel format.
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <cstring>

#include "engine/vertex_alpha_material.h"
#include "material/surface_rules.h"

using namespace irr;

namespace {

// A texture that is only a name and a format.
class NamedTexture : public video::ITexture {
 public:
  // The name passed to ITexture is what the PNG rule reads. The format decides whether the texture
  // has alpha.
  NamedTexture(const char* name, video::ECOLOR_FORMAT format) : ITexture(name), format_(format) {}
  // Locking gives no texels, so any texel read through this texture gets null.
  void* lock(video::E_TEXTURE_LOCK_MODE, u32) override { return nullptr; }
  void unlock() override {}
  const core::dimension2d<u32>& getOriginalSize() const override { return size_; }
  const core::dimension2d<u32>& getSize() const override { return size_; }
  video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_NULL; }
  video::ECOLOR_FORMAT getColorFormat() const override { return format_; }
  u32 getPitch() const override { return 0; }
  void regenerateMipMapLevels(void*) override {}

 private:
  video::ECOLOR_FORMAT format_;
  core::dimension2d<u32> size_{4, 4};
};

// Each texture below differs from alphaPng in just one thing: its extension, its format, or the
// case of its name.
NamedTexture alphaPng("leaf.png", video::ECF_A8R8G8B8);
NamedTexture alphaTga("leaf.tga", video::ECF_A8R8G8B8);
NamedTexture opaquePng("wall.png", video::ECF_R8G8B8);
NamedTexture capitalPng("LEAF.PNG", video::ECF_A8R8G8B8);
NamedTexture reflectionMap("sky.jpg", video::ECF_R8G8B8);
NamedTexture normalMap("bumps.jpg", video::ECF_R8G8B8);

// Zeroing leaves every slot empty: kind 0, no image and no parameters.
SurfaceRecord emptyRecord() {
  SurfaceRecord record;
  std::memset(&record, 0, sizeof record);
  return record;
}

}  // namespace

// Names match slots case-insensitively. "Bump" and "RefractionIndex" are found even though their
// slots have no image. Unknown names, file names, empty names and null are not found.
TEST(SurfaceChannelTexture, NamesSelectTheirSlotInAnyCase) {
  SurfaceRecord record = emptyRecord();
  record.slots[0].texImage = "colour.jpg";
  record.slots[4].texImage = "env.jpg";
  record.slots[9].texImage = "gloss.jpg";
  struct Case {
    const char* name;
    int found;
    const char* image;
  } cases[] = {
      {"Color", 1, "colour.jpg"},      {"COLOR", 1, "colour.jpg"},  {"reflectivity", 1, "env.jpg"},
      {"Glossiness", 1, "gloss.jpg"},  {"Bump", 1, nullptr},        {"RefractionIndex", 1, nullptr},
      {"Colour", 0, nullptr},          {"wall.jpg", 0, nullptr},    {"", 0, nullptr},
      {nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    // found starts at -1 so each case proves the function wrote it.
    int found = -1;
    const char* image = surfaceChannelTexture(c.name, &found, &record);
    EXPECT_EQ(c.found, found) << (c.name ? c.name : "(none)");
    EXPECT_STREQ(c.image, image) << (c.name ? c.name : "(none)");
  }
}

// Sidedness 3 turns backface culling off and 1 turns it on. A non-terrain surface gets -8 in all
// four layers, no fog and normalized normals, while a terrain gets its own biases and fog.
TEST(SurfaceBase, BiasesCullingAndNormals) {
  SurfaceRecord record = emptyRecord();
  record.slots[SURFACE_SLOT_SIDEDNESS].kind = 2;
  record.slots[SURFACE_SLOT_SIDEDNESS].value.i[0] = 3;

  video::SMaterial object;
  applySurfaceBase(&object, &record, false);
  for (u32 layer = 0; layer < 4; ++layer) EXPECT_EQ(-8, object.TextureLayer[layer].LODBias);
  EXPECT_FALSE(object.FogEnable);
  EXPECT_FALSE(object.BackfaceCulling);
  EXPECT_TRUE(object.NormalizeNormals);

  record.slots[SURFACE_SLOT_SIDEDNESS].value.i[0] = 1;
  video::SMaterial terrain;
  applySurfaceBase(&terrain, &record, true);
  const s8 biases[4] = {-16, -4, -8, -8};
  for (u32 layer = 0; layer < 4; ++layer) EXPECT_EQ(biases[layer], terrain.TextureLayer[layer].LODBias);
  EXPECT_TRUE(terrain.FogEnable);
  EXPECT_TRUE(terrain.BackfaceCulling);
}

// The fixed-function rules, each step from the result of the one before.
TEST(SurfaceFixedFunction, TransparencyReflectionAndBumpCombine) {
  struct Case {
    const char* what;
    video::ITexture* layer0;
    u32 diffuseAlpha;
    video::ITexture* reflection;  // applied when not null
    video::ITexture* bump;        // applied when not null
    video::E_MATERIAL_TYPE type;
    video::ITexture* layers[2];
  };
  // These types come from the engine, so they are fetched once rather than written into the table.
  const video::E_MATERIAL_TYPE vertexAlpha = vertexAlphaMaterialType();
  const video::E_MATERIAL_TYPE parallaxVertexAlpha = parallaxMapVertexAlphaMaterialType();
  // The steps run in the order transparency, reflection, bump. An alpha PNG keeps its type over a
  // see-through diffuse. Under vertex alpha, the reflection takes layer 0. With a texture present,
  // the normal map replaces the reflection in layer 1.
  const Case cases[] = {
      {"no texture, opaque", nullptr, 255, nullptr, nullptr, video::EMT_SOLID, {nullptr, nullptr}},
      {"alpha PNG", &alphaPng, 255, nullptr, nullptr, video::EMT_TRANSPARENT_ALPHA_CHANNEL, {&alphaPng, nullptr}},
      {"alpha PNG over a see-through diffuse", &alphaPng, 100, nullptr, nullptr,
       video::EMT_TRANSPARENT_ALPHA_CHANNEL, {&alphaPng, nullptr}},
      {"alpha TGA is no PNG", &alphaTga, 255, nullptr, nullptr, video::EMT_SOLID, {&alphaTga, nullptr}},
      {"PNG without alpha", &opaquePng, 255, nullptr, nullptr, video::EMT_SOLID, {&opaquePng, nullptr}},
      {"capital PNG extension", &capitalPng, 255, nullptr, nullptr, video::EMT_SOLID, {&capitalPng, nullptr}},
      {"see-through diffuse", nullptr, 128, nullptr, nullptr, vertexAlpha, {nullptr, nullptr}},
      {"alpha PNG and reflection", &alphaPng, 255, &reflectionMap, nullptr, video::EMT_REFLECTION_2_LAYER,
       {&alphaPng, &reflectionMap}},
      {"vertex alpha and reflection", nullptr, 10, &reflectionMap, nullptr,
       video::EMT_TRANSPARENT_REFLECTION_2_LAYER, {&reflectionMap, nullptr}},
      {"vertex alpha and bump", &alphaTga, 10, nullptr, &normalMap, parallaxVertexAlpha, {&alphaTga, &normalMap}},
      {"bump alone", nullptr, 255, nullptr, &normalMap, video::EMT_PARALLAX_MAP_SOLID, {&normalMap, nullptr}},
      {"reflection then bump, untextured: the bump goes above it", nullptr, 255, &reflectionMap, &normalMap,
       video::EMT_PARALLAX_MAP_SOLID, {&reflectionMap, &normalMap}},
      {"reflection then bump, textured: the normal map replaces it", &opaquePng, 255, &reflectionMap, &normalMap,
       video::EMT_PARALLAX_MAP_SOLID, {&opaquePng, &normalMap}},
  };
  for (const Case& c : cases) {
    video::SMaterial material;
    material.setTexture(0, c.layer0);
    material.DiffuseColor.setAlpha(c.diffuseAlpha);
    // Transparency always runs. Reflection and bump run only when the case gives them.
    applySurfaceTransparency(&material);
    if (c.reflection) applySurfaceReflection(&material, c.reflection);
    if (c.bump) applySurfaceBump(&material, c.bump);
    EXPECT_EQ(c.type, material.MaterialType) << c.what;
    EXPECT_EQ(c.layers[0], material.getTexture(0)) << c.what;
    EXPECT_EQ(c.layers[1], material.getTexture(1)) << c.what;
    // Only the two alpha-channel results keep the diffuse alpha. Every other type resets it to
    // 255.
    if (c.type != video::EMT_TRANSPARENT_ALPHA_CHANNEL && c.type != video::EMT_REFLECTION_2_LAYER)
      EXPECT_EQ(255u, material.DiffuseColor.getAlpha()) << c.what;
    if (c.bump) EXPECT_FLOAT_EQ(0.035f, material.MaterialTypeParam) << c.what;
  }
}

// A bump with no texture still sets the parallax type, and it empties layer 1, which held the
// reflection.
TEST(SurfaceFixedFunction, MissingReflectionOrBumpTextureEmptiesItsLayer) {
  video::SMaterial material;
  material.setTexture(0, &opaquePng);
  material.setTexture(1, &reflectionMap);
  applySurfaceTransparency(&material);
  applySurfaceBump(&material, nullptr);
  EXPECT_EQ(nullptr, material.getTexture(1));
  EXPECT_EQ(video::EMT_PARALLAX_MAP_SOLID, material.MaterialType);
}

// A made shader sets its GPU type, draws unlit, writes depth and does no blending. A shader that
// failed, with gpuMaterial -1, draws as its blending base, with depth writes off, additive
// blending and a packed parameter compared here as raw bits.
TEST(SurfaceShaderMaterial, TypeLightingAndAdditiveBlend) {
  ShaderRecord shader;
  std::memset(&shader, 0, sizeof shader);
  shader.gpuMaterial = 31;
  video::SMaterial plain;
  applyShaderMaterialType(&plain, &shader);
  EXPECT_EQ(31, (int)plain.MaterialType);
  EXPECT_FALSE(plain.Lighting);
  EXPECT_TRUE(plain.ZWriteEnable);
  EXPECT_EQ(video::EBO_NONE, plain.BlendOperation);

  shader.baseMaterial = video::EMT_ONETEXTURE_BLEND;
  shader.gpuMaterial = -1;
  video::SMaterial blended;
  applyShaderMaterialType(&blended, &shader);
  EXPECT_EQ(video::EMT_ONETEXTURE_BLEND, blended.MaterialType) << "a shader material not made draws as its base";
  EXPECT_FALSE(blended.ZWriteEnable);
  u32 bits;
  // The parameter's bits are copied out, because the packed value is not meaningful as a float.
  std::memcpy(&bits, &blended.MaterialTypeParam, sizeof bits);
  EXPECT_EQ(0x111u, bits);
  EXPECT_EQ(video::EBO_ADD, blended.BlendOperation);

  const struct {
    int base;
    bool blends;
  } bases[] = {{0, false}, {12, true}, {13, true}, {14, false}, {15, true}, {23, true}};
  for (const auto& b : bases) EXPECT_EQ(b.blends, shaderBaseBlends(b.base)) << b.base;
}

// A single material runs through every step, so each step starts from the state the last one left.
// Sizes from 1 up give points of that thickness and sizes between 0 and 1 give wireframe at
// thickness 1. Sizes of 0 or less give solid and keep the thickness, and outlines off keeps the
// whole mode.
TEST(SurfaceOutlines, LineSizeChoosesSolidWireframeOrPoints) {
  SurfaceRecord record = emptyRecord();
  struct Step {
    int outlines;
    float size;
    bool wireframe;
    bool points;
    float thickness;
  } steps[] = {
      {1, 0.5f, true, false, 1.0f},  // wireframe
      {1, 2.0f, false, true, 2.0f},  // points of size 2
      {0, 0.5f, false, true, 2.0f},  // outlines off: the last mode stays
      {1, 0.0f, false, false, 2.0f}, // solid
      {1, -3.0f, false, false, 2.0f},
      {1, 1.0f, false, true, 1.0f},
  };
  video::SMaterial material;
  for (const Step& s : steps) {
    record.slots[SURFACE_SLOT_RENDER_OUTLINES].value.i[0] = s.outlines;
    record.slots[SURFACE_SLOT_LINE_SIZE].value.f[0] = s.size;
    applySurfaceOutlines(&material, &record);
    EXPECT_EQ(s.wireframe, material.Wireframe) << s.outlines << " " << s.size;
    EXPECT_EQ(s.points, material.PointCloud) << s.outlines << " " << s.size;
    EXPECT_FLOAT_EQ(s.thickness, material.Thickness) << s.outlines << " " << s.size;
  }
}

// Parameters match variable names case-insensitively. Only the first variable of a name takes the
// value, and only in its first component. A name matching nothing is skipped, and an automatic
// variable keeps its id.
TEST(SurfaceShaderParameters, TimeAndFirstVariableOfEachName) {
  ShaderRecord shader;
  std::memset(&shader, 0, sizeof shader);
  const char* names[] = {"Strength", "strength", "Colour", "Clock"};
  for (int i = 0; i < 4; ++i) {
    std::strcpy(shader.variables[i].name, names[i]);
    for (int w = 0; w < 4; ++w) shader.variables[i].value[w] = 9.0f;
  }
  shader.variables[3].isAuto = 1;
  int32_t timeId = SHADER_AUTO_TIME;
  // The automatic id is stored as the raw bits of the variable's first component.
  std::memcpy(&shader.variables[3].value[0], &timeId, sizeof timeId);
  shader.varCount = 4;

  SurfaceRecord record = emptyRecord();
  record.paramCount = 4;
  record.params[0] = {"STRENGTH", 0.25f};
  record.params[1] = {"colour", 0.5f};
  record.params[2] = {"Missing", 7.0f};
  record.params[3] = {"clock", 3.0f};
  // The time 2500 becomes 2.5, a thousandth of it.
  applyShaderParameters(&shader, &record, 2500);

  EXPECT_FLOAT_EQ(2.5f, shader.time);
  EXPECT_FLOAT_EQ(0.25f, shader.variables[0].value[0]);
  EXPECT_FLOAT_EQ(9.0f, shader.variables[0].value[1]);
  EXPECT_FLOAT_EQ(9.0f, shader.variables[1].value[0]);  // only the first of two names
  EXPECT_FLOAT_EQ(0.5f, shader.variables[2].value[0]);
  EXPECT_EQ(SHADER_AUTO_TIME, shaderVariableAutoId(&shader.variables[3]));  // automatic value kept
}
