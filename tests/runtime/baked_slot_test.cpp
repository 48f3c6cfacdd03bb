// Baked text scenes in slots: the same loading and evaluation through the baked access
// entries, and the binary cache that the slot writes loads back into the same scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/engine_singletons.h"
#include "runtime/lights.h"
#include "runtime/objects.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"
#include "runtime_test_support.h"
#include "scene/baked_binary.h"
#include "scene/baked_scene.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

// Frames 0 to 10 at 10 per second give a 1000 ms scene; Mesh.1 is a NullObject, and Mesh.2 names
// the same file as Mesh.0.
const char* SCENE_TEXT =
    "[Scene]\nfps = 10\nframestart = 0\nframeend = 10\nbackdropcolor = 0 1 0\n"
    "totalmeshs = 3\ntotallights = 1\n"
    "[Camera]\nfovAngles.0 = 60 45\npos.0 = 0 0 -50\nrot.0 = 0 0 0\n"
    "[Mesh.0]\nname = Box\nfilename = objects\\box.lwo\nisanimated = 1\nisscalechange = 1\n"
    "pos.0 = 0 0 0\npos.10 = 10 0 0\nrot.0 = 0 0 0\nscale.0 = 2 2 2\n"
    "[Mesh.1]\nname = Pivot\nfilename = NullObject\n"
    "[Mesh.2]\nname = Box copy\nfilename = objects\\box.lwo\npos.0 = 0 5 0\nrot.0 = 0 0 0\n"
    "[Light.0]\nname = Spot\ntype = 3\nconeangles = 40 10\ncolor = 0.5 0 0\nintensity = 0.25\n"
    "pos.0 = 1 2 3\nrot.0 = 0 0 0\n";

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test needs a display and a 160 by 120 device, and works in a scratch directory so the
// relative paths below land there.
class BakedSlot : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    enterTestScratch();
    std::filesystem::create_directories("objects");
    // The scene names objects\box.lwo while only objects/box.x is written, so the loaded meshes
    // the checks expect depend on the loader finding this file.
    writeFileHere("objects/box.x", cubeXText(5, 1, 0, 0));
    writeFileHere("scene.lws.ini", SCENE_TEXT);
  }
};

// Checks what the scene above gives at 950 ms.
void expectSceneAt950(int objBase, int lightId) {
  // Object ids are objBase plus the mesh index: the box at objBase, the NullObject gets none at
  // objBase + 1, the copy at objBase + 2.
  ObjectRecord* box = getObject(objBase);
  ObjectRecord* copy = getObject(objBase + 2);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(getObject(objBase + 1), nullptr);
  EXPECT_NEAR(box->node->getPosition().X, 5.0f, 1e-4);
  EXPECT_EQ(box->node->getScale(), core::vector3df(2, 2, 2));
  EXPECT_EQ(copy->node->getPosition(), core::vector3df(0, 5, 0));
  EXPECT_EQ(copy->node->getScale(), core::vector3df(1, 1, 1));
  // Both nodes hold one mesh pointer, so the file named twice is loaded once.
  EXPECT_EQ(static_cast<scene::IMeshSceneNode*>(copy->node)->getMesh(),
            static_cast<scene::IMeshSceneNode*>(box->node)->getMesh());
  // Backdrop colour 0 1 0 becomes opaque green.
  EXPECT_EQ(clearColor, 0xFF00FF00u);
  EXPECT_NEAR(camera->getFOV(), 0.81913f, 1e-4);
  EXPECT_EQ(cameraRig->getPosition(), core::vector3df(0, 0, -50));
  LightRecord* light = getLight(lightId);
  ASSERT_NE(light, nullptr);
  const video::SLight& data = light->node->getLightData();
  EXPECT_EQ(data.Type, video::ELT_SPOT);
  // Cone angles 40 10 are checked as an outer cone of 40 and an inner cone of 30.
  EXPECT_FLOAT_EQ(data.InnerCone, 30.0f);
  EXPECT_FLOAT_EQ(data.OuterCone, 40.0f);
  // Colour 0.5 0 0 gives red 127; intensity 0.25 leaves no trace.
  EXPECT_EQ(data.DiffuseColor.toSColor(), video::SColor(255, 127, 0, 0));  // the format has no intensity
  EXPECT_EQ(light->node->getPosition(), core::vector3df(1, 2, 3));
}

}  // namespace

TEST_F(BakedSlot, TextSceneLoadsAndEvaluatesThroughTheSameSlot) {
  // The third and fourth arguments are the object and light id bases, as the second slot's call
  // with 10 and 5 shows.
  ASSERT_EQ(loadSceneSlot("scene.lws.ini", 1, 1, 0, 0, 0, "d", 0), 0);
  EXPECT_EQ(getSceneSlot(1)->scene->format, 0);
  // 10 frames at 10 per second is 1000 ms.
  EXPECT_EQ(sceneLengthMs(), 1000);
  evaluateSceneSlot(1, 950);
  expectSceneAt950(1, 0);
}

TEST_F(BakedSlot, SavedCacheIsTheSceneItWasMadeFrom) {
  ASSERT_EQ(loadSceneSlot("scene.lws.ini", 1, 1, 0, 0, 0, "d", 0), 0);
  ASSERT_EQ(saveSlotBinary(1, "scene.lws.ini.bin"), 0);
  BakedScene* scene = loadBakedScene("scene.lws.ini");
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(writeBakedSceneBinary(scene, "direct.bin"), 0);
  freeBakedScene(scene);
  // Equal bytes mean saving from a slot writes exactly what writing the freshly loaded scene
  // directly writes.
  EXPECT_EQ(fileBytes("scene.lws.ini.bin"), fileBytes("direct.bin"));

  // The cache loaded into slot 2 with bases 10 and 5 gives the same scene at those ids.
  ASSERT_EQ(loadSceneSlot("scene.lws.ini.bin", 2, 10, 5, 0, 0, "e", 0), 0);
  EXPECT_EQ(getSceneSlot(2)->scene->format, 0);
  evaluateSceneSlot(2, 950);
  expectSceneAt950(10, 5);
}

TEST_F(BakedSlot, OnlyALoadedBakedSceneIsSaved) {
  // Slot 1 is still empty here: -1 and no file.
  EXPECT_EQ(saveSlotBinary(1, "empty.bin"), -1);
  EXPECT_FALSE(std::filesystem::exists("empty.bin"));
  writeIffSceneHere("scene.volq", 10, 30.0f, 0, [](IffWriter*) {});
  ASSERT_EQ(loadSceneSlot("scene.volq", 1, 1, 0, 0, 0, "d", 0), 0);
  // An IFF scene reports success but no file is written.
  EXPECT_EQ(saveSlotBinary(1, "iff.bin"), 0);
  EXPECT_FALSE(std::filesystem::exists("iff.bin"));
  ASSERT_EQ(loadSceneSlot("scene.lws.ini", 1, 1, 0, 0, 0, "d", 0), 0);
  // A path whose directories do not exist returns -1.
  EXPECT_EQ(saveSlotBinary(1, "no/such/dir/scene.bin"), -1);
}
