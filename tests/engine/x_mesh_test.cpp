// Meshes of the .x loader: faces, material lists, default material and colours, vertex
// colours, declared vertex data, second texture coordinates, frames and skin weights; each
// in the text and the binary encoding where the object reads the same in both.
#include <gtest/gtest.h>

#include <cmath>

#include "x_test_support.h"

using namespace irr;

namespace {

const char* kTriangle = "3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;";
const char* kIdentity =
    "1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;";

std::vector<u16> indicesOf(scene::IMeshBuffer* buffer) {
  return std::vector<u16>(buffer->getIndices(), buffer->getIndices() + buffer->getIndexCount());
}

struct Loaded {
  XLoaderHarness harness;
  scene::ISkinnedMesh* mesh = nullptr;
  Loaded(const std::string& body, bool binary) {
    mesh = harness.load(binary ? xBinary(body) : xText(body));
  }
  ~Loaded() {
    if (mesh) mesh->drop();
  }
  // True when `message` was logged and followed by its line message.
  bool hasWithLine(const std::string& message) const {
    const auto& m = harness.logger->messages;
    for (size_t i = 0; i + 1 < m.size(); ++i)
      if (m[i] == message && m[i + 1].rfind("Line: ", 0) == 0) return true;
    return false;
  }
};

}  // namespace

TEST(XMesh, PolygonsBecomeFansAndAMeshWithoutMaterialsIsGrey) {
  const std::string body =
      "Mesh { 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 2.0;1.0;0.0;, 1.0;2.0;0.0;, 0.0;1.0;0.0;;"
      " 1; 5;0,1,2,3,4;; }";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Loaded loaded(body, binary);
    ASSERT_NE(loaded.mesh, nullptr);
    ASSERT_EQ(loaded.mesh->getMeshBufferCount(), 1u);
    scene::IMeshBuffer* buffer = loaded.mesh->getMeshBuffer(0);
    EXPECT_EQ(indicesOf(buffer), (std::vector<u16>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    const video::SMaterial& grey = buffer->getMaterial();
    EXPECT_EQ(grey.DiffuseColor, video::SColor(0xff777777));
    EXPECT_EQ(grey.SpecularColor, video::SColor(0xff777777));
    EXPECT_EQ(grey.EmissiveColor, video::SColor(0xff000000));
    EXPECT_EQ(grey.Shininess, 0.f);
    for (u32 i = 0; i < buffer->getVertexCount(); ++i)
      EXPECT_EQ(static_cast<video::S3DVertex*>(buffer->getVertices())[i].Color, video::SColor(0xff777777));
  }
}

TEST(XMesh, MaterialListIndicesCoverTheFacesTheyDoNotName) {
  const std::string mesh =
      "Mesh { 9; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;, 3.0;0.0;0.0;,"
      " 2.0;1.0;0.0;, 4.0;0.0;0.0;, 5.0;0.0;0.0;, 4.0;1.0;0.0;; 3; 3;0,1,2;, 3;3,4,5;, 3;6,7,8;;"
      " MeshMaterialList { 2; ";
  const std::string materials =
      " Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }"
      " Material { 0.0;0.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }";
  const struct {
    const char* list;
    u32 firstIndices, secondIndices;
  } cases[] = {{"1; 1;;", 0, 9}, {"2; 1, 0;;", 6, 3}, {"3; 0, 1, 0;;", 6, 3}};
  for (const auto& c : cases) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(std::string(c.list) + (binary ? " binary" : " text"));
      Loaded loaded(mesh + c.list + materials, binary);
      ASSERT_NE(loaded.mesh, nullptr);
      ASSERT_EQ(loaded.mesh->getMeshBufferCount(), 2u);
      EXPECT_EQ(loaded.mesh->getMeshBuffer(0)->getIndexCount(), c.firstIndices);
      EXPECT_EQ(loaded.mesh->getMeshBuffer(1)->getIndexCount(), c.secondIndices);
      // Without vertex colours, each vertex takes its material's diffuse colour.
      if (c.secondIndices > 0) {
        auto* v = static_cast<video::S3DVertex*>(loaded.mesh->getMeshBuffer(1)->getVertices());
        EXPECT_EQ(v[0].Color, video::SColor(255, 0, 0, 255));
      }
    }
  }
}

// Without vertex colours a vertex takes the diffuse colour of the last triangle that uses it,
// and a vertex copied into a second material's buffer carries that colour too: red triangle
// 0,1,2 then blue triangle 0,2,3 leave vertices 0 and 2 blue in both buffers. With one
// material, every vertex a triangle uses takes its colour (and vertex 4, used by none, is left
// out of the buffer).
TEST(XMesh, VerticesTakeTheColourOfTheLastTriangleUsingThem) {
  const std::string red = " Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }";
  const std::string blue = " Material { 0.0;0.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }";
  const std::string square = "Mesh { 5; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 9.0;9.0;0.0;;";
  const video::SColor r(255, 255, 0, 0), b(255, 0, 0, 255);
  const struct {
    const char* what;
    std::string body;
    std::vector<std::vector<video::SColor>> buffers;  // each buffer's vertex colours, in order
  } cases[] = {
      {"two materials", square + " 2; 3;0,1,2;, 3;0,2,3;; MeshMaterialList { 2; 2; 0, 1;;" + red + blue + " } }",
       {{b, r, b}, {b, b, b}}},
      {"one material", square + " 2; 3;0,1,2;, 3;0,2,3;; MeshMaterialList { 1; 1; 0;;" + red + " } }",
       {{r, r, r, r}}},
  };
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (const auto& c : cases) {
    for (bool binary : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (binary ? " binary" : " text"));
      Loaded loaded(c.body, binary);
      ASSERT_NE(loaded.mesh, nullptr);
      scene::ISkinnedMesh* engines = loadWithEnginesLoader(engine, binary ? xBinary(c.body) : xText(c.body));
      ASSERT_NE(engines, nullptr);
      ASSERT_EQ(loaded.mesh->getMeshBufferCount(), c.buffers.size());
      ASSERT_EQ(engines->getMeshBufferCount(), c.buffers.size());
      for (u32 k = 0; k < c.buffers.size(); ++k) {
        scene::IMeshBuffer* ours = loaded.mesh->getMeshBuffer(k);
        scene::IMeshBuffer* theirs = engines->getMeshBuffer(k);
        ASSERT_EQ(ours->getVertexCount(), c.buffers[k].size()) << k;
        ASSERT_EQ(theirs->getVertexCount(), c.buffers[k].size()) << k;
        for (u32 i = 0; i < c.buffers[k].size(); ++i) {
          EXPECT_EQ(static_cast<video::S3DVertex*>(ours->getVertices())[i].Color, c.buffers[k][i]) << k << " " << i;
          EXPECT_EQ(static_cast<video::S3DVertex*>(theirs->getVertices())[i].Color, c.buffers[k][i]) << k << " " << i;
        }
      }
      engines->drop();
    }
  }
  engine->drop();
}

// Face and normal lists where triangles give way to polygons and back: every vertex (position,
// normal, coordinates) and index as the engine's own loader gives them. Then a normal list
// whose second face has four corners where the mesh has a triangle: the normals read before it
// stay, worked out by hand (the engine's loader leaves that case's vertices uninitialised).
TEST(XMesh, TrianglesMixedWithPolygonsReadAsTheEnginesLoaderReadsThem) {
  const std::string vertices =
      "Mesh { 8; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;,"
      " 2.0;1.0;0.0;, 3.0;0.0;0.0;, 3.0;1.0;0.0;;"
      " 5; 3;0,1,2;, 3;0,2,3;, 4;1,4,5,2;, 3;4,6,7;, 5;4,6,7,5,2;;";
  const std::string normals = " MeshNormals { 4; 0.0;0.0;1.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;, 0.0;0.6;0.8;;";
  const std::string coords =
      " MeshTextureCoords { 8; 0.0;0.0;, 0.5;0.0;, 0.5;0.5;, 0.0;0.5;, 1.0;0.0;, 1.0;0.5;,"
      " 0.25;0.75;, 0.75;0.25;; } }";
  const std::string matching =
      vertices + normals + " 5; 3;0,0,0;, 3;1,1,1;, 4;2,3,2,3;, 3;3,2,1;, 5;0,1,2,3,0;; }" + coords;
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    Loaded loaded(matching, binary);
    scene::ISkinnedMesh* engines = loadWithEnginesLoader(engine, binary ? xBinary(matching) : xText(matching));
    ASSERT_NE(loaded.mesh, nullptr);
    ASSERT_NE(engines, nullptr);
    ASSERT_EQ(loaded.mesh->getMeshBufferCount(), 1u);
    ASSERT_EQ(engines->getMeshBufferCount(), 1u);
    scene::IMeshBuffer* ours = loaded.mesh->getMeshBuffer(0);
    scene::IMeshBuffer* theirs = engines->getMeshBuffer(0);
    EXPECT_EQ(indicesOf(ours), indicesOf(theirs));
    ASSERT_EQ(ours->getVertexCount(), 8u);
    ASSERT_EQ(theirs->getVertexCount(), 8u);
    for (u32 i = 0; i < 8; ++i) {
      const video::S3DVertex& a = static_cast<video::S3DVertex*>(ours->getVertices())[i];
      const video::S3DVertex& b = static_cast<video::S3DVertex*>(theirs->getVertices())[i];
      EXPECT_EQ(a.Pos, b.Pos) << i;
      EXPECT_EQ(a.Normal, b.Normal) << i;
      EXPECT_EQ(a.TCoords, b.TCoords) << i;
    }
    engines->drop();

    const std::string wrongSize =
        vertices + normals + " 5; 3;0,0,0;, 4;1,1,1,1;, 4;2,3,2,3;, 3;3,2,1;, 5;0,1,2,3,0;; }" + coords;
    Loaded stopped(wrongSize, binary);
    ASSERT_NE(stopped.mesh, nullptr);
    EXPECT_TRUE(stopped.hasWithLine("Not matching normal and face index count found in x file"));
    ASSERT_EQ(stopped.mesh->getMeshBufferCount(), 1u);
    scene::IMeshBuffer* buffer = stopped.mesh->getMeshBuffer(0);
    EXPECT_EQ(indicesOf(buffer), indicesOf(ours));
    ASSERT_EQ(buffer->getVertexCount(), 8u);
    for (u32 i = 0; i < 8; ++i) {
      const video::S3DVertex& v = static_cast<video::S3DVertex*>(buffer->getVertices())[i];
      EXPECT_EQ(v.Normal, i < 3 ? core::vector3df(0, 0, 1) : core::vector3df(0, 0, 0)) << i;
      EXPECT_EQ(v.TCoords, core::vector2df(0, 0)) << i;
    }
  }
  engine->drop();
}

TEST(XMesh, ObjectFailuresEndTheReadingWithTheirMessage) {
  const std::string later = " Mesh { " + std::string(kTriangle) + " }";
  const struct {
    const char* name;
    std::string body;
    const char* message;
    u32 buffers;  // what was built from the objects read before the failure
  } cases[] = {
      {"two corners",
       "Mesh { 4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;; 3; 3;0,1,2;, 2;0,1;,"
       " 3;1,2,3;; }" + later,
       "Invalid face count (<3) found in Mesh x file reader.", 1},
      {"normals for other faces",
       "Mesh { " + std::string(kTriangle) + " MeshNormals { 1; 0.0;0.0;1.0;; 1; 4;0,0,0,0;; } }" + later,
       "Not matching normal and face index count found in x file", 1},
      {"colour index past the vertices",
       "Mesh { " + std::string(kTriangle) + " MeshVertexColors { 1; 3;1.0;0.0;0.0;1.0;;; } }" + later,
       "index value in parseDataObjectMeshVertexColors out of bounds", 1},
      {"frame without brace", "Frame A Mesh" + later, "No opening brace in Frame found in x file", 0},
      {"frame cut short", "Frame A { Frame B { }", "Unexpected ending found in Frame in x file.", 0},
      {"material list cut short",
       "Mesh { " + std::string(kTriangle) + " MeshMaterialList { 1; 1; 0;;",
       "Unexpected ending found in Mesh Material list in .x file.", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded(c.body, false);
    ASSERT_NE(loaded.mesh, nullptr);
    EXPECT_TRUE(loaded.hasWithLine(c.message));
    EXPECT_EQ(loaded.mesh->getMeshBufferCount(), c.buffers);
  }
}

TEST(XMesh, FramesBecomeJointsAndMeshesMoveWithThem) {
  const std::string body =
      "Frame A { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0,"
      " 1.0,0.0,0.0,1.0;; } Frame { } Mesh { " + std::string(kTriangle) + " } }\n"
      "Frame A { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0,"
      " 2.0,0.0,0.0,1.0;; } }\n"
      "Mesh { " + std::string(kTriangle) + " SkinWeights { \"Late\"; 1; 2; 1.0; " + kIdentity + " } }\n"
      "Frame B { Frame Late { } }\n";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Loaded loaded(body, binary);
    ASSERT_NE(loaded.mesh, nullptr);
    const auto& joints = loaded.mesh->getAllJoints();
    ASSERT_EQ(joints.size(), 4u);
    EXPECT_EQ(std::string(joints[0]->Name.c_str()), "A");
    EXPECT_EQ(std::string(joints[1]->Name.c_str()), "");
    EXPECT_EQ(std::string(joints[2]->Name.c_str()), "Late");
    EXPECT_EQ(std::string(joints[3]->Name.c_str()), "B");
    // The second frame A is the same joint: its matrix replaced the first.
    EXPECT_EQ(joints[0]->LocalMatrix.getTranslation(), core::vector3df(2, 0, 0));
    // The unskinned mesh moves with A; the skinned one with its weights only.
    ASSERT_EQ(joints[0]->AttachedMeshes.size(), 1u);
    EXPECT_EQ(joints[0]->AttachedMeshes[0], 0u);
    EXPECT_EQ(joints[3]->AttachedMeshes.size(), 0u);
    // Late was made by the weights and later adopted by frame B.
    ASSERT_EQ(joints[3]->Children.size(), 1u);
    EXPECT_EQ(joints[3]->Children[0], joints[2]);
    ASSERT_EQ(joints[2]->Weights.size(), 1u);
    EXPECT_EQ(joints[2]->Weights[0].buffer_id, 1);  // the second mesh's buffer
    EXPECT_EQ(joints[2]->Weights[0].vertex_id, 2u);
  }
}

// The weight on vertex 7 is bound to vertex 0 with strength 0; the engine's finalize then
// drops zero weights, like the one on vertex 2, so only vertex 1 keeps its weight.
TEST(XMesh, WeightOnAMissingVertexIsWarnedAndLosesItsStrength) {
  const std::string body = "Frame bone { } Mesh { " + std::string(kTriangle) +
                           " SkinWeights { \"bone\"; 3; 1, 7, 2; 1.0, 1.0, 0.0; " + kIdentity + " } }";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Loaded loaded(body, binary);
    ASSERT_NE(loaded.mesh, nullptr);
    EXPECT_EQ(loaded.harness.logger->count("X loader: Weight id out of range"), 1);
    const auto& weights = loaded.mesh->getAllJoints()[0]->Weights;
    ASSERT_EQ(weights.size(), 1u);
    EXPECT_EQ(weights[0].vertex_id, 1u);
  }
}

// On purpose: the printed line is the Windows loader's, "vertice" and all.
TEST(XMesh, ShortSecondCoordinatesFallBackToTheFirstWithAPrintedLine) {
  // Format 0x102: stride 8 bytes; four words give two of the three vertices their coordinates.
  const std::string body = "Mesh { " + std::string(kTriangle) +
                           " MeshTextureCoords { 3; 0.0;0.0;, 0.5;0.0;, 0.0;0.25;; }"
                           " FVFData { 258; 4; 1065353216, 0, 0, 1065353216; } }";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    testing::internal::CaptureStdout();
    Loaded loaded(body, binary);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Avoid crash due to tcoords2 handling vertice 2\n");
    ASSERT_NE(loaded.mesh, nullptr);
    scene::IMeshBuffer* buffer = loaded.mesh->getMeshBuffer(0);
    ASSERT_EQ(buffer->getVertexType(), video::EVT_2TCOORDS);
    auto* v = static_cast<video::S3DVertex2TCoords*>(buffer->getVertices());
    EXPECT_EQ(v[0].TCoords2, core::vector2df(1, 0));
    EXPECT_EQ(v[1].TCoords2, core::vector2df(0, 1));
    EXPECT_EQ(v[2].TCoords2, core::vector2df(0, 0.25f));
  }
}

TEST(XMesh, FvfDataWithoutStrideGivesEveryVertexTheFirstWords) {
  Loaded loaded("Mesh { " + std::string(kTriangle) + " FVFData { 2; 2; 1056964608, 1065353216; } }", false);
  ASSERT_NE(loaded.mesh, nullptr);
  auto* v = static_cast<video::S3DVertex2TCoords*>(loaded.mesh->getMeshBuffer(0)->getVertices());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].TCoords2, core::vector2df(0.5f, 1));
}

// Declared data in a text file: words are read as integers, so a negative float's bits must be
// written as a negative number; written unsigned they stop at 2147483647 (a NaN).
TEST(XMesh, DeclaredVertexDataSetsNormalsAndCoordinates) {
  const std::string body =
      "Mesh { " + std::string(kTriangle) +
      " DeclData { 3; 2;0;3;0;, 2;0;6;0;, 1;0;5;0;; 24;"
      " 0,0,-1082130432, 0,0,0, 1056964608,1065353216,"
      " 0,0,3212836864, 0,0,0, 0,0,"
      " 1065353216,0,0, 0,0,0, 0,1056964608; } }";
  Loaded loaded(body, false);
  ASSERT_NE(loaded.mesh, nullptr);
  scene::IMeshBuffer* buffer = loaded.mesh->getMeshBuffer(0);
  EXPECT_EQ(buffer->getVertexType(), video::EVT_STANDARD);
  auto* v = static_cast<video::S3DVertex*>(buffer->getVertices());
  EXPECT_EQ(v[0].Normal, core::vector3df(0, 0, -1));
  EXPECT_EQ(v[0].TCoords, core::vector2df(0.5f, 1));
  EXPECT_TRUE(std::isnan(v[1].Normal.Z));
  EXPECT_EQ(v[2].Normal, core::vector3df(1, 0, 0));
  EXPECT_EQ(v[2].TCoords, core::vector2df(0, 0.5f));
}
