// Frames that share joints, and the other constructs a hostile .x file repeats to make the work of
// a load or of each frame grow faster than the file: graphs within their budget load as the
// engine's own loader loads them; those beyond it are refused with a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hostile_meshes.h"
#include "x_test_support.h"

using namespace irr;

namespace {

const char* const kTriangle = "3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;;";

// A frame's matrix that moves by (x, y, 0).
std::string moved(int x, int y) {
  return "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " + std::to_string(x) + "," + std::to_string(y) +
         ",0,1;; }";
}

// Expects the two meshes to move alike at each frame of `frames`: skinned vertices, and each
// joint's position and matrix.
void expectSameAnimation(scene::ISkinnedMesh* a, scene::ISkinnedMesh* b, const std::vector<f32>& frames) {
  for (f32 frame : frames) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(skinnedPositions(a, frame), skinnedPositions(b, frame));
    for (u32 j = 0; j < a->getJointCount(); ++j) {
      EXPECT_EQ(a->getAllJoints()[j]->Animatedposition, b->getAllJoints()[j]->Animatedposition);
      EXPECT_EQ(a->getAllJoints()[j]->GlobalAnimatedMatrix, b->getAllJoints()[j]->GlobalAnimatedMatrix);
    }
  }
}

}  // namespace

// Shared joints, long chains, keys out of order: the same joints,
// links, buffers, frames and, frame by frame, the same joint matrices and skinned vertices.
TEST(XJointGraph, GraphsWithinTheBudgetLoadAsTheEnginesLoaderLoadsThem) {
  const struct {
    const char* name;
    std::string image;
  } cases[] = {
      {"one joint under two parents",
       xText("Frame a { " + moved(1, 0) + " Frame s { } }\nFrame b { " + moved(0, 2) + " Frame s { } }\n"
             "Frame s { " + moved(0, 0) + " Mesh { " + kTriangle + " } }\n")},
      {"ten levels of shared frames", xSharedFrameLevels(10, false)},
      {"the same named once", xSharedFrameLevels(10, true)},
      {"a shared joint with weights", xSharedWeightedJoint(4, 30)},
      {"frames linked 300 deep", xFramesLinkedDeep(300)},
      {"keys out of order, many", xKeysOutOfOrder(3000)},
      {"animations of one joint", xAnimationsOfOneJoint(50)},
      {"weight lists of one joint", xWeightListsOfOneJoint(50)},
  };
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLoaderHarness ours;
    scene::ISkinnedMesh* a = ours.load(c.image);
    scene::ISkinnedMesh* b = loadWithEnginesLoader(engine, c.image);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    expectSameSummary(a, b);
    ASSERT_EQ(a->getJointCount(), b->getJointCount());
    for (u32 j = 0; j < a->getJointCount(); ++j) {
      const auto* ja = a->getAllJoints()[j];
      const auto* jb = b->getAllJoints()[j];
      EXPECT_EQ(std::string(ja->Name.c_str()), jb->Name.c_str());
      ASSERT_EQ(ja->Children.size(), jb->Children.size());
      for (u32 c = 0; c < ja->Children.size(); ++c)
        EXPECT_EQ(std::string(ja->Children[c]->Name.c_str()), jb->Children[c]->Name.c_str());
      EXPECT_EQ(ja->Weights.size(), jb->Weights.size());
    }
    expectSameAnimation(a, b, {0, 1, 2.5f, 700, 2999});
    a->drop();
    b->drop();
  }
  engine->drop();
}

// Beyond the budget a graph is refused whole, with its message, and nothing reaches the
// engine's walks (which would take minutes for the first case alone).
TEST(XJointGraph, GraphsBeyondTheBudgetAreRefused) {
  const struct {
    const char* name;
    std::string image;
    const char* message;
  } cases[] = {
      {"26 levels of shared frames: 2^27 paths", xSharedFrameLevels(26, false),
       "Too many paths through the shared frames of x file"},
      {"a joint of 300 weights on 1024 paths", xSharedWeightedJoint(10, 300),
       "Too many paths through the shared frames of x file"},
      {"5000 links that would close a loop, each searched", xLoopClosingFrames(5000),
       "Too many paths through the shared frames of x file"},
      {"frames linked 2000 deep", xFramesLinkedDeep(2000), "Frames nested too deeply in x file"},
      {"40000 frames, whose roots the engine looks for in every frame", xFramesNamedOnce(40000),
       "Too many frames in x file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLoaderHarness ours;
    EXPECT_EQ(ours.load(c.image), nullptr);
    EXPECT_EQ(ours.logger->count(c.message), 1);
  }
}

// Each budget at its edge: 16 levels of shared frames make 262,108 visits beyond once each, 17
// make 524,250 (the budget is 262,144); a chain of 1,024 joints against one of 1,025; 16,384
// frames side by side (the engine's search for roots takes 16,384^2 = 2^28 steps) against 16,385,
// and 11,585 joints in one frame against 11,586 (11,585 x 23,169 steps, just under 2^28).
TEST(XJointGraph, EachBudgetHoldsToItsEdge) {
  const auto held = [](int count) {
    std::string body = "Frame r {\n";
    for (int i = 0; i < count; ++i) body += " Frame { }\n";
    return xText(body + "}\n");
  };
  const struct {
    const char* name;
    std::string image;
    bool loads;
  } cases[] = {
      {"16 levels of shared frames", xSharedFrameLevels(16, false), true},
      {"17 levels of shared frames", xSharedFrameLevels(17, false), false},
      {"a chain of 1024 joints", xFramesLinkedDeep(1023), true},
      {"a chain of 1025 joints", xFramesLinkedDeep(1024), false},
      {"16384 frames", xFramesNamedOnce(16384), true},
      {"16385 frames", xFramesNamedOnce(16385), false},
      {"a frame holding 11584", held(11584), true},
      {"a frame holding 11585", held(11585), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLoaderHarness ours;
    scene::ISkinnedMesh* mesh = ours.load(c.image);
    EXPECT_EQ(mesh != nullptr, c.loads);
    if (mesh) mesh->drop();
  }
}

// References to materials of one name multiply them; each is a buffer, which weights number in
// 16 bits: a load makes no more than that.
TEST(XJointGraph, MaterialsMultipliedByReferencesStopAtWhatWeightsCanNumber) {
  XLoaderHarness ours;
  scene::ISkinnedMesh* mesh = ours.load(xMaterialReferences(2000));  // four million asked for
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getMeshBufferCount(), 65536u - 2000u);  // the named materials count too
  EXPECT_EQ(ours.logger->count("Too many materials for the size of the x file"), 1);
  mesh->drop();
}

// A link that would close a loop is left out (the engine's own loader makes the loop, and its
// walks then find no root to start from); the rest of the file loads.
TEST(XJointGraph, LinksThatWouldCloseALoopAreLeftOut) {
  XLoaderHarness ours;
  scene::ISkinnedMesh* mesh = ours.load(xLoopClosingFrames(3));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->getJointCount(), 64u);
  EXPECT_EQ(mesh->getAllJoints()[0]->Children.size(), 1u);
  EXPECT_EQ(mesh->getAllJoints()[63]->Children.size(), 0u);
  mesh->drop();
}
