// Surface records become the materials of an object's node in a real window: textures,
// transparency, reflection, bump maps on tangent meshes, shader texture slots and cube maps,
// outline rendering, and the limits of the surface and material counts.
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "engine/cube_texture.h"
#include "engine/vertex_alpha_material.h"
#include "material/cube_map_loader.h"
#include "material/shader_file.h"
#include "material/surface_materials.h"
#include "material_window.h"
#include "platform/message_output.h"
#include "sample_meshes.h"
#include "support/test_paths.h"

using namespace irr;

namespace {

// A shader that shows its first texture layer.
const char* const kTextureShader = R"(
// [VOLQ_BEGIN]
// float4x4 WVP : WorldViewProjection;
// texture 0 : %s;
// [VOLQ_END]
float4x4 WVP;
sampler2D base;
struct VertexOut { float4 position : POSITION; float2 uv : TEXCOORD0; };
VertexOut vertexMain(float4 p : POSITION, float2 uv : TEXCOORD0) {
  VertexOut o;
  o.position = mul(WVP, p);
  o.uv = uv;
  return o;
}
float4 pixelMain(float2 uv : TEXCOORD0) : COLOR { return tex2D(base, uv); }
)";

// A shader that shows one face of its cube map in layer 1, added on its blend base.
const char* const kCubeShader = R"(
// [VOLQ_BEGIN]
// config baseMaterial onetexture_blend
// float4x4 WVP : WorldViewProjection;
// float4 Direction : 0,0,1,0 : pixel;
// texture 1 : %s : CUBE;
// [VOLQ_END]
float4x4 WVP;
float4 Direction;
sampler2D unused : register(s0);
samplerCUBE environment : register(s1);
float4 vertexMain(float4 p : POSITION) : POSITION { return mul(WVP, p); }
float4 pixelMain() : COLOR { return texCUBE(environment, Direction.xyz); }
)";

// Puts a texture name into a shader's texture line by replacing the first "%s". Each shader
// constant above has exactly one, so the name always lands on the "texture N :" line.
std::string withName(const char* shader, const std::string& name) {
  std::string text = shader;
  return text.replace(text.find("%s"), 2, name);
}

// Gives the tests of this file their own suite name over the MaterialWindow fixture, which
// supplies the window each of them draws in.
class SurfaceMaterialWindow : public MaterialWindow {};

}  // namespace

TEST_F(SurfaceMaterialWindow, AlphaPngOnLayerZeroDrawsSeeThrough) {
  // Each case gives the image file, the alpha written into every pixel, the material type the rule
  // should choose, and whether the colour should show at the centre of the frame.
  struct Case {
    const char* file;
    u32 alpha;
    video::E_MATERIAL_TYPE type;
    bool visible;
  } cases[] = {
      {"clear.png", 0, video::EMT_TRANSPARENT_ALPHA_CHANNEL, false},
      {"clear.tga", 0, video::EMT_SOLID, true},
  };
  // Each case gets a fresh cube and removes it at the end, so the frame shows only that case's
  // object.
  for (const Case& c : cases) {
    ObjectRecord* object = cubeObject();
    std::string image = writeImage(c.file, video::SColor(c.alpha, 0, 200, 0));
    // The texture goes on layer 0 of the node's material before setup, because the transparency
    // rule looks at that layer's name and texel format.
    object->node->getMaterial(0).setTexture(0, driver->getTexture(image.c_str()));
    // A blank record sets no slot, so the material type comes only from the texture and the
    // diffuse colour.
    SurfaceRecord record = blankSurface();
    ASSERT_EQ(0, surfaceSetup(object, 1, &record));
    // With alpha 0 everywhere, the PNG case must draw nothing at all, while the TGA case, loaded
    // from the same pixels, stays solid and shows green.
    EXPECT_EQ(c.type, object->node->getMaterial(0).MaterialType) << c.file;
    MaterialFrame frame = draw();
    // The last numbers are the colour tolerance and a label for the failure message.
    if (c.visible) expectColour(frame.centre(), 0, 200, 0, 1, c.file);
    else EXPECT_EQ(0, frame.covered()) << c.file;
    // Removing the node keeps the next case's coverage count free of this cube.
    object->node->remove();
  }
}

// The PNG rule reads the texture name as the mesh file writes it, whatever case the file on
// disk has, as on Windows where both names open the same file.
TEST_F(SurfaceMaterialWindow, AlphaPngRuleReadsTheNameTheMeshWrites) {
  // The rule reads the name as written: "leaf2.png" passes though the disk holds "Leaf2.PNG",
  // while a written "LEAF3.PNG" fails though the file on disk ends in lowercase ".png".
  const struct {
    const char* onDisk;
    const char* written;
    bool seeThrough;
  } cases[] = {
      {"leaf1.png", "leaf1.png", true},
      {"Leaf2.PNG", "leaf2.png", true},
      {"leaf3.png", "LEAF3.PNG", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Every pixel has alpha 0, so a see-through case covers no pixel at all.
    writeImage(c.onDisk, video::SColor(0, 0, 200, 0));
    // The last field of the mesh material is the texture name that the generated mesh file writes.
    volq_tools::MeshMaterial material = {{1, 1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, c.written};
    // Each case loads a mesh file of its own name, because the scene manager caches meshes by file
    // name and would otherwise hand back the first case's mesh.
    std::string meshFile = "leaf" + std::to_string(++n) + ".x";
    writeTextFile(scratch(meshFile), volq_tools::meshToXText(volq_tools::cubeMesh(40, material)));
    scene::IAnimatedMesh* mesh = sceneManager->getMesh(scratch(meshFile).c_str());
    ASSERT_TRUE(mesh) << c.written;
    // The cube object is only a holder here: its node is removed and replaced by a node of the
    // loaded mesh, turned 20 and 30 degrees so more than one face shows.
    ObjectRecord* object = cubeObject();
    object->node->remove();
    object->node = sceneManager->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(20, 30, 0));
    // Without lighting, the texel colour reaches the frame unchanged, which is what expectColour
    // compares.
    object->node->setMaterialFlag(video::EMF_LIGHTING, false);
    // The object's mesh is kept in step with its new node, so surfaceSetup works on the mesh that
    // is drawn.
    object->mesh = mesh;
    // The texture loads in every case, even when the written case differs from the disk's, so only
    // the rule itself tells the cases apart.
    ASSERT_TRUE(object->node->getMaterial(0).getTexture(0)) << c.written;
    SurfaceRecord record = blankSurface();
    ASSERT_EQ(0, surfaceSetup(object, 1, &record));
    MaterialFrame frame = draw();
    if (c.seeThrough) EXPECT_EQ(0, frame.covered()) << c.written << " found as " << c.onDisk;
    else expectColour(frame.centre(), 0, 200, 0, 1, c.written);
    object->node->remove();
  }
}

// "Stone.PNG" is on disk and "stone.png" is asked for. The texture is named with the written path,
// a second load returns the same pointer, and the driver's cache finds it under the written name.
TEST_F(SurfaceMaterialWindow, SurfaceImagesFoundInAnotherCaseAreCachedUnderTheWrittenName) {
  writeImage("Stone.PNG", video::SColor(255, 1, 2, 3));
  video::ITexture* first = loadSurfaceTexture("stone.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(scratch("stone.png"), first->getName().getPath().c_str());
  EXPECT_EQ(first, loadSurfaceTexture("stone.png"));
  EXPECT_EQ(first, driver->findTexture(scratch("stone.png").c_str()));
}

// A diffuse alpha of 100 with no texture gives the vertex-alpha type. The diffuse alpha is then
// reset to 255, normals are normalized, and layer 3 gets the same -8 bias as the other layers of a
// non-terrain surface.
TEST_F(SurfaceMaterialWindow, SeeThroughDiffuseBecomesVertexAlpha) {
  ObjectRecord* object = cubeObject();
  object->node->getMaterial(0).DiffuseColor.setAlpha(100);
  SurfaceRecord record = blankSurface();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  const video::SMaterial& material = object->node->getMaterial(0);
  EXPECT_EQ(vertexAlphaMaterialType(), material.MaterialType);
  EXPECT_EQ(255u, material.DiffuseColor.getAlpha());
  EXPECT_TRUE(material.NormalizeNormals);
  EXPECT_EQ(-8, material.TextureLayer[3].LODBias);
}

// Slot 4 names the reflection image. The base texture stays in layer 0 and the reflection goes
// into layer 1 under the two-layer reflection type.
TEST_F(SurfaceMaterialWindow, ReflectionImageGoesAboveTheTexture) {
  ObjectRecord* object = cubeObject();
  std::string base = writeImage("base.png", video::SColor(255, 200, 0, 0));
  object->node->getMaterial(0).setTexture(0, driver->getTexture(base.c_str()));
  std::string sky = writeImage("sky.jpg", video::SColor(255, 0, 0, 200));
  SurfaceRecord record = blankSurface();
  record.slots[4].texImage = sky.c_str();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  const video::SMaterial& material = object->node->getMaterial(0);
  EXPECT_EQ(video::EMT_REFLECTION_2_LAYER, material.MaterialType);
  ASSERT_TRUE(material.getTexture(1));
  EXPECT_NE(std::string::npos, std::string(material.getTexture(1)->getName().getPath().c_str()).find("sky.jpg"));
  // More than 1000 covered pixels shows the reflective cube still draws.
  EXPECT_GT(draw().covered(), 1000);
}

// A bump image replaces the object's node with one drawing a tangent copy of its mesh. The old
// node is grabbed so its pointer stays valid after setup removes it, letting the test check that
// it has left the scene.
TEST_F(SurfaceMaterialWindow, BumpImageGivesATangentMeshAndParallaxMaterial) {
  ObjectRecord* object = cubeObject();
  scene::ISceneNode* oldNode = object->node;
  oldNode->grab();
  // The tangent mesh's node takes the materials of the mesh, as a mesh file gives them.
  std::string base = writeImage("base.jpg", video::SColor(255, 180, 180, 180));
  // The texture and alpha go on the mesh buffer's material rather than the node's, since the new
  // node is built from the mesh.
  object->mesh->getMeshBuffer(0)->getMaterial().setTexture(0, driver->getTexture(base.c_str()));
  // A diffuse alpha of 50 picks the vertex-alpha variant of the parallax material, after which the
  // alpha is reset to 255.
  object->mesh->getMeshBuffer(0)->getMaterial().DiffuseColor.setAlpha(50);
  // The grey ramp brightens along x by 16 per column, from 0 at x = 0 to 240 at x = 15, and is
  // flat along y.
  video::IImage* ramp = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(16, 16));
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) ramp->setPixel(x, y, video::SColor(255, x * 16, x * 16, x * 16));
  std::string bumpPath = scratch("bumps.png");
  ASSERT_TRUE(driver->writeImageToFile(ramp, bumpPath.c_str()));
  ramp->drop();

  SurfaceRecord record = blankSurface();
  // Slot 8 carries the bump amplitude as a float, 2.0 here, and its image name.
  record.slots[8].kind = 1;
  record.slots[8].value.f[0] = 2.0f;
  record.slots[8].texImage = bumpPath.c_str();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));

  // Setup must have made a new node. The old one is dropped here after its parent is checked,
  // which releases the grab above.
  ASSERT_NE(oldNode, object->node);
  EXPECT_FALSE(oldNode->getParent());  // gone from the scene
  oldNode->drop();
  // The object's mesh is now the tangent mesh, and it is the one the new node draws.
  EXPECT_EQ(object->mesh, static_cast<scene::IMeshSceneNode*>(object->node)->getMesh());
  EXPECT_EQ(video::EVT_TANGENTS, object->mesh->getMeshBuffer(0)->getVertexType());
  const video::SMaterial& material = object->node->getMaterial(0);
  EXPECT_EQ(parallaxMapVertexAlphaMaterialType(), material.MaterialType);
  EXPECT_EQ(255u, material.DiffuseColor.getAlpha());
  // Every bump setup leaves a parallax parameter of 0.035, whatever amplitude the slot gives.
  EXPECT_FLOAT_EQ(0.035f, material.MaterialTypeParam);
  video::ITexture* normalMap = material.getTexture(1);
  ASSERT_TRUE(normalMap);
  // The ramp rises along x: its normal map leans towards -x, so red is below the middle.
  const video::SColor* texels = static_cast<const video::SColor*>(normalMap->lock(video::ETLM_READ_ONLY));
  ASSERT_TRUE(texels);
  EXPECT_LT(texels[8 * 16 + 8].getRed(), 120u);
  // Unlocking comes before draw(), so the texture is not held locked while it is rendered.
  normalMap->unlock();
  EXPECT_GT(draw().covered(), 1000);
}

// The texels of a 16 x 16 texture.
std::vector<uint32_t> texels(video::ITexture* texture) {
  std::vector<uint32_t> out;
  // A failed lock gives an empty vector, which then fails any comparison with the 256 texels
  // expected.
  const video::SColor* data = static_cast<const video::SColor*>(texture->lock(video::ETLM_READ_ONLY));
  if (!data) return out;
  // The texels are read as 256 packed A8R8G8B8 values in row order, with a pitch of 16 × 4 bytes.
  for (int i = 0; i < 16 * 16; ++i) out.push_back(data[i].color);
  texture->unlock();
  return out;
}

// Two surfaces name the same bump image, and both must end up with a single normal map.
TEST_F(SurfaceMaterialWindow, BumpImageSharedByTwoSurfacesIsConvertedOnce) {
  video::IImage* bumps = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(16, 16));
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) bumps->setPixel(x, y, video::SColor(255, x * 16, (x * y) % 256, y * 16));
  ASSERT_TRUE(driver->writeImageToFile(bumps, scratch("shared.png").c_str()));
  // The same pixels are saved under a second name so the reference conversion works on a texture
  // of its own and leaves the shared one untouched.
  ASSERT_TRUE(driver->writeImageToFile(bumps, scratch("reference.png").c_str()));
  bumps->drop();

  // The count is taken after the images are written but before any setup, so the difference counts
  // only textures that the two setups add.
  const u32 texturesBefore = driver->getTextureCount();
  video::ITexture* normalMaps[2];
  for (video::ITexture*& normalMap : normalMaps) {
    ObjectRecord* object = cubeObject();
    SurfaceRecord record = blankSurface();
    record.slots[8].kind = 1;
    record.slots[8].value.f[0] = 2.0f;
    // Both records name the image by its bare file name.
    record.slots[8].texImage = "shared.png";
    ASSERT_EQ(0, surfaceSetup(object, 1, &record));
    normalMap = object->node->getMaterial(0).getTexture(0);  // the cube has no texture of its own
    ASSERT_TRUE(normalMap);
  }
  // Both setups together add exactly one texture, and both materials point at it.
  EXPECT_EQ(driver->getTextureCount(), texturesBefore + 1) << "one normal map for both surfaces";

  // The engine's own conversion, once, of the same image at amplitude 2 x 3.
  video::ITexture* reference = driver->getTexture(scratch("reference.png").c_str());
  ASSERT_TRUE(reference);
  // Slot 8's amplitude of 2 is scaled by 3, so the reference is converted at 6 in place.
  driver->makeNormalMapTexture(reference, 6.0f);
  const std::vector<uint32_t> once = texels(reference);
  ASSERT_EQ(once.size(), 256u);
  // Both surfaces' maps match a single conversion, so neither map has been converted twice.
  EXPECT_EQ(texels(normalMaps[0]), once);
  EXPECT_EQ(texels(normalMaps[1]), once);

  // The image itself, used as a colour texture elsewhere, is not converted.
  const std::vector<uint32_t> image = texels(loadSurfaceTexture("shared.png"));
  ASSERT_EQ(image.size(), 256u);
  // Texel x = 3, y = 5 is entry 5 × 16 + 3 = 83, and the pattern gives it red 3 × 16 = 48, green
  // 15 and blue 5 × 16 = 80.
  EXPECT_EQ(image[5 * 16 + 3], video::SColor(255, 48, 15, 80).color);
}

// A shader's "config tangents" line gives a static object a mesh with tangents, which the
// shader still draws; without it the object keeps its node and mesh.
TEST_F(SurfaceMaterialWindow, ConfigTangentsGivesATangentMesh) {
  writeImage("leaves.png", video::SColor(255, 30, 160, 60));
  const struct {
    const char* file;
    const char* configLine;
    video::E_VERTEX_TYPE vertexType;
  } cases[] = {{"tangents.hlsl", "// config tangents;\n", video::EVT_TANGENTS},
               {"plain.hlsl", "", video::EVT_STANDARD}};
  for (const auto& c : cases) {
    std::string text = withName(kTextureShader, "leaves.png");
    // A replace of length 0 inserts the config line just before the block's closing marker.
    text.replace(text.find("// [VOLQ_END]"), 0, c.configLine);
    std::string shader = writeTextFile(scratch(c.file), text);
    ObjectRecord* object = cubeObject();
    // The loaded node and vertex count are kept so the test can tell a replaced node from the
    // original and check that conversion keeps every vertex.
    scene::ISceneNode* loadedNode = object->node;
    const u32 vertices = object->mesh->getMeshBuffer(0)->getVertexCount();
    SurfaceRecord record = blankSurface();
    record.hasShader = 1;
    record.shaderFile = shader.c_str();
    ASSERT_EQ(0, surfaceSetup(object, 1, &record));
    // The node changes only in the tangents case, and in both cases the object's mesh is the one
    // its node draws.
    EXPECT_EQ(c.vertexType == video::EVT_TANGENTS, object->node != loadedNode) << c.file;
    ASSERT_EQ(1u, object->mesh->getMeshBufferCount()) << c.file;
    EXPECT_EQ(c.vertexType, object->mesh->getMeshBuffer(0)->getVertexType()) << c.file;
    EXPECT_EQ(vertices, object->mesh->getMeshBuffer(0)->getVertexCount()) << c.file;
    EXPECT_EQ(object->mesh, static_cast<scene::IMeshSceneNode*>(object->node)->getMesh()) << c.file;
    // Both variants draw the shader's texture colour, so the tangent mesh keeps its texture
    // coordinates.
    expectColour(draw().centre(), 30, 160, 60, 1, c.file);
    object->node->remove();
  }
}

// A shader that does not compile: the surface still draws, with the shader's texture on its
// base material, beside a surface of another texture drawn before it.
TEST_F(SurfaceMaterialWindow, SurfaceWhoseShaderFailedDrawsItsTextureOnTheBaseMaterial) {
  // The red cube sits 22 units to the left at 0.4 scale, and is set up and drawn before the
  // failing surface.
  ObjectRecord* other = cubeObject();
  other->node->getMaterial(0).setTexture(0, driver->getTexture(writeImage("red.png", video::SColor(255, 200, 0, 0)).c_str()));
  other->node->setPosition(core::vector3df(-22, 0, 0));
  other->node->setScale(core::vector3df(0.4f, 0.4f, 0.4f));
  SurfaceRecord plain = blankSurface();
  ASSERT_EQ(0, surfaceSetup(other, 1, &plain));

  writeImage("green.png", video::SColor(255, 0, 200, 0));
  std::string broken = withName(kTextureShader, "green.png");
  // Inserting invalid text just before the return statement breaks compilation while leaving the
  // annotation block readable.
  broken.replace(broken.find("return tex2D"), 0, "this does not compile; ");
  std::string shader = writeTextFile(scratch("broken.hlsl"), broken);
  ObjectRecord* object = cubeObject();
  object->node->setPosition(core::vector3df(22, 0, 0));
  object->node->setScale(core::vector3df(0.4f, 0.4f, 0.4f));
  SurfaceRecord record = blankSurface();
  record.hasShader = 1;
  record.shaderFile = shader.c_str();
  // The box count is taken just before setup so exactly one new message box can be checked.
  const int boxes = messageBoxCount();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  EXPECT_EQ(boxes + 1, messageBoxCount());
  EXPECT_EQ("shaderSetupGpuMaterial(" + shader + ") of surface 0 failed\n", std::string(lastMessageBoxText()));
  ASSERT_TRUE(object->surfaces[0].shader);
  // A gpuMaterial of -1 marks the shader whose GPU material could not be made, while the shader
  // record itself stays attached to the surface.
  EXPECT_EQ(-1, object->surfaces[0].shader->gpuMaterial);
  // With no baseMaterial line, the surface falls back to the solid type with lighting off, as a
  // shader material would have.
  EXPECT_EQ(video::EMT_SOLID, object->node->getMaterial(0).MaterialType);
  EXPECT_FALSE(object->node->getMaterial(0).Lighting);
  // Three frames check that the fallback keeps its texture after the first draw, and that the red
  // cube drawn before it keeps its own.
  for (int frame = 0; frame < 3; ++frame) {
    MaterialFrame drawn = draw();
    // The centres at x = 64 -+ 22 / (70 tan 36 deg) x 64, the camera seeing 72 degrees.
    expectColour(drawn.at(64 - 28, 64), 200, 0, 0, 1, "the other surface");
    expectColour(drawn.at(64 + 28, 64), 0, 200, 0, 1, "the surface whose shader failed");
  }
}

// A texture line may name a file, or a surface channel in any case. "color" takes slot 0's image
// and "SPECULARITY" takes slot 3's, so each case shows a different red: 255, 128 or 64.
TEST_F(SurfaceMaterialWindow, ShaderSlotsTakeFilesAndChannelImages) {
  struct Case {
    const char* slotName;  // the texture line's name; "%s" is the file written
    int red;
  } cases[] = {{"%s", 255}, {"color", 128}, {"SPECULARITY", 64}};
  writeImage("file.png", video::SColor(255, 255, 0, 0));
  const std::string file = "file.png";
  std::string colour = writeImage("colour.png", video::SColor(255, 128, 0, 0));
  std::string specular = writeImage("specular.png", video::SColor(255, 64, 0, 0));
  for (const Case& c : cases) {
    ObjectRecord* object = cubeObject();
    // The "%s" case uses file.png, whose name matches no channel, so the shader loads it as a
    // file.
    std::string slotName = std::string(c.slotName) == "%s" ? file : c.slotName;
    // Each case writes a shader file of its own name, so no case picks up another's shader.
    std::string shader = writeTextFile(scratch(std::string("show_") + (c.slotName[0] == '%' ? "file" : c.slotName) + ".hlsl"),
                                       withName(kTextureShader, slotName));
    SurfaceRecord record = blankSurface();
    record.hasShader = 1;
    record.shaderFile = shader.c_str();
    // The record fills both channel slots in every case. Only the shader's texture line chooses
    // which image shows.
    record.slots[0].texImage = colour.c_str();
    record.slots[3].texImage = specular.c_str();
    ASSERT_EQ(0, surfaceSetup(object, 1, &record));
    // Shader materials draw unlit, so the red value reaches the frame as written.
    EXPECT_FALSE(object->node->getMaterial(0).Lighting);
    expectColour(draw().centre(), c.red, 0, 0, 1, slotName.c_str());
    object->node->remove();
  }
}

// The first shader names the channel "Bump", which a blank record leaves without an image. It is
// reported with a null file name and the reference it came from, and layer 0 keeps the mesh's
// texture.
TEST_F(SurfaceMaterialWindow, ShaderTexturesThatDoNotLoadAreReported) {
  ObjectRecord* object = cubeObject();
  std::string kept = writeImage("kept.png", video::SColor(255, 0, 90, 0));
  object->node->getMaterial(0).setTexture(0, driver->getTexture(kept.c_str()));
  std::string shader = writeTextFile(scratch("bump.hlsl"), withName(kTextureShader, "Bump"));
  SurfaceRecord record = blankSurface();
  record.hasShader = 1;
  record.shaderFile = shader.c_str();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  // The "(null)" in the message is the channel's empty image name.
  EXPECT_EQ("Shader '" + shader + "': can't load texture '(null)' (ref='Bump')", std::string(lastMessageBoxText()));
  // The layer keeps the mesh's texture.
  expectColour(draw().centre(), 0, 90, 0, 1, "kept texture");

  ObjectRecord* second = cubeObject();
  std::string missing = writeTextFile(scratch("missing.hlsl"), withName(kTextureShader, "nowhere.png"));
  // The same record is reused with only its shader file changed.
  record.shaderFile = missing.c_str();
  ASSERT_EQ(0, surfaceSetup(second, 1, &record));
  // A plain file that is missing is reported without a "ref" part.
  EXPECT_EQ("Shader '" + missing + "': can't load texture 'nowhere.png'", std::string(lastMessageBoxText()));
}

// Layer 0 names the empty "Color" channel, while slots 5 and 6 name files. fifth.png is loaded
// into the driver and absent.png is reported, yet no layer of the material holds any texture.
TEST_F(SurfaceMaterialWindow, SlotsFromFourOnLoadButShowNowhere) {
  ObjectRecord* object = cubeObject();
  std::string image = writeImage("fifth.png", video::SColor(255, 10, 20, 30));
  std::string text = withName(kTextureShader, "Color");
  text.replace(text.find("// [VOLQ_END]"), 0, "// texture 5 : fifth.png\n// texture 6 : absent.png\n");
  std::string shader = writeTextFile(scratch("five.hlsl"), text);
  SurfaceRecord record = blankSurface();
  record.hasShader = 1;
  record.shaderFile = shader.c_str();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  EXPECT_TRUE(driver->findTexture(image.c_str()));
  EXPECT_EQ("Shader '" + shader + "': can't load texture 'absent.png'", std::string(lastMessageBoxText()));
  const video::SMaterial& material = object->node->getMaterial(0);
  // Every layer up to the engine's maximum is checked, so a texture placed in any layer would fail
  // the test.
  for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer) EXPECT_FALSE(material.getTexture(layer)) << layer;
}

// Six faces, each a different colour, are written as sky00.png to sky05.png. The shader names
// "sky.png" in slot 1 as a cube texture on a onetexture_blend base.
TEST_F(SurfaceMaterialWindow, CubeSlotShowsItsFacesAddedOverTheFrame) {
  const video::SColor faces[6] = {{255, 100, 0, 0}, {255, 0, 100, 0}, {255, 0, 0, 100},
                                  {255, 100, 100, 0}, {255, 0, 100, 100}, {255, 100, 0, 100}};
  // The faces follow the naming tested in CubeMapFaceNames: two digits before the last dot.
  for (int i = 0; i < 6; ++i) writeImage("sky0" + std::to_string(i) + ".png", faces[i]);
  ObjectRecord* object = cubeObject();
  std::string shader = writeTextFile(scratch("sky.hlsl"), withName(kCubeShader, "sky.png"));
  SurfaceRecord record = blankSurface();
  record.hasShader = 1;
  record.shaderFile = shader.c_str();
  int boxes = messageBoxCount();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  // The box count is unchanged, so every face loaded without a report.
  EXPECT_EQ(boxes, messageBoxCount());
  const video::SMaterial& material = object->node->getMaterial(0);
  ASSERT_TRUE(material.getTexture(1));
  EXPECT_EQ(TEXTURE_TYPE_CUBE, getTextureType(material.getTexture(1)));
  // A blending base turns off depth writes.
  EXPECT_FALSE(material.ZWriteEnable);
  // Face 4 (+Z) added to the background (255, 0, 255).
  expectColour(draw().centre(), 255, 100, 255, 2, "+Z face over the background");
}

// Six faces make a cube map. Each load builds a new cube texture rather than reusing one, so two
// loads of the same name count twice.
TEST_F(SurfaceMaterialWindow, CubeMapsNeedAllSixFaces) {
  for (int i = 0; i < 6; ++i) writeImage("env0" + std::to_string(i) + ".jpg", video::SColor(255, 9, 9, 9));
  u32 before = cubeTextureCount();
  video::ITexture* first = loadCubeMap(scratch("env.jpg").c_str());
  video::ITexture* second = loadCubeMap(scratch("env.jpg").c_str());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);  // every call makes its own
  EXPECT_EQ(before + 2, cubeTextureCount());

  // Only faces 00 to 04 exist. The load fails naming the first missing face, half05.jpg, and keeps
  // no partial cube texture.
  for (int i = 0; i < 5; ++i) writeImage("half0" + std::to_string(i) + ".jpg", video::SColor(255, 9, 9, 9));
  EXPECT_FALSE(loadCubeMap(scratch("half.jpg").c_str()));
  EXPECT_EQ("CubeMap: Fail to load '" + scratch("half05.jpg") + "'\n", std::string(lastMessageBoxText()));
  EXPECT_EQ(before + 2, cubeTextureCount());

  // A 304-character name fails too, and adds no cube texture.
  EXPECT_FALSE(loadCubeMap(std::string(300, 'a').append(".jpg").c_str()));
  EXPECT_EQ(before + 2, cubeTextureCount());
}

// A folder named like an image opens as a file of 2^63 bytes, which the engine's image loaders
// try to read whole: every image a surface or shader names is refused as a missing one.
TEST_F(SurfaceMaterialWindow, FoldersNamedLikeImagesAreNotRead) {
  // These folders carry the names that the reflection slot, the bump slot, the shader's texture
  // line and face 0 of "sky.jpg" will ask for.
  for (const char* folder : {"shine.jpg", "bumps.jpg", "slot.png", "sky00.jpg"})
    ASSERT_TRUE(std::filesystem::create_directory(scratch(folder)));
  ObjectRecord* object = cubeObject();
  SurfaceRecord record = blankSurface();
  record.slots[4].texImage = "shine.jpg";
  record.slots[8].texImage = "bumps.jpg";
  // Setup still succeeds with both slot images refused, and both layers stay empty.
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  EXPECT_FALSE(object->node->getMaterial(0).getTexture(0));
  EXPECT_FALSE(object->node->getMaterial(0).getTexture(1));

  ObjectRecord* shaded = cubeObject();
  std::string shader = writeTextFile(scratch("slot.hlsl"), withName(kTextureShader, "slot.png"));
  SurfaceRecord withShader = blankSurface();
  withShader.hasShader = 1;
  withShader.shaderFile = shader.c_str();
  ASSERT_EQ(0, surfaceSetup(shaded, 1, &withShader));
  EXPECT_EQ("Shader '" + shader + "': can't load texture 'slot.png'", std::string(lastMessageBoxText()));

  // Face 0 of "sky.jpg" is sky00.jpg, which is one of the folders, so the cube map fails at its
  // first face.
  EXPECT_FALSE(loadCubeMap("sky.jpg"));
  EXPECT_EQ(std::string("CubeMap: Fail to load 'sky00.jpg'\n"), lastMessageBoxText());
  // The objects still draw after every refusal.
  EXPECT_GT(draw().covered(), 0);
}

TEST_F(SurfaceMaterialWindow, FolderNamedLikeAnImageIsNoImage) {
  // The engine would read a folder as a file of 2^63 bytes and give up the process.
  for (int i = 0; i < 5; ++i) writeImage("dir0" + std::to_string(i) + ".jpg", video::SColor(255, 9, 9, 9));
  // Faces 00 to 04 are files and face 05 is a folder, so the cube load reaches the folder only
  // after five good faces.
  ASSERT_EQ(mkdir(scratch("dir05.jpg").c_str(), 0700), 0);
  const u32 before = cubeTextureCount();
  EXPECT_FALSE(loadCubeMap(scratch("dir.jpg").c_str()));
  EXPECT_EQ("CubeMap: Fail to load '" + scratch("dir05.jpg") + "'\n", std::string(lastMessageBoxText()));
  // The five faces already read leave no cube texture behind.
  EXPECT_EQ(before, cubeTextureCount());
  EXPECT_EQ(loadSurfaceTexture(scratch("dir05.jpg").c_str()), nullptr);
  // /dev/zero, which never ends, is refused as well.
  EXPECT_EQ(loadSurfaceTexture("/dev/zero"), nullptr);
}

// The face number goes in as two digits before the last dot of the whole string, even when that
// dot is in a folder name, as in "maps.v2/sky". It is appended when there is no dot.
TEST(CubeMapFaceNames, NumberedBeforeTheLastDot) {
  struct Case {
    const char* name;
    int face;
    const char* expected;
  } cases[] = {{"sky.jpg", 0, "sky00.jpg"},
               {"maps.v2/sky.jpg", 5, "maps.v2/sky05.jpg"},
               {"maps.v2/sky", 3, "maps03.v2/sky"},
               {"noextension", 1, "noextension01"},
               {"trailing.", 2, "trailing02."}};
  for (const Case& c : cases) {
    char out[256];
    ASSERT_TRUE(cubeMapFaceName(c.name, c.face, out, sizeof out)) << c.name;
    EXPECT_STREQ(c.expected, out) << c.name;
  }
  // "longname00.jpg" needs 15 bytes with its terminator, so an 8-byte buffer makes the call return
  // false.
  char small[8];
  EXPECT_FALSE(cubeMapFaceName("longname.jpg", 0, small, sizeof small));
}

// Slot 34 switches outlines on and slot 27 gives the line size. A size of 0.5 draws wireframe and
// 4 draws points. Coverage falls from solid to wireframe to points.
TEST_F(SurfaceMaterialWindow, OutlinesDrawWireframeOrPoints) {
  ObjectRecord* object = cubeObject();
  SurfaceRecord record = blankSurface();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  const int solid = draw().covered();
  record.slots[34].kind = 2;
  record.slots[34].value.i[0] = 1;
  record.slots[27].kind = 1;
  record.slots[27].value.f[0] = 0.5f;
  // surfaceUpdate applies the changed slots to the object's existing material, and the test passes
  // 0 as its last argument.
  surfaceUpdate(object, 1, &record, 0);
  const int wireframe = draw().covered();
  EXPECT_GT(wireframe, 50);
  EXPECT_LT(wireframe, solid / 2);
  record.slots[27].value.f[0] = 4.0f;
  surfaceUpdate(object, 1, &record, 0);
  EXPECT_TRUE(object->node->getMaterial(0).PointCloud);
  EXPECT_FLOAT_EQ(4.0f, object->node->getMaterial(0).Thickness);
  const int points = draw().covered();
  EXPECT_GT(points, 8);
  EXPECT_LT(points, wireframe);
  // Turning outlines off, even with the size at 0, keeps the last mode, so the frame still shows
  // exactly the point coverage.
  record.slots[34].value.i[0] = 0;
  record.slots[27].value.f[0] = 0.0f;
  surfaceUpdate(object, 1, &record, 0);
  EXPECT_EQ(points, draw().covered());
}

// The cube mesh has one material. Three surfaces still build three shaders, and the one material
// takes surface 0's GPU material.
TEST_F(SurfaceMaterialWindow, SurfaceAndMaterialCountsLimitEachOther) {
  // One material, three surfaces: all three shaders are made, one material is set.
  ObjectRecord* object = cubeObject();
  std::string shader = writeTextFile(scratch("show.hlsl"), withName(kTextureShader, "Color"));
  // The array holds NOF_SURFACE_MAX + 1 records, 66, which is one more than the 65 the messages
  // report as the limit.
  SurfaceRecord records[NOF_SURFACE_MAX + 1];
  for (SurfaceRecord& record : records) {
    record = blankSurface();
    record.hasShader = 1;
    record.shaderFile = shader.c_str();
  }
  ASSERT_EQ(0, surfaceSetup(object, 3, records));
  EXPECT_EQ(3, object->numSurfaces);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(object->surfaces[i].shader) << i;
    EXPECT_GE(object->surfaces[i].shader->gpuMaterial, 0) << i;
  }
  EXPECT_EQ(object->surfaces[0].shader->gpuMaterial, (int)object->node->getMaterial(0).MaterialType);

  // More surfaces than there is room for: reported, and the first 65 are set up.
  ObjectRecord* many = cubeObject();
  // Shaders are turned off for the overflow case, so only the surface count is under test.
  for (SurfaceRecord& record : records) record.hasShader = 0;
  // The overflow is reported twice: on standard output, captured here, and in a message box.
  testing::internal::CaptureStdout();
  ASSERT_EQ(0, surfaceSetup(many, NOF_SURFACE_MAX + 1, records));
  std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, trace.find("surfaceSetup(): numSurfaces=66 > MAX_SURFACES=65"));
  EXPECT_EQ(std::string("surfaceSetup(): numSurfaces=66 > MAX_SURFACES=65"), lastMessageBoxText());
  // The object keeps the first 65 surfaces and drops the rest.
  EXPECT_EQ(NOF_SURFACE_MAX, many->numSurfaces);
  // An update given 66 records also returns 0.
  EXPECT_EQ(0, surfaceUpdate(many, NOF_SURFACE_MAX + 1, records, 10));
}

TEST_F(SurfaceMaterialWindow, TerrainsGetBiasesAndFogOnly) {
  scene::ITerrainSceneNode* terrainNode = sceneManager->addTerrainSceneNode(
      writeImage("height.bmp", video::SColor(255, 0, 0, 0), 17, 17).c_str());
  ASSERT_TRUE(terrainNode);
  // A zeroed object marked static and terrain carries only the terrain node and no mesh node.
  ObjectRecord terrain = {};
  terrain.isStatic = 1;
  terrain.isTerrain = 1;
  terrain.terrain = terrainNode;
  SurfaceRecord record = blankSurface();
  // The bump image is ignored for terrains, so no tangent mesh or parallax type appears.
  record.slots[8].texImage = "bump.png";  // no bump rule and no tangent mesh for a terrain
  // A diffuse alpha of 10 stays as it is, because terrains skip the vertex-alpha rule.
  terrainNode->getMaterial(0).DiffuseColor.setAlpha(10);
  ASSERT_EQ(0, surfaceSetup(&terrain, 1, &record));
  const video::SMaterial& material = terrainNode->getMaterial(0);
  EXPECT_TRUE(material.FogEnable);
  // Terrains use biases of -16 and -4 in the first two layers, where other surfaces get -8 in all
  // four.
  const s8 biases[4] = {-16, -4, -8, -8};
  for (int layer = 0; layer < 4; ++layer) EXPECT_EQ(biases[layer], material.TextureLayer[layer].LODBias);
  EXPECT_EQ(video::EMT_SOLID, material.MaterialType);
  EXPECT_EQ(10u, material.DiffuseColor.getAlpha());
  // The terrain node is not replaced.
  EXPECT_EQ(terrainNode, terrain.terrain);
}

// Against the background (255, 0, 255), a green of 0.4 gives 102. The additive bases add it and
// keep the background's red and blue. Alpha channel at 0.5 gives 0.5 × 255 ≈ 128 for red and blue
// and 0.5 × 102 = 51 for green. Solid replaces the background.
TEST_F(SurfaceMaterialWindow, ShadersOnBlendingBasesBlendWithTheFrame) {
  // Background (255, 0, 255); the shader writes `Out`.
  struct Case {
    const char* base;
    const char* out;
    int red, green, blue;
  } cases[] = {
      {"transparent_vertex_alpha", "0,0.4,0,0", 255, 102, 255},
      {"transparent_add_color", "0,0.4,0,1", 255, 102, 255},
      {"transparent_alpha_channel", "0,0.4,0,0.5", 128, 51, 128},
      {"onetexture_blend", "0,0.4,0,1", 255, 102, 255},
      {"solid", "0,0.4,0,0", 0, 102, 0},
  };
  for (const Case& c : cases) {
    ObjectRecord* object = cubeObject();
    // Each shader only returns its constant `Out`, with no texture, so the drawn colour depends
    // only on the base material's blending.
    std::string shader = writeTextFile(scratch(std::string(c.base) + ".hlsl"),
                                       std::string("// [VOLQ_BEGIN]\n// config baseMaterial ") + c.base +
                                           "\n// float4x4 WVP : WorldViewProjection\n// float4 Out : " + c.out +
                                           " : pixel\n// [VOLQ_END]\nfloat4x4 WVP;\nfloat4 Out;\n"
                                           "float4 vertexMain(float4 p : POSITION) : POSITION { return mul(WVP, p); }\n"
                                           "float4 pixelMain() : COLOR { return Out; }\n");
    SurfaceRecord record = blankSurface();
    record.hasShader = 1;
    record.shaderFile = shader.c_str();
    ASSERT_EQ(0, surfaceSetup(object, 1, &record));
    // Two frames check that the blend holds after the first draw.
    for (int frame = 0; frame < 2; ++frame) expectColour(draw().centre(), c.red, c.green, c.blue, 2, c.base);
    object->node->remove();
  }
}
