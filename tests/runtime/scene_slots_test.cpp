// Scene slots in a real window: a scene becomes nodes under consecutive ids, shared mesh files
// load once per directory, and a slot shows, hides, unloads and saves what it made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "engine/particle_box_emitter.h"
#include "platform/message_output.h"
#include "runtime/fx_emitters.h"
#include "runtime/lights.h"
#include "runtime/objects.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"
#include "runtime_test_support.h"
#include "scene/baked_scene.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

// Follows next from visibleLights to the end of the chain, so an empty chain counts 0; the tests
// use it to see which lights showing and hiding put in or take out.
int chainLength() {
  int n = 0;
  for (LightRecord* l = visibleLights; l; l = l->next) n++;
  return n;
}

// Two boxes on one mesh file, a null object between them, a ball, two lights and one emitter.
void writeMixedScene(const std::string& name) {
  // The mesh file names are the object name and the lowercased layer, as the later message
  // 'box.layer1.x' shows; both boxes read this one file.
  writeFileHere("box.layer1.x", cubeXText(5, 1, 0, 0));
  writeFileHere("ball.layer2.x", cubeXText(3, 0, 1, 0));
  writeImageHere("spark.png", 4, 4, video::SColor(255, 255, 255, 255));
  // Frame end 30 at 30 fps, scene render options 0; the layers and items follow in the order
  // written.
  writeIffSceneHere(name, 30, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "box:Layer1", "box");
    // The trailing 0 makes this layer a null object: it still sits between the boxes in the layer
    // order, so the copy lands two ids after the first box.
    iffObjectLayer(w, "ghost:Layer1", "ghost", 0);
    iffObjectLayer(w, "box:Layer1 copy", "box");
    iffObjectLayer(w, "ball:Layer2", "ball");
    // Each light takes the next id from the slot's light base, in the order written.
    for (const char* light : {"Key", "Fill"}) {
      iffOpenChunk(w, "LIGH");
      iffStringChunk(w, "NAME", light);
      iffCloseChunk(w);
    }
    // The particle limit written here comes back as the emitter's maximum particle count, 40.
    iffOpenChunk(w, "FXEM");
    iffStringChunk(w, "NAME", "Sparks");
    iffOpenChunk(w, "PRPS");
    iffPropString(w, "HyperVoxelImage", "spark.png");
    iffPropInt(w, "ParticleLimit", 40);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffCamera(w, "Camera", 60);
    // Only the three meshes are placed; the null object has no item.
    iffItemAt(w, "box:Layer1", 0, 0, 0);
    iffItemAt(w, "box:Layer1 copy", 20, 0, 0);
    iffItemAt(w, "ball:Layer2", -20, 0, 0);
  });
}

// Skips every test without an X display; otherwise each test gets a 160 x 120 device and a scratch
// directory of its own.
class SceneSlots : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    dir = enterTestScratch();
  }
  std::string dir;
};

}  // namespace

TEST_F(SceneSlots, SceneBecomesNodesUnderConsecutiveIds) {
  writeMixedScene("mixed.volq");
  // Slot 2, objects from id 10, lights from 3, emitters from 7, directory "demo"; the last
  // argument 0 makes a normal slot, where 1 makes an extra hung under the camera rig. A return of
  // 0 is success, -1 failure.
  ASSERT_EQ(loadSceneSlot("mixed.volq", 2, 10, 3, 7, 0, "demo", 0), 0);
  SceneSlot* s = getSceneSlot(2);
  EXPECT_EQ(s->loaded, 1);
  EXPECT_EQ(s->scene->format, 1);
  EXPECT_STREQ(s->directory, "demo");
  EXPECT_EQ(s->objBase, 10);
  EXPECT_EQ(s->lightBase, 3);
  EXPECT_EQ(s->emitterBase, 7);

  // Layer order gives the ids: box 10, null object 11, copy 12, ball 13.
  ObjectRecord* box = getObject(10);
  ObjectRecord* copy = getObject(12);
  ObjectRecord* ball = getObject(13);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(getObject(11), nullptr);  // the null object takes no id
  EXPECT_EQ(getObject(14), nullptr);
  // The second box shows the first one's mesh through a node of its own.
  EXPECT_NE(copy->node, box->node);
  EXPECT_EQ(static_cast<scene::IMeshSceneNode*>(copy->node)->getMesh(),
            static_cast<scene::IMeshSceneNode*>(box->node)->getMesh());
  EXPECT_NE(ball->mesh, box->mesh);
  // Three mesh nodes in all: the two boxes and the ball, and none for the null object.
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 3);
  // Placed by the evaluation at 0 that ends the load.
  EXPECT_EQ(copy->node->getPosition(), core::vector3df(20, 0, 0));
  EXPECT_EQ(ball->node->getPosition(), core::vector3df(-20, 0, 0));

  ASSERT_NE(getLight(3), nullptr);
  ASSERT_NE(getLight(4), nullptr);
  EXPECT_EQ(getLight(5), nullptr);
  ASSERT_NE(getFxEmitter(7), nullptr);
  EXPECT_EQ(getFxEmitter(8), nullptr);
  auto* emitter = dynamic_cast<CParticleBoxEmitter*>(getFxEmitter(7)->node->getEmitter());
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->getMaxParticleCount(), 40);

  // A fresh slot is hidden, its lights out of the chain.
  EXPECT_FALSE(box->node->isVisible());
  EXPECT_FALSE(getLight(3)->node->isVisible());
  EXPECT_FALSE(getFxEmitter(7)->node->isVisible());
  // Loading alone links no light into the visible chain.
  EXPECT_EQ(chainLength(), 0);

  showSceneSlot(2);
  EXPECT_TRUE(box->node->isVisible());
  EXPECT_TRUE(ball->node->isVisible());
  EXPECT_TRUE(getFxEmitter(7)->node->isVisible());
  // Showing links the slot's lights in id order, 3 then 4.
  ASSERT_EQ(chainLength(), 2);
  EXPECT_EQ(visibleLights, getLight(3));
  EXPECT_EQ(visibleLights->next, getLight(4));

  hideSceneSlot(2);
  EXPECT_FALSE(copy->node->isVisible());
  EXPECT_EQ(chainLength(), 0);

  // Shown again before the unload, so the unload itself must pull both lights out of the chain,
  // leaving visibleLights null.
  showSceneSlot(2);
  unloadSceneSlot(2);
  EXPECT_EQ(s->loaded, 0);
  EXPECT_EQ(s->scene, nullptr);
  for (int id : {10, 12, 13}) EXPECT_EQ(getObject(id), nullptr) << id;
  EXPECT_EQ(getLight(3), nullptr);
  EXPECT_EQ(getFxEmitter(7), nullptr);
  EXPECT_EQ(visibleLights, nullptr);
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 0);
  EXPECT_EQ(countRootNodes(scene::ESNT_LIGHT), 0);
  EXPECT_EQ(countRootNodes(scene::ESNT_PARTICLE_SYSTEM), 0);
}

TEST_F(SceneSlots, MeshFilesAreSharedWithinOneDirectoryWhateverItsCase) {
  writeMixedScene("mixed.volq");
  ASSERT_EQ(loadSceneSlot("mixed.volq", 0, 1, 0, 0, 0, "Demo/Part", 0), 0);
  // From now on the files cannot be loaded again: only a shared mesh gives a node.
  sceneManager->getMeshCache()->clear();
  std::filesystem::remove("box.layer1.x");
  std::filesystem::remove("ball.layer2.x");
  // "demo/part" differs from "Demo/Part" only in case, so it shares: the box at 5 and the ball at
  // 5 + 3 = 8.
  ASSERT_EQ(loadSceneSlot("mixed.volq", 1, 5, 2, 1, 0, "demo/part", 0), 0);
  EXPECT_NE(getObject(5), nullptr);
  EXPECT_NE(getObject(8), nullptr);
  // A different directory has nothing to share and no file to read, so neither the box at 9 nor
  // the ball at 12 is made.
  ASSERT_EQ(loadSceneSlot("mixed.volq", 2, 9, 4, 2, 0, "demo/other", 0), 0);
  EXPECT_EQ(getObject(9), nullptr);
  EXPECT_EQ(getObject(12), nullptr);
  // The first slot's objects stay the source of the shared ones after it goes.
  unloadSceneSlot(0);
  // Slot 1, still loaded in this directory under yet another case, supplies the box at 20.
  ASSERT_EQ(loadSceneSlot("mixed.volq", 3, 20, 6, 3, 0, "DEMO/PART", 0), 0);
  EXPECT_NE(getObject(20), nullptr);
}

TEST_F(SceneSlots, ReaderFollowsTheExtensionAndBadSlotsAreIgnored) {
  writeMixedScene("mixed.volq");
  writeFileHere("box.x", cubeXText(1, 1, 1, 1));
  // A .x name has no scene reader, so the load fails and the slot stays unloaded.
  EXPECT_EQ(loadSceneSlot("box.x", 1, 1, 0, 0, 0, "", 0), -1);
  EXPECT_EQ(getSceneSlot(1)->loaded, 0);
  // Missing files fail under both scene extensions.
  EXPECT_EQ(loadSceneSlot("missing.volq", 1, 1, 0, 0, 0, "", 0), -1);
  EXPECT_EQ(loadSceneSlot("missing.lws.ini", 1, 1, 0, 0, 0, "", 0), -1);
  EXPECT_EQ(getSceneSlot(1)->loaded, 0);
  // Slots 60 and -1 are out of range: load and save return -1 and the other calls do nothing, nor
  // may they crash.
  for (int slot : {60, -1}) {
    EXPECT_EQ(loadSceneSlot("mixed.volq", slot, 1, 0, 0, 0, "", 0), -1);
    EXPECT_EQ(saveSlotBinary(slot, "x.bin"), -1);
    showSceneSlot(slot);
    hideSceneSlot(slot);
    hideExtraSlot(slot);
    showExtraEmitters(slot);
    unloadSceneSlot(slot);
  }
  EXPECT_EQ(getObject(1), nullptr);
}

TEST_F(SceneSlots, LoadingIntoALoadedSlotUnloadsTheOldScene) {
  writeMixedScene("mixed.volq");
  writeIffSceneHere("one.volq", 10, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "ball:Layer2", "ball");
    iffItemAt(w, "ball:Layer2", 0, 0, 0);
  });
  // The old scene fills ids 1, 3 and 4 with meshes, lights 0 and 1 and emitter 0.
  ASSERT_EQ(loadSceneSlot("mixed.volq", 4, 1, 0, 0, 0, "d", 0), 0);
  // The ids of the old scene must be freed though the new one uses other bases.
  ASSERT_EQ(loadSceneSlot("one.volq", 4, 100, 10, 10, 0, "d", 0), 0);
  for (int id : {1, 3, 4}) EXPECT_EQ(getObject(id), nullptr) << id;
  EXPECT_EQ(getLight(0), nullptr);
  EXPECT_EQ(getFxEmitter(0), nullptr);
  EXPECT_NE(getObject(100), nullptr);
  // Only the new ball's node is left.
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 1);
}

TEST_F(SceneSlots, ExtrasHangUnderTheRigWithoutLights) {
  writeMixedScene("mixed.volq");
  // As an extra, the slot records its light base but makes no lights, and its nodes hang under the
  // camera rig.
  ASSERT_EQ(loadSceneSlot("mixed.volq", 5, 1, 30, 0, 0, "d", 1), 0);
  EXPECT_EQ(getSceneSlot(5)->lightBase, 30);
  EXPECT_EQ(getLight(30), nullptr);
  EXPECT_EQ(countRootNodes(scene::ESNT_LIGHT), 0);
  ObjectRecord* box = getObject(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->node->getParent(), cameraRig);
  EXPECT_EQ(getFxEmitter(0)->node->getParent(), cameraRig);

  // Another scene's lit slot keeps its chain while the extra comes and goes.
  ASSERT_EQ(loadSceneSlot("mixed.volq", 6, 10, 0, 5, 0, "d", 0), 0);
  showSceneSlot(6);
  showSceneSlot(5);
  EXPECT_EQ(chainLength(), 2);
  // Hiding an extra moves its objects a million units back while they stay visible, and hides its
  // emitters.
  hideExtraSlot(5);
  EXPECT_EQ(box->node->getPosition(), core::vector3df(0, 0, -1000000.0f));
  EXPECT_TRUE(box->node->isVisible());
  EXPECT_FALSE(getFxEmitter(0)->node->isVisible());
  showExtraEmitters(5);
  EXPECT_TRUE(getFxEmitter(0)->node->isVisible());
  hideSceneSlot(5);
  EXPECT_EQ(chainLength(), 2);
  unloadSceneSlot(5);
  EXPECT_EQ(chainLength(), 2);
  // Light 0 belongs to slot 6 and outlives the extra.
  EXPECT_NE(getLight(0), nullptr);
}

TEST_F(SceneSlots, WarningsOnlyWhenVerbose) {
  writeImageHere("spark.png", 4, 4, video::SColor(255, 255, 255, 255));
  // Three faults: a mesh file that does not exist, an emitter without an image, and an emitter
  // whose image is missing.
  writeIffSceneHere("broken.volq", 10, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "lost:Layer1", "lost");
    for (const char* image : {"", "nothing.png"}) {
      iffOpenChunk(w, "FXEM");
      iffStringChunk(w, "NAME", "E");
      iffOpenChunk(w, "PRPS");
      if (*image) iffPropString(w, "HyperVoxelImage", image);
      iffCloseChunk(w);
      iffCloseChunk(w);
    }
  });
  int before = messageBoxCount();
  // Emitters start at 4, so the second one is id 5.
  ASSERT_EQ(loadSceneSlot("broken.volq", 1, 1, 0, 4, 0, "d", 0), 0);
  EXPECT_EQ(messageBoxCount(), before);
  verboseSceneLoad = 1;
  // Loading into the same slot again unloads the first load; verbose now, each of the three faults
  // gives one message box.
  ASSERT_EQ(loadSceneSlot("broken.volq", 1, 1, 0, 4, 0, "d", 0), 0);
  EXPECT_EQ(messageBoxCount(), before + 3);
  EXPECT_STREQ(lastMessageBoxText(), "The fxemitter id=5 image file='nothing.png' cannot be loaded");
}

// On purpose: the message still warns of corruption, as on Windows, though the surfaces are cut to 65.
TEST_F(SceneSlots, TooManySurfacesAreAlwaysReported) {
  writeFileHere("box.layer1.x", cubeXText(5, 1, 0, 0));
  writeIffSceneHere("many.volq", 10, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "box:Layer1", "box");
    iffOpenChunk(w, "SOBJ");
    iffStringChunk(w, "FNAM", "box.lwo");
    iffStringChunk(w, "NAME", "box");
    for (int i = 0; i < 66; i++) {
      iffOpenChunk(w, "SURF");
      iffStringChunk(w, "NAME", "s" + std::to_string(i));
      iffCloseChunk(w);
    }
    iffCloseChunk(w);
  });
  int before = messageBoxCount();
  // In this harness message boxes are written to stderr, while traces go to stdout.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int loaded = loadSceneSlot("many.volq", 1, 1, 0, 0, 0, "d", 0);
  std::string traces = testing::internal::GetCapturedStdout();
  std::string boxes = testing::internal::GetCapturedStderr();
  ASSERT_EQ(loaded, 0);
  // The slot's message, then the surface setup's own trace and message.
  EXPECT_EQ(boxes,
            "The object id=1 'box.layer1.x' numSurfaces=66 > NOF_SURFACE_MAX=65. Will result in corruption\n"
            "surfaceSetup(): numSurfaces=66 > MAX_SURFACES=65\n");
  EXPECT_EQ(messageBoxCount(), before + 2);
  EXPECT_EQ(traces, "surfaceSetup(): numSurfaces=66 > MAX_SURFACES=65\n\n");  // the trace's own line end, then puts
  ObjectRecord* object = getObject(1);
  ASSERT_NE(object, nullptr);
  // The object keeps only 65 of the 66 surfaces.
  EXPECT_EQ(object->numSurfaces, 65);
  // Evaluations go on with the first 65 and report nothing more.
  before = messageBoxCount();
  evaluateSceneSlot(1, 100);
  EXPECT_EQ(messageBoxCount(), before);
}

TEST_F(SceneSlots, ShadowsNeedTheSceneAndTheObjectToAskForThem) {
  writeFileHere("box.layer1.x", cubeXText(5, 1, 0, 0));
  const struct {
    int renderOpts, shadowOpts, isStatic;
  } cases[] = {{1, 2, 0}, {1, 1, 1}, {0, 2, 1}, {3, 6, 0}};
  // The counter serves as slot, id offset and file name at once.
  int slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(slot);
    std::string name = "shadow" + std::to_string(slot) + ".volq";
    writeIffSceneHere(name, 10, 30.0f, c.renderOpts, [&](IffWriter* w) {
      iffObjectLayer(w, "box:Layer1", "box", 8, c.shadowOpts);
      iffItemAt(w, "box:Layer1", 0, 0, 0);
    });
    // Each scene in its own directory, so that the mesh is loaded afresh.
    ASSERT_EQ(loadSceneSlot(name.c_str(), slot, 10 + slot, 0, 0, 0, name.c_str(), 0), 0);
    ObjectRecord* object = getObject(10 + slot);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->isStatic, c.isStatic);
    int shadows = 0;
    for (scene::ISceneNode* child : object->node->getChildren()) {
      if (child->getType() == scene::ESNT_SHADOW_VOLUME) shadows++;
    }
    EXPECT_EQ(shadows, c.isStatic ? 0 : 1);
    slot++;
  }
}

// On purpose: the length is always slot 1's, the scene viewer's slot.
TEST_F(SceneSlots, SceneLengthOfSlotOne) {
  const struct {
    int frameEnd;
    float fps;
    int length;
  } cases[] = {{100, 25, 4000}, {100, 30, 3333}, {0, 30, 0}, {100, 0, 0}};
  // With slot 1 never loaded the length is 0.
  EXPECT_EQ(sceneLengthMs(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    writeIffSceneHere("len.volq", c.frameEnd, c.fps, 0, [](IffWriter*) {});
    // Each load reuses slot 1, replacing the scene before it.
    ASSERT_EQ(loadSceneSlot("len.volq", 1, 1, 0, 0, 0, "d", 0), 0);
    EXPECT_EQ(sceneLengthMs(), c.length);
  }
  unloadSceneSlot(1);
  // Unloading slot 1 brings the length back to 0.
  EXPECT_EQ(sceneLengthMs(), 0);
}

TEST_F(SceneSlots, ObjectsPastTheListAreRefusedAndTheRestWork) {
  writeFileHere("box.layer1.x", cubeXText(1, 1, 0, 0));
  writeIffSceneHere("crowd.volq", 1, 30.0f, 0, [](IffWriter* w) {
    // 1010 objects from id 1 ask for ids up to 1010.
    for (int i = 0; i < 1010; i++) iffObjectLayer(w, "box:Layer1 " + std::to_string(i), "box");
  });
  int before = messageBoxCount();
  ASSERT_EQ(loadSceneSlot("crowd.volq", 0, 1, 0, 0, 0, "d", 0), 0);
  // The list holds ids up to 999, so 999 objects get nodes.
  EXPECT_NE(getObject(999), nullptr);
  // One refusal for the first id past the list, not one per object.
  EXPECT_EQ(messageBoxCount(), before + 1);
  EXPECT_STREQ(lastMessageBoxText(), "fail to add to list id=1000 > max\n");
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 999);
  // Showing, evaluating and unloading must work on the 999 that were made, and unloading removes
  // every one of them.
  showSceneSlot(0);
  evaluateSceneSlot(0, 10);
  unloadSceneSlot(0);
  EXPECT_EQ(countRootNodes(scene::ESNT_MESH), 0);
}
