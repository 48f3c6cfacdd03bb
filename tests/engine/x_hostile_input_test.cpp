// Files that lie: counts larger than the data, indices past their lists, cut-off files,
// unterminated strings, deep nesting and loops of frames. Each loads as far as it is sound,
// with a message where the reading stops, and nothing is read or written outside the lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_paths.h"
#include "x_test_support.h"
#include "x_writer.h"

using namespace irr;

namespace {

const char* kTriangle = "3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;";
const char* kIdentity = "1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;";
const char* kMaterial = "Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }";

u32 totalIndices(scene::IAnimatedMesh* mesh) {
  u32 n = 0;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) n += mesh->getMeshBuffer(i)->getIndexCount();
  return n;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

TEST(XHostileInput, LyingFilesLoadAsFarAsTheyAreSound) {
  const struct {
    const char* name;
    std::string body;
    bool binary;
    const char* message;  // expected in the log, or empty
    u32 indices;          // indices built
  } cases[] = {
      {"vertex count past the data", "Mesh { 4000000000; 0.0;0.0;0.0;; 0;; }", false,
       "Count larger than the rest of the x file", 0},
      {"binary vertex count past the data", "Mesh { 4000000000; 0.0;0.0;0.0;; 0;; }", true,
       "Count larger than the rest of the x file", 0},
      {"binary face count past the data",
       "Mesh { " + std::string(kTriangle) + " 2000000000; 3;0,1,2;; }", true,
       "Count larger than the rest of the x file", 0},
      {"weight count past the data",
       "Mesh { " + std::string(kTriangle) + " 1; 3;0,1,2;; SkinWeights { \"b\"; 3000000000; 0; } }",
       false, "Count larger than the rest of the x file", 3},
      {"face index past the vertices",
       "Mesh { " + std::string(kTriangle) + " 2; 3;0,1,2;, 3;0,1,9;; }", true, "", 3},
      {"material index past the materials",
       "Mesh { " + std::string(kTriangle) + " 2; 3;0,1,2;, 3;2,1,0;; MeshMaterialList { 1; 2; 0, 5;; " +
           kMaterial + " } }", false, "", 3},
      {"normal index past the normals",
       "Mesh { " + std::string(kTriangle) + " 1; 3;0,1,2;; MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,7;; } }",
       true, "", 3},
      {"more coordinates than vertices",
       "Mesh { " + std::string(kTriangle) + " 1; 3;0,1,2;; MeshTextureCoords { 5; 0.0;0.0;, 0.0;0.0;,"
       " 0.0;0.0;, 0.0;0.0;, 0.0;0.0;; } }", false, "", 3},
      {"declared data shorter than the vertices",
       "Mesh { " + std::string(kTriangle) + " 1; 3;0,1,2;; DeclData { 1; 2;0;3;0;; 4; 0,0,0,0; } }",
       false, "", 3},
      {"unterminated joint name",
       "Mesh { " + std::string(kTriangle) + " 1; 3;0,1,2;; SkinWeights { \"bone", false,
       "Unknown syntax while reading transfrom node name string in .x file", 3},
      {"weights on a mesh without triangles",
       "Frame b { } Mesh { " + std::string(kTriangle) + " 0;; SkinWeights { \"b\"; 1; 0; 1.0; " +
           kIdentity + " } }", false, "X loader: Weight id out of range", 0},
      {"frames nested too deep", repeated("Frame { ", 2000), false, "Frames nested too deeply in x file", 0},
      {"frame inside itself", "Frame A { Frame A { Frame A { } } }", false, "", 0},
      {"materials multiplied by references",
       repeated("Material M { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n", 60) + "Mesh { " +
           kTriangle + " 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; " + repeated("{M}", 100) + " } }",
       false, "Too many materials for the size of the x file", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLoaderHarness harness;
    scene::ISkinnedMesh* mesh = harness.load(c.binary ? xBinary(c.body) : xText(c.body));
    ASSERT_NE(mesh, nullptr);
    if (*c.message) EXPECT_TRUE(harness.logger->has(c.message));
    EXPECT_EQ(totalIndices(mesh), c.indices);
    // Every weight left names a vertex that exists.
    for (u32 j = 0; j < mesh->getJointCount(); ++j) {
      const auto& weights = mesh->getAllJoints()[j]->Weights;
      for (u32 w = 0; w < weights.size(); ++w) {
        ASSERT_LT(weights[w].buffer_id, mesh->getMeshBufferCount());
        EXPECT_LT(weights[w].vertex_id, mesh->getMeshBuffer(weights[w].buffer_id)->getVertexCount());
      }
      // No joint is its own child.
      const auto& children = mesh->getAllJoints()[j]->Children;
      for (u32 k = 0; k < children.size(); ++k) EXPECT_NE(children[k], mesh->getAllJoints()[j]);
    }
    mesh->drop();
  }
}

// Every prefix of a file with all objects, in both encodings: cut anywhere, it still loads.
TEST(XHostileInput, FilesCutAnywhereStillLoad) {
  std::ifstream in(sourcePath("tests/engine/fixtures/x/features.x"), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  XLoaderHarness harness;
  for (const std::string& image : {text.str(), volq_tools::xTextToBinary(text.str(), 4),
                                   volq_tools::xTextToBinary(text.str(), 8)}) {
    testing::internal::CaptureStdout();
    for (size_t length = 16; length <= image.size(); length += 3) {
      scene::ISkinnedMesh* mesh = harness.load(image.substr(0, length));
      ASSERT_NE(mesh, nullptr) << length;
      mesh->drop();
    }
    testing::internal::GetCapturedStdout();
  }
}

// A directory named like a mesh opens as a file of an absurd size: refused, nothing allocated.
TEST(XHostileInput, DirectoryNamedLikeAMeshIsRefused) {
  std::string dir = scratchDirectory("x_directory") + "/model.x";
  std::filesystem::create_directories(dir);
  XLoaderHarness harness;
  io::IReadFile* file = harness.device->getFileSystem()->createAndOpenFile(dir.c_str());
  if (!file) GTEST_SKIP() << "the engine does not open directories here";
  EXPECT_EQ(harness.loader->createMesh(file), nullptr);
  EXPECT_TRUE(harness.logger->has("Could not read from x file."));
  file->drop();
}

// A folder named like a texture (or an empty name, which leaves the .x file's own folder) opens
// as a file of 2^63 bytes, which the engine's image loaders try to read whole: never handed on.
TEST(XHostileInput, FolderNamedLikeATextureIsNotRead) {
  const std::string dir = scratchDirectory("x_texture_folder");
  std::filesystem::create_directories(dir + "/stone.jpg");
  std::filesystem::create_directories(dir + "/maps/wood.jpg");
  for (const char* name : {"stone.jpg", "STONE.JPG", "maps/wood.jpg", "elsewhere/stone.jpg", ""}) {
    SCOPED_TRACE(name);
    XLoaderHarness harness;
    std::filesystem::current_path(dir);
    harness.device->getFileSystem()->changeWorkingDirectoryTo(dir.c_str());
    const std::string path = writeTextFile(
        dir + "/mesh.x", "xof 0303txt 0032\nMesh { " + std::string(kTriangle) + " 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; "
                         "Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"" +
                         std::string(name) + "\"; } } } }\n");
    scene::IAnimatedMesh* mesh = harness.device->getSceneManager()->getMesh(path.c_str());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshBuffer(0)->getMaterial().getTexture(0), nullptr);
  }
}
