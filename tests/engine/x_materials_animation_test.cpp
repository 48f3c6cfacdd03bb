// Materials and animation of the .x loader: texture layers, named materials referred to by
// material lists, the texture search for names made on Windows, and animation keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/test_paths.h"
#include "x_test_support.h"

using namespace irr;

namespace {

const char* kTriangle = "3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;";
const char* kColours = "1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;";

std::string triangleWithMaterial(const std::string& materialBody) {
  return "Mesh { " + std::string(kTriangle) + " MeshMaterialList { 1; 1; 0;; Material { " +
         kColours + " " + materialBody + " } } }";
}

// A directory holding `names` as copies of a real PNG; returns the directory.
std::string textureDirectory(const std::string& test, std::initializer_list<const char*> names) {
  const std::string dir = scratchDirectory(test);
  for (const char* name : names) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
    std::filesystem::copy_file("/usr/share/assimp/models/X/test.png", dir + "/" + name);
  }
  return dir;
}

std::string textureName(const video::SMaterial& material, u32 layer) {
  video::ITexture* texture = material.getTexture(layer);
  return texture ? std::filesystem::path(texture->getName().getPath().c_str()).filename().string() : "";
}

// The key of `keys` at `frame`, or null.
template <typename Key>
const Key* keyAt(const core::array<Key>& keys, f32 frame) {
  for (u32 i = 0; i < keys.size(); ++i)
    if (keys[i].frame == frame) return &keys[i];
  return nullptr;
}

}  // namespace

TEST(XMaterials, TextureLayersFollowTheirOrder) {
  const std::string dir = textureDirectory("x_layers", {"a.png", "b.png", "c.png", "n.png"});
  const struct {
    const char* name;
    const char* children;
    std::vector<std::string> layers;
    video::E_MATERIAL_TYPE type;
  } cases[] = {
      {"two textures", "TextureFilename { \"a.png\"; } TextureFilename { \"b.png\"; }",
       {"a.png", "b.png", "", ""}, video::EMT_LIGHTMAP},
      {"three textures",
       "TextureFilename { \"a.png\"; } texturefilename { \"b.png\"; } TextureFilename { \"c.png\"; }",
       {"a.png", "b.png", "c.png", ""}, video::EMT_LIGHTMAP},
      {"normal map", "TextureFilename { \"a.png\"; } NormalmapFilename { \"n.png\"; } TextureFilename { \"c.png\"; }",
       {"a.png", "n.png", "c.png", ""}, video::EMT_SOLID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLoaderHarness harness;
    const std::string path = writeTextFile(dir + "/mesh.x", xText(triangleWithMaterial(c.children)));
    scene::IAnimatedMesh* mesh = harness.device->getSceneManager()->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    const video::SMaterial& material = mesh->getMeshBuffer(0)->getMaterial();
    for (u32 layer = 0; layer < 4; ++layer) EXPECT_EQ(textureName(material, layer), c.layers[layer]);
    EXPECT_EQ(material.MaterialType, c.type);
    harness.device->getSceneManager()->getMeshCache()->removeMesh(mesh);
  }
}

// Names written on Windows: "\" as "/", another case, or a directory that is not there (then
// the file part is looked for beside the .x file). A texture found in another case is named as
// the file writes it, as the engine on Windows named it.
TEST(XMaterials, TexturesAreFoundBesideTheFileAndWithoutRegardToCase) {
  const std::string dir = textureDirectory("x_texture_search", {"maps/Stone.PNG", "wood.png"});
  const char* names[] = {"maps\\\\stone.png", "C:\\\\art\\\\wood.png", "MAPS/STONE.png"};
  const char* named[] = {"maps/stone.png", "wood.png", "MAPS/STONE.png"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    XLoaderHarness harness;
    const std::string path = writeTextFile(
        dir + "/mesh.x",
        xText(triangleWithMaterial("TextureFilename { \"" + std::string(names[i]) + "\"; }")));
    std::filesystem::current_path(dir);
    harness.device->getFileSystem()->changeWorkingDirectoryTo(dir.c_str());
    scene::IAnimatedMesh* mesh = harness.device->getSceneManager()->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    video::ITexture* texture = mesh->getMeshBuffer(0)->getMaterial().getTexture(0);
    ASSERT_NE(texture, nullptr) << "the file was not found and read";
    EXPECT_EQ(std::string(texture->getName().getPath().c_str()), dir + "/" + named[i]);
  }
}

// The folders searched for textures are read once per load: every texture of the load is still
// found, and a texture put in the folder later is found by the next load.
TEST(XMaterials, TexturesOfOneLoadShareTheFolderSearchAndTheNextLoadLooksAgain) {
  const std::string dir = textureDirectory("x_texture_folders", {"Rock.PNG", "Sand.png"});
  const std::string body =
      "Mesh { " + std::string(kTriangle) + " MeshMaterialList { 3; 1; 0;; Material { " + kColours +
      " TextureFilename { \"rock.png\"; } } Material { " + kColours + " TextureFilename { \"SAND.PNG\"; } }"
      " Material { " + kColours + " TextureFilename { \"grass.png\"; } } } }";
  const std::string path = writeTextFile(dir + "/mesh.x", xText(body));
  std::filesystem::current_path(dir);
  XLoaderHarness harness;
  harness.device->getFileSystem()->changeWorkingDirectoryTo(dir.c_str());
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    scene::IAnimatedMesh* mesh = harness.device->getSceneManager()->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getMeshBufferCount(), 3u);
    // Found on disk without regard to case, each texture carries the name the file writes.
    EXPECT_EQ(textureName(mesh->getMeshBuffer(0)->getMaterial(), 0), "rock.png");
    EXPECT_EQ(textureName(mesh->getMeshBuffer(1)->getMaterial(), 0), "SAND.PNG");
    EXPECT_EQ(textureName(mesh->getMeshBuffer(2)->getMaterial(), 0), load == 0 ? "" : "grass.png");
    harness.device->getSceneManager()->getMeshCache()->removeMesh(mesh);
    if (load == 0) std::filesystem::copy_file("/usr/share/assimp/models/X/test.png", dir + "/Grass.PNG");
  }
}

TEST(XMaterials, ListsReferToNamedMaterialsByEveryMatch) {
  const std::string body =
      "Material Twin { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
      "Material Twin { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n"
      "Mesh { " + std::string(kTriangle) +
      " MeshMaterialList { 4; 1; 2;; {Nobody} {Twin} Material { 0.0;0.0;1.0;1.0;; 0.0;"
      " 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    XLoaderHarness harness;
    scene::ISkinnedMesh* mesh = harness.load(binary ? xBinary(body) : xText(body));
    ASSERT_NE(mesh, nullptr);
    // Nobody adds nothing, Twin adds both, so the inline material is index 2.
    ASSERT_EQ(mesh->getMeshBufferCount(), 3u);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().DiffuseColor, video::SColor(255, 255, 0, 0));
    EXPECT_EQ(mesh->getMeshBuffer(1)->getMaterial().DiffuseColor, video::SColor(255, 0, 255, 0));
    EXPECT_EQ(mesh->getMeshBuffer(2)->getIndexCount(), 3u);
    EXPECT_EQ(mesh->getMeshBuffer(2)->getMaterial().DiffuseColor, video::SColor(255, 0, 0, 255));
    mesh->drop();
  }
}

TEST(XMaterials, ATopLevelMaterialNeedsAName) {
  XLoaderHarness harness;
  scene::ISkinnedMesh* mesh = harness.load(xText("Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(harness.logger->has("No opening brace in Mesh Material found in .x file"));
  mesh->drop();
}

TEST(XAnimation, KeysOfEachTypeLandOnTheNamedJoint) {
  const std::string body =
      "Frame Bone { }\n"
      "AnimationSet One { Animation { {Bone} AnimationKey { 4; 1; 5; 16; 1.0,0.0,0.0,0.0,"
      " 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 3.0,4.0,5.0,1.0;;; } AnimationOptions { 1; 0; } } }\n"
      "AnimationSet Two { Animation { AnimationKey { 1; 1; 0;3;2.0,2.0,2.0;;; } {Bone} }"
      " Animation { AnimationKey { 2; 1; 7;3;1.0,1.0,1.0;;; } }"
      " Animation { {Ghost} AnimationKey { 0; 1; 9;4;1.0,0.0,0.0,0.0;;; } } }\n";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    XLoaderHarness harness;
    scene::ISkinnedMesh* mesh = harness.load(binary ? xBinary(body) : xText(body));
    ASSERT_NE(mesh, nullptr);
    const auto& joints = mesh->getAllJoints();
    ASSERT_EQ(joints.size(), 2u);  // Bone, and Ghost made by its reference
    const scene::ISkinnedMesh::SJoint* bone = joints[0];
    // The engine's finalize adds keys at the ends of the frame range (0 and 9); the file's
    // keys are found by their frames. The matrix key gave a rotation and a position at 5 but
    // no scale; the frameless animation's position key at 7 was lost.
    const auto* rotation = keyAt(bone->RotationKeys, 5);
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->rotation, core::quaternion(0, 0, 0, 1));
    const auto* position = keyAt(bone->PositionKeys, 5);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->position, core::vector3df(3, 4, 5));
    EXPECT_EQ(keyAt(bone->ScaleKeys, 5), nullptr);
    const auto* scale = keyAt(bone->ScaleKeys, 0);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->scale, core::vector3df(2, 2, 2));
    EXPECT_EQ(keyAt(bone->PositionKeys, 7), nullptr);
    EXPECT_TRUE(harness.logger->has("joint name was never given"));
    // A reference to a frame nobody made makes a root joint; w first, each value negated.
    EXPECT_EQ(std::string(joints[1]->Name.c_str()), "Ghost");
    const auto* ghost = keyAt(joints[1]->RotationKeys, 9);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->rotation, core::quaternion(0, 0, 0, -1));
    mesh->drop();
  }
}

TEST(XAnimation, BadKeysFailWithTheirMessage) {
  const struct {
    const char* key;
    const char* message;
  } cases[] = {
      {"AnimationKey { 5; 1; 0;3;1.0,1.0,1.0;;; }", "Unknown key type found in Animation Key in x file"},
      {"AnimationKey { 0; 1; 0;3;1.0,1.0,1.0;;; }", "Expected 4 numbers in animation key in x file"},
      {"AnimationKey { 2; 1; 0;4;1.0,1.0,1.0,1.0;;; }", "Expected 3 numbers in animation key in x file"},
      {"AnimationKey { 3; 1; 0;3;1.0,1.0,1.0;;; }", "Expected 16 numbers in animation key in x file"},
      // Without the list's last ";" the test steps back onto the key's ";" and "}" is missed.
      {"AnimationKey { 2; 1; 0;3;1.0,1.0,1.0;;}", "No closing brace in animation key in x file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    XLoaderHarness harness;
    scene::ISkinnedMesh* mesh =
        harness.load(xText("Frame Bone { } AnimationSet { Animation { {Bone} " + std::string(c.key) + " } }"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(harness.logger->has(c.message));
    // A failed animation leaves no keys.
    EXPECT_EQ(mesh->getAllJoints()[0]->PositionKeys.size() + mesh->getAllJoints()[0]->ScaleKeys.size(), 0u);
    mesh->drop();
  }
}

// Keys that repeat are thinned as the engine's finalize thins them (of three alike in a row the
// middle goes; positions and scales alike within its rounding error, turns exactly; keys out of
// frame order dropped), with the engine's own loader as the reference.
TEST(XAnimation, RepeatedKeysAreThinnedAsTheEnginesLoaderThinsThem) {
  const struct {
    const char* joint;
    const char* key;
  } cases[] = {
      // Runs of one position; a value within the rounding error of its neighbours, in a chain
      // whose ends are further apart than that.
      {"Runs", "2; 14; 0;3;1,1,1;;, 1;3;1,1,1;;, 2;3;1,1,1;;, 3;3;1,1,1;;, 4;3;2,2,2;;, 5;3;2,2,2.0000005;;,"
               " 6;3;2,2,2;;, 7;3;3,3,3;;, 8;3;3,3,3;;, 9;3;3,3,3;;, 10;3;1.0000006,0,0;;,"
               " 11;3;1.0000012,0,0;;, 12;3;1.0000018,0,0;;, 13;3;1.0000024,0,0;;;"},
      {"Scales", "1; 6; 0;3;1,1,1;;, 2;3;1,1,1;;, 4;3;1,1,1;;, 6;3;1,1,1;;, 8;3;1,1,1;;, 10;3;1,1,1;;;"},
      // Turns alike only to the last digit stay.
      {"Turns", "0; 7; 0;4;0.7071068,0.7071068,0,0;;, 1;4;0.7071068,0.7071068,0,0;;, 2;4;0.7071068,0.7071068,0,0;;,"
                " 3;4;0.7071067,0.7071068,0,0;;, 4;4;1,0,0,0;;, 5;4;1,0,0,0;;, 6;4;1,0,0,0;;;"},
      // Frames out of order and repeated, with runs of one position.
      {"Disorder", "2; 8; 0;3;5,5,5;;, 10;3;5,5,5;;, 5;3;5,5,5;;, 20;3;5,5,5;;, 20;3;6,6,6;;,"
                   " 30;3;6,6,6;;, 40;3;6,6,6;;, 35;3;6,6,6;;;"},
  };
  std::string body;
  for (const auto& c : cases) body += "Frame " + std::string(c.joint) + " { }\n";
  body += "AnimationSet Set {\n";
  for (const auto& c : cases)
    body += "Animation { {" + std::string(c.joint) + "} AnimationKey { " + c.key + " } }\n";
  body += "}\n";
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    const std::string image = binary ? xBinary(body) : xText(body);
    XLoaderHarness harness;
    scene::ISkinnedMesh* ours = harness.load(image);
    scene::ISkinnedMesh* theirs = loadWithEnginesLoader(engine, image);
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(ours->getAllJoints().size(), theirs->getAllJoints().size());
    for (u32 j = 0; j < theirs->getAllJoints().size(); ++j) {
      const scene::ISkinnedMesh::SJoint* a = ours->getAllJoints()[j];
      const scene::ISkinnedMesh::SJoint* b = theirs->getAllJoints()[j];
      SCOPED_TRACE(b->Name.c_str());
      ASSERT_EQ(a->PositionKeys.size(), b->PositionKeys.size());
      for (u32 k = 0; k < b->PositionKeys.size(); ++k) {
        EXPECT_EQ(a->PositionKeys[k].frame, b->PositionKeys[k].frame);
        EXPECT_EQ(std::memcmp(&a->PositionKeys[k].position, &b->PositionKeys[k].position, 12), 0) << k;
      }
      ASSERT_EQ(a->ScaleKeys.size(), b->ScaleKeys.size());
      for (u32 k = 0; k < b->ScaleKeys.size(); ++k) {
        EXPECT_EQ(a->ScaleKeys[k].frame, b->ScaleKeys[k].frame);
        EXPECT_EQ(std::memcmp(&a->ScaleKeys[k].scale, &b->ScaleKeys[k].scale, 12), 0) << k;
      }
      ASSERT_EQ(a->RotationKeys.size(), b->RotationKeys.size());
      for (u32 k = 0; k < b->RotationKeys.size(); ++k) {
        EXPECT_EQ(a->RotationKeys[k].frame, b->RotationKeys[k].frame);
        EXPECT_EQ(std::memcmp(&a->RotationKeys[k].rotation, &b->RotationKeys[k].rotation, 16), 0) << k;
      }
    }
    // Something was thinned: 14 position keys of "Runs" keep fewer (and gain the ends' keys).
    EXPECT_LT(theirs->getAllJoints()[0]->PositionKeys.size(), 14u);
    ours->drop();
    theirs->drop();
  }
  engine->drop();
}
