// Real .x files written elsewhere (Debian's assimp test models: text, binary, 32-bit floats,
// vertex colours, an animated skinned mesh, a compressed file; the engine's example globe),
// read by the system's loader through the scene manager and by the engine's own loader on a
// second device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/test_paths.h"
#include "x_test_support.h"

using namespace irr;

namespace {

const std::string kModelDir = "/usr/share/assimp/models/X/";

const std::string kMediaDir = "/usr/share/doc/libirrlicht-dev/media/";

const char* const kAllFiles[] = {"test.x",         "test_cube_text.x", "test_cube_binary.x",
                                 "fromtruespace_bin32.x", "kwxport_test_cubewithvcolors.x",
                                 "anim_test.x",    "Testwuson.X",      "BCN_Epileptic.X", "earth.x"};

// Where a real file is: the engine's globe ships gzipped, so it is unpacked beside a copy of
// its texture, in a folder of the test's own (tests run side by side).
std::string realFilePath(const std::string& name) {
  if (name != "earth.x") return kModelDir + name;
  const std::string dir =
      scratchDirectory(std::string("x_real_files_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string bytes;
  if (FILE* pipe = popen(("gzip -dc " + kMediaDir + "earth.x.gz").c_str(), "r")) {
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) bytes.append(chunk, n);
    pclose(pipe);
  }
  std::filesystem::copy_file(kMediaDir + "earth.jpg", dir + "/earth.jpg");
  return writeTextFile(dir + "/earth.x", bytes);
}

// The first vertex colour of each buffer.
std::vector<video::SColor> firstColors(scene::IAnimatedMesh* mesh) {
  std::vector<video::SColor> colors;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
    if (buffer->getVertexCount() > 0)
      colors.push_back(static_cast<video::S3DVertex*>(buffer->getVertices())[0].Color);
  }
  return colors;
}

// One real file as the system's loader (on `ours`) and the engine's own loader read it.
struct BothLoads {
  scene::IAnimatedMesh* ours;
  scene::IAnimatedMesh* engines;
};
BothLoads loadBoth(const char* name, XLoaderHarness& ours, IrrlichtDevice* engine) {
  const std::string path = realFilePath(name);
  return {ours.device->getSceneManager()->getMesh(path.c_str()), engine->getSceneManager()->getMesh(path.c_str())};
}

}  // namespace

// Both loaders agree on buffers, vertex and index counts, bounds, frames and joints. Colours
// differ on purpose: a float colour becomes 8 bits by truncation here, while the engine's
// loader rounds, so each channel of ours is the engine's or one below it.
TEST(XRealFiles, MatchTheEnginesOwnLoader) {
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (const char* name : kAllFiles) {
    SCOPED_TRACE(name);
    XLoaderHarness ours;
    const BothLoads both = loadBoth(name, ours, engine);
    scene::IAnimatedMesh* a = both.ours;
    scene::IAnimatedMesh* b = both.engines;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    expectSameSummary(a, b);
    EXPECT_TRUE(ours.logger->onlyWarnings);
    // The keys that the engine's finalize keeps of each joint.
    const auto& jointsA = static_cast<scene::ISkinnedMesh*>(a)->getAllJoints();
    const auto& jointsB = static_cast<scene::ISkinnedMesh*>(b)->getAllJoints();
    ASSERT_EQ(jointsA.size(), jointsB.size());
    for (u32 j = 0; j < jointsB.size(); ++j) {
      EXPECT_EQ(jointsA[j]->PositionKeys.size(), jointsB[j]->PositionKeys.size()) << jointsB[j]->Name.c_str();
      EXPECT_EQ(jointsA[j]->ScaleKeys.size(), jointsB[j]->ScaleKeys.size()) << jointsB[j]->Name.c_str();
      EXPECT_EQ(jointsA[j]->RotationKeys.size(), jointsB[j]->RotationKeys.size()) << jointsB[j]->Name.c_str();
    }

    const std::vector<video::SColor> ca = firstColors(a), cb = firstColors(b);
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t i = 0; i < ca.size(); ++i) {
      const u32 oursChannels[4] = {ca[i].getAlpha(), ca[i].getRed(), ca[i].getGreen(), ca[i].getBlue()};
      const u32 engineChannels[4] = {cb[i].getAlpha(), cb[i].getRed(), cb[i].getGreen(), cb[i].getBlue()};
      for (int c = 0; c < 4; ++c) {
        EXPECT_LE(oursChannels[c], engineChannels[c]);
        EXPECT_LE(engineChannels[c] - oursChannels[c], 1u);
      }
    }
  }
  engine->drop();
}

// Animated files, skinned at three frames (on and between keys): every vertex stands where the
// engine's own loader puts it, so that a joint turned the wrong way (or moved, or scaled) shows.
TEST(XRealFiles, SkinnedPositionsMatchTheEnginesOwnLoader) {
  IrrlichtDevice* engine = createEngineOnlyDevice();
  int animated = 0;
  for (const char* name : kAllFiles) {
    SCOPED_TRACE(name);
    XLoaderHarness ours;
    const BothLoads both = loadBoth(name, ours, engine);
    scene::IAnimatedMesh* a = both.ours;
    scene::IAnimatedMesh* b = both.engines;
    ASSERT_TRUE(a && b);
    if (b->getMeshType() != scene::EAMT_SKINNED || b->getFrameCount() <= 1) continue;
    ASSERT_EQ(a->getMeshType(), scene::EAMT_SKINNED);
    ++animated;
    const f32 last = (f32)(b->getFrameCount() - 1);
    const core::vector3df extent = b->getBoundingBox().getExtent();
    const f32 tolerance = 1e-4f * std::max(1.0f, std::max(extent.X, std::max(extent.Y, extent.Z)));
    for (f32 frame : {last * 0.25f + 0.5f, last * 0.5f, last}) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const std::vector<core::vector3df> pa = skinnedPositions(static_cast<scene::ISkinnedMesh*>(a), frame);
      const std::vector<core::vector3df> pb = skinnedPositions(static_cast<scene::ISkinnedMesh*>(b), frame);
      ASSERT_EQ(pa.size(), pb.size());
      f32 worst = 0;
      size_t worstVertex = 0;
      for (size_t i = 0; i < pa.size(); ++i) {
        if (pa[i].getDistanceFrom(pb[i]) > worst) {
          worst = pa[i].getDistanceFrom(pb[i]);
          worstVertex = i;
        }
      }
      EXPECT_LE(worst, tolerance) << "vertex " << worstVertex;
    }
  }
  // anim_test.x, BCN_Epileptic.X and earth.x (61 keys that never change); both loaders give
  // Testwuson.X no frames.
  EXPECT_EQ(animated, 3);
  engine->drop();
}

TEST(XRealFiles, TheSceneManagerAsksTheSystemsLoaderFirst) {
  XLoaderHarness ours;
  scene::ISceneManager* smgr = ours.device->getSceneManager();
  EXPECT_NE(dynamic_cast<volq::CXMeshFileLoader*>(smgr->getMeshLoader(smgr->getMeshLoaderCount() - 1)),
            nullptr);
  // Only the system's loader reports the end of binary data.
  ASSERT_NE(smgr->getMesh((kModelDir + "test_cube_binary.x").c_str()), nullptr);
  EXPECT_EQ(ours.logger->count("VOLQ Object: getNextToken reached end!!"), 1);
}

TEST(XRealFiles, CompressedFileIsRefused) {
  XLoaderHarness ours;
  EXPECT_EQ(ours.device->getSceneManager()->getMesh((kModelDir + "test_cube_compressed.x").c_str()),
            nullptr);
  EXPECT_EQ(ours.logger->messages,
            std::vector<std::string>{"Only uncompressed x files currently supported."});
}
