// Objects in a real window: the node kind follows the mesh's frames, names are found as the
// data's Windows tools wrote them, instances share meshes, and shadows turn a static object
// into an animated one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/engine_singletons.h"
#include "platform/message_output.h"
#include "runtime/objects.h"
#include "runtime_test_support.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

class Objects : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    enterTestScratch();
    writeFileHere("box.x", cubeXText(5, 1, 0, 0));
    writeFileHere("walker.x", animatedCubeXText(5));
    writeImageHere("land.terrain_height.bmp", 16, 16, video::SColor(255, 0, 0, 0));
  }
};

}  // namespace

TEST_F(Objects, NodeKindFollowsTheMeshFrames) {
  loadObject("box.x", 1);
  loadObject("walker.x", 2);
  loadObject("land.terrain.layer1.x", 3);
  ObjectRecord* box = getObject(1);
  ObjectRecord* walker = getObject(2);
  ObjectRecord* land = getObject(3);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(box->isStatic, 1);
  EXPECT_EQ(box->node->getType(), scene::ESNT_MESH);
  EXPECT_EQ(walker->isStatic, 0);
  EXPECT_EQ(walker->node->getType(), scene::ESNT_ANIMATED_MESH);
  EXPECT_EQ(static_cast<scene::IAnimatedMeshSceneNode*>(walker->node)->getAnimationSpeed(), 0.0f);
  EXPECT_EQ(land->isTerrain, 1);
  EXPECT_EQ(land->isStatic, 1);
  EXPECT_EQ(land->node, nullptr);
  EXPECT_EQ(objectNode(land)->getType(), scene::ESNT_TERRAIN);
}

TEST_F(Objects, NamesAreFoundAsWindowsFoundThem) {
  std::filesystem::create_directories("Meshes");
  writeFileHere("Meshes/Crate.X", cubeXText(2, 0, 1, 0));
  loadObject("meshes\\crate.x", 1);
  EXPECT_NE(getObject(1), nullptr);
  loadObject("BOX.X", 2);
  EXPECT_NE(getObject(2), nullptr);
  // A bare name is the current directory's, not one the engine remembers.
  std::filesystem::current_path("Meshes");
  loadObject("box.x", 3);
  EXPECT_EQ(getObject(3), nullptr);
}

TEST_F(Objects, FailuresStoreNothing) {
  int before = messageBoxCount();
  loadObject("missing.x", 1);
  EXPECT_EQ(getObject(1), nullptr);
  // A name longer than a path can be is not cut down to some other file's name: cut after
  // 2047 characters this one would be box.x.
  std::string longName;
  for (int i = 0; i < 1021; i++) longName += "./";
  loadObject((longName + "box.xyz").c_str(), 1);
  EXPECT_EQ(getObject(1), nullptr);
  // A directory is no mesh file, whatever its name.
  std::filesystem::create_directories("folder.x");
  loadObject("folder.x", 1);
  EXPECT_EQ(getObject(1), nullptr);
  EXPECT_EQ(messageBoxCount(), before);  // the callers report it
  loadObject("box.x", 1000);
  EXPECT_STREQ(lastMessageBoxText(), "fail to add to list id=1000 > max\n");
  loadObject("box.x", 1);
  ObjectRecord* first = getObject(1);
  loadObject("box.x", 1);
  EXPECT_EQ(getObject(1), first);
  EXPECT_STREQ(lastMessageBoxText(), "fail to add to list id=1 already added\n");
  instanceObject(1, 1);
  loadObject("land.terrain.layer1.x", 1);
  // Refused objects leave no node behind.
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 1);
  EXPECT_EQ(countRootNodes(scene::ESNT_TERRAIN), 0);
  before = messageBoxCount();
  removeObject(5);
  removeObject(-1);
  EXPECT_EQ(messageBoxCount(), before);
}

TEST_F(Objects, InstancesShareTheSourceMesh) {
  loadObject("box.x", 1);
  loadObject("walker.x", 2);
  loadObject("land.terrain.layer1.x", 3);
  instanceObject(1, 10);
  instanceObject(2, 11);
  instanceObject(3, 12);
  instanceObject(4, 13);
  instanceObject(-1, 14);
  ObjectRecord* box = getObject(10);
  ObjectRecord* walker = getObject(11);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(getObject(12), nullptr);
  EXPECT_EQ(getObject(13), nullptr);
  EXPECT_EQ(getObject(14), nullptr);
  EXPECT_EQ(box->isStatic, 1);
  EXPECT_EQ(static_cast<scene::IMeshSceneNode*>(box->node)->getMesh(), getObject(1)->mesh);
  EXPECT_EQ(walker->isStatic, 0);
  EXPECT_EQ(static_cast<scene::IAnimatedMeshSceneNode*>(walker->node)->getAnimationSpeed(), 0.0f);
  // The instance outlives its source.
  removeObject(1);
  EXPECT_EQ(getObject(1), nullptr);
  instanceObject(10, 20);
  EXPECT_NE(getObject(20), nullptr);
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 2);
}

// On purpose: the depth is always object 1's, the mesh viewer's object.
TEST_F(Objects, DepthOfObjectOne) {
  EXPECT_EQ(firstObjectDepth(), 0.0f);
  loadObject("land.terrain.layer1.x", 1);
  EXPECT_EQ(firstObjectDepth(), 0.0f);
  removeObject(1);
  loadObject("box.x", 2);
  EXPECT_EQ(firstObjectDepth(), 0.0f);
  loadObject("box.x", 1);
  EXPECT_FLOAT_EQ(firstObjectDepth(), 10.0f);
}

TEST_F(Objects, ShadowTurnsAStaticObjectIntoAnAnimatedOne) {
  loadObject("box.x", 1);
  instanceObject(1, 2);
  loadObject("land.terrain.layer1.x", 3);
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    scene::ISceneNode* old = getObject(id)->node;
    enableObjectShadow(id);
    ObjectRecord* object = getObject(id);
    EXPECT_EQ(object->isStatic, 0);
    ASSERT_EQ(object->node->getType(), scene::ESNT_ANIMATED_MESH);
    EXPECT_NE(object->node, old);
    auto* node = static_cast<scene::IAnimatedMeshSceneNode*>(object->node);
    EXPECT_GT(node->getMesh()->getMeshBufferCount(), 0u);  // the instance still shows the box
    int shadows = 0;
    for (scene::ISceneNode* child : node->getChildren()) {
      if (child->getType() == scene::ESNT_SHADOW_VOLUME) shadows++;
    }
    EXPECT_EQ(shadows, 1);
  }
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 0);
  EXPECT_EQ(sceneManager->getShadowColor(), video::SColor(150, 0, 0, 0));
  scene::ISceneNode* terrain = objectNode(getObject(3));
  enableObjectShadow(3);
  EXPECT_EQ(objectNode(getObject(3)), terrain);
  EXPECT_EQ(getObject(3)->isStatic, 1);
  enableObjectShadow(9);
}
