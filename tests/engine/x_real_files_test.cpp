// Real .x files written elsewhere (Debian's assimp test models: text, binary, 32-bit floats,
// vertex colours, an animated skinned mesh, a compressed file), read by the system's loader
// through the scene manager and by the engine's own loader on a second device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "x_test_support.h"

using namespace irr;

namespace {

const std::string kModelDir = "/usr/share/assimp/models/X/";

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

}  // namespace

// Both loaders agree on buffers, vertex and index counts, bounds, frames and joints. Colours
// differ where a Part says so: a float colour becomes 8 bits by truncation here, while the
// engine's loader rounds, so each channel of ours is the engine's or one below it.
TEST(XRealFiles, MatchTheEnginesOwnLoader) {
  const char* files[] = {"test.x",         "test_cube_text.x", "test_cube_binary.x",
                         "fromtruespace_bin32.x", "kwxport_test_cubewithvcolors.x",
                         "anim_test.x",    "Testwuson.X",      "BCN_Epileptic.X"};
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string path = kModelDir + name;
    XLoaderHarness ours;
    scene::IAnimatedMesh* a = ours.device->getSceneManager()->getMesh(path.c_str());
    scene::IAnimatedMesh* b = engine->getSceneManager()->getMesh(path.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const XMeshSummary sa = summarize(a), sb = summarize(b);
    EXPECT_EQ(sa.buffers, sb.buffers);
    EXPECT_EQ(sa.box.MinEdge, sb.box.MinEdge);
    EXPECT_EQ(sa.box.MaxEdge, sb.box.MaxEdge);
    EXPECT_EQ(sa.frames, sb.frames);
    EXPECT_EQ(sa.joints, sb.joints);
    EXPECT_TRUE(ours.logger->onlyWarnings);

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
