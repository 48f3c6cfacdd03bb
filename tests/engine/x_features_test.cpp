// One small file with every object the loader reads, in the text encoding and converted to
// binary with 32- and 64-bit floats: all three must give the same skinned mesh.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_paths.h"
#include "x_test_support.h"
#include "x_writer.h"

using namespace irr;

namespace {

std::string readFixture(const std::string& name) {
  std::ifstream in(sourcePath("tests/engine/fixtures/x/" + name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

scene::ISkinnedMesh::SJoint* joint(scene::ISkinnedMesh* mesh, const char* name) {
  const s32 index = mesh->getJointNumber(name);
  return index < 0 ? nullptr : mesh->getAllJoints()[index];
}

}  // namespace

TEST(XFeatures, TextAndBinaryEncodingsGiveTheSameMesh) {
  const std::string text = readFixture("features.x");
  const struct {
    const char* name;
    std::string image;
  } encodings[] = {{"text", text},
                   {"binary 32", volq_tools::xTextToBinary(text, 4)},
                   {"binary 64", volq_tools::xTextToBinary(text, 8)}};
  for (const auto& encoding : encodings) {
    SCOPED_TRACE(encoding.name);
    XLoaderHarness harness;
    testing::internal::CaptureStdout();
    scene::ISkinnedMesh* mesh = harness.load(encoding.image);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(mesh, nullptr);

    // Two materials: the named one by reference, then the inline one.
    ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
    const video::SMaterial& red = mesh->getMeshBuffer(0)->getMaterial();
    EXPECT_EQ(red.DiffuseColor, video::SColor(255, 255, 0, 0));
    EXPECT_EQ(red.Shininess, 5.f);
    EXPECT_EQ(red.SpecularColor, video::SColor(255, 127, 127, 127));  // 0.5 truncated
    EXPECT_EQ(mesh->getMeshBuffer(1)->getMaterial().DiffuseColor, video::SColor(255, 0, 255, 0));

    // Vertices 0 and 2 serve both materials: copied into the second buffer, said once.
    EXPECT_EQ(harness.logger->count("X loader: Duplicated vertex, animation might be corrupted."), 1);
    for (u32 b = 0; b < 2; ++b) {
      scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
      EXPECT_EQ(buffer->getVertexType(), video::EVT_2TCOORDS);
      EXPECT_EQ(buffer->getVertexCount(), 3u);
      EXPECT_EQ(buffer->getIndexCount(), 3u);
    }
    auto* second = static_cast<video::S3DVertex2TCoords*>(mesh->getMeshBuffer(1)->getVertices());
    // Buffer 1 holds vertex 3, then the copies of vertices 0 and 2, whose second coordinates
    // are their first ones.
    EXPECT_EQ(second[0].Pos, core::vector3df(0, 1, 0));
    EXPECT_EQ(second[0].TCoords2, core::vector2df(0, 1));
    EXPECT_EQ(second[0].Color, video::SColor(255, 255, 255, 255));
    EXPECT_EQ(second[2].Pos, core::vector3df(1, 1, 0));
    EXPECT_EQ(second[2].TCoords2, second[2].TCoords);
    EXPECT_EQ(second[2].Normal, core::vector3df(0, 0, 1));
    EXPECT_EQ(printed,
              "Avoid crash due to tcoords2 handling vertice 4\n"
              "Avoid crash due to tcoords2 handling vertice 5\n");

    // Frames become joints; the skin weights and the animation land on Arm.
    ASSERT_EQ(mesh->getJointCount(), 2u);
    scene::ISkinnedMesh::SJoint* root = joint(mesh, "Root");
    scene::ISkinnedMesh::SJoint* arm = joint(mesh, "Arm");
    ASSERT_TRUE(root && arm);
    ASSERT_EQ(root->Children.size(), 1u);
    EXPECT_EQ(root->Children[0], arm);
    EXPECT_EQ(root->AttachedMeshes.size(), 0u);  // skinned: moved by weights, not by the frame
    EXPECT_EQ(arm->GlobalInversedMatrix.getTranslation(), core::vector3df(0, -2, 0));
    ASSERT_EQ(arm->Weights.size(), 2u);
    EXPECT_EQ(arm->Weights[0].buffer_id, 0);
    EXPECT_EQ(arm->Weights[0].vertex_id, 2u);
    EXPECT_EQ(arm->Weights[0].strength, 1.f);
    EXPECT_EQ(arm->Weights[1].buffer_id, 1);
    EXPECT_EQ(arm->Weights[1].vertex_id, 0u);
    EXPECT_EQ(arm->Weights[1].strength, 1.f);  // the engine's finalize scales a vertex's weights to 1
    ASSERT_EQ(arm->RotationKeys.size(), 2u);
    EXPECT_EQ(arm->RotationKeys[0].rotation, core::quaternion(0, 0, 0, -1));
    EXPECT_EQ(arm->RotationKeys[1].frame, 10.f);
    ASSERT_EQ(arm->PositionKeys.size(), 2u);
    EXPECT_EQ(arm->PositionKeys[1].position, core::vector3df(0, 1, 0));
    EXPECT_GT(mesh->getFrameCount(), 1u);

    EXPECT_TRUE(harness.logger->has("Unknown data object in animation of .x file: Header"));
    EXPECT_TRUE(harness.logger->onlyWarnings);
    mesh->drop();
  }
}
