// Scene evaluation in a real window: what a slot's scene says at a time reaches the nodes,
// the lights, the emitters, the camera through the rig and the frame's clear colour.
#include <gtest/gtest.h>

#include <cmath>

#include "common/engine_singletons.h"
#include "engine/particle_box_emitter.h"
#include "platform/message_output.h"
#include "runtime/fx_emitters.h"
#include "runtime/lights.h"
#include "runtime/objects.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"
#include "runtime_test_support.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

// One degree in radians, used to turn the tests' degree figures into the radians that the channels
// and properties hold.
const float RAD = 1.0f / 57.29577951308232f;

// One value per frame: start, start + step, and so on, so ramp(31, 0, 2) ends at 60 on frame 30.
std::vector<float> ramp(int frames, float start, float step) {
  std::vector<float> v;
  for (int f = 0; f < frames; f++) v.push_back(start + step * f);
  return v;
}

// Cone and edge are given in degrees and written in radians. The ambient is fixed at (0.2, 0.4,
// 0.6), which every light reads back as 51, 102, 153.
void iffLight(IffWriter* w, const std::string& name, int type, float r, float g, float b,
              float intensity, int falloff = 0, float range = 0, float cone = 0, float edge = 0) {
  iffOpenChunk(w, "LIGH");
  iffStringChunk(w, "NAME", name);
  iffOpenChunk(w, "PRPS");
  iffPropInt(w, "type", type);
  iffPropVector(w, "rawColor", r, g, b);
  iffPropFloat(w, "intensity", intensity);
  iffPropInt(w, "falloff", falloff);
  iffPropFloat(w, "range", range);
  iffPropFloatPair(w, "coneAngles", cone * RAD, edge * RAD);
  iffPropVector(w, "ambient", 0.2f, 0.4f, 0.6f);
  iffCloseChunk(w);
  iffCloseChunk(w);
}

// Only the backdrop's zenith colour is written. The tests read it back as the frame's clear
// colour.
void iffBackdrop(IffWriter* w, float r, float g, float b) {
  iffOpenChunk(w, "BKDR");
  iffOpenChunk(w, "PRPS");
  iffPropVector(w, "zenith", r, g, b);
  iffCloseChunk(w);
  iffCloseChunk(w);
}

// Each component is compared within the tolerance, so interpolated and converted values need not
// match bit for bit.
void expectVector(const core::vector3df& v, float x, float y, float z, float tolerance = 1e-3f) {
  EXPECT_NEAR(v.X, x, tolerance);
  EXPECT_NEAR(v.Y, y, tolerance);
  EXPECT_NEAR(v.Z, z, tolerance);
}

class SceneEvaluation : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    enterTestScratch();
    // A red cube of half size 10 under the file name that the scenes' "box:Layer1" objects load.
    // The scenes give its source as "box", and the cube's emissive red makes it show without
    // lights.
    writeFileHere("box.layer1.x", cubeXText(10, 1, 0, 0));
  }
};

}  // namespace

TEST_F(SceneEvaluation, ObjectsTakeTheirPlacementAtEachTime) {
  writeIffSceneHere("move.volq", 30, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "box:Layer1", "box");
    iffChannelGroup(w, "Volq.World:box:Layer1",
                    {{"Position.X", ramp(31, 0, 2)}, {"Position.Y", iffHold(5)}, {"Position.Z", iffHold(-1)},
                     {"Rotation.H", ramp(31, 0, 3 * RAD)}, {"Scale.X", ramp(31, 1, 0.1f)},
                     {"Scale.Y", iffHold(1)}, {"Scale.Z", iffHold(2)}});
  });
  // The scene goes into slot 3, and its box becomes object 1.
  ASSERT_EQ(loadSceneSlot("move.volq", 3, 1, 0, 0, 0, "d", 0), 0);
  scene::ISceneNode* node = getObject(1)->node;
  const struct {
    int t;
    float x, heading, scaleX;
  } cases[] = {{0, 0, 0, 1}, {500, 30, 45, 2.5f}, {250, 15, 22.5f, 1.75f}, {-100, 0, 0, 1}, {5000, 60, 90, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    evaluateSceneSlot(3, c.t);
    expectVector(node->getPosition(), c.x, 5, -1);
    // The heading channel, stored in radians, reaches the node's Y rotation in degrees.
    expectVector(node->getRotation(), 0, c.heading, 0);
    expectVector(node->getScale(), c.scaleX, 1, 2);
  }
  evaluateSceneSlot(4, 500);  // an empty slot: nothing moves
  evaluateSceneSlot(60, 500);
  // Neither slot 4 nor slot 60 moved the box, so it keeps x 60 from the 5000 ms case.
  expectVector(node->getPosition(), 60, 5, -1);
}

TEST_F(SceneEvaluation, LightsTakeColourSpotConesAndRange) {
  writeIffSceneHere("lights.volq", 10, 30.0f, 0, [](IffWriter* w) {
    iffLight(w, "Key", 1, 1.0f, 0.5f, 0.0f, 1.0f);
    iffLight(w, "Half", 1, 1.0f, 0.5f, 0.0f, 0.5f);
    iffLight(w, "Spot", 2, 1, 1, 1, 1, 0, 0, 30, 10);
    iffLight(w, "Falloff", 1, 1, 1, 1, 1, 1, 25);
    iffLight(w, "Sun", 0, 1, 1, 1, 1);
    iffLight(w, "Bright", 1, 2.0f, 1.5f, -1.0f, 1.0f);
    iffItemAt(w, "Key", 1, 2, 3, 0, 90 * RAD, 0);
  });
  // Lights are numbered from 10 in chunk order: Key 10, Half 11, Spot 12, Falloff 13, Sun 14 and
  // Bright 15.
  ASSERT_EQ(loadSceneSlot("lights.volq", 0, 1, 10, 0, 0, "d", 0), 0);
  auto data = [](int id) -> const video::SLight& { return getLight(id)->node->getLightData(); };
  auto expectColour = [](const video::SColorf& c, int r, int g, int b) {
    video::SColor s = c.toSColor();
    EXPECT_EQ(s.getRed(), (u32)r);
    EXPECT_EQ(s.getGreen(), (u32)g);
    EXPECT_EQ(s.getBlue(), (u32)b);
  };
  // Diffuse is colour times intensity: (1, 0.5, 0) at intensity 1 gives 255, 127, 0, and at
  // intensity 0.5 gives 127, 63, 0.
  expectColour(data(10).DiffuseColor, 255, 127, 0);
  expectColour(data(11).DiffuseColor, 127, 63, 0);
  // One ambient for all lights, from the scene.
  expectColour(data(10).AmbientColor, 51, 102, 153);
  expectColour(data(14).AmbientColor, 51, 102, 153);
  // Overbright channels are full, not wrapped round.
  expectColour(data(15).DiffuseColor, 255, 255, 0);

  // Type 2 makes a spot, 1 a point and 0 a directional light. Cone 30 with edge 10 gives an inner
  // cone of 30 - 10 = 20 and an outer cone of 30.
  EXPECT_EQ(data(12).Type, video::ELT_SPOT);
  EXPECT_NEAR(data(12).InnerCone, 20.0f, 1e-3);
  EXPECT_NEAR(data(12).OuterCone, 30.0f, 1e-3);
  // Without falloff the radius is 10000000, and with falloff 1 it is the range, 25. The
  // directional light keeps the 100 it was made with.
  EXPECT_FLOAT_EQ(data(12).Radius, 10000000.0f);
  EXPECT_EQ(data(13).Type, video::ELT_POINT);
  EXPECT_FLOAT_EQ(data(13).Radius, 25.0f);
  EXPECT_FLOAT_EQ(data(11).Radius, 10000000.0f);
  EXPECT_EQ(data(14).Type, video::ELT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(data(14).Radius, 100.0f);

  scene::ILightSceneNode* key = getLight(10)->node;
  expectVector(key->getPosition(), 1, 2, 3);
  // The pitch channel's 90 degrees lands on the node's X rotation.
  expectVector(key->getRotation(), 90, 0, 0);
}

// On purpose: the field of view is divided by 230, not 180; the demos were made to look right so.
TEST_F(SceneEvaluation, CameraFieldOfViewAndBackdrop) {
  const struct {
    float fov, radians;
  } cases[] = {{60, 0.81913f}, {45, 0.61435f}, {90, 1.22870f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fov);
    writeIffSceneHere("cam.volq", 10, 30.0f, 0, [&](IffWriter* w) {
      iffBackdrop(w, 0.2f, 0.4f, 0.6f);
      iffCamera(w, "Camera", c.fov);
      iffItemAt(w, "Camera", 0, 10, -100, 0, 0, 0);
    });
    // The clear colour is reset before each load, so each case shows that the load wrote it.
    clearColor = 0;
    ASSERT_EQ(loadSceneSlot("cam.volq", 1, 1, 0, 0, 0, "d", 0), 0);
    EXPECT_NEAR(camera->getFOV(), c.radians, 1e-4);
    // The zenith (0.2, 0.4, 0.6) becomes 0x33, 0x66 and 0x99, fully opaque.
    EXPECT_EQ(clearColor, 0xFF336699u);
    expectVector(cameraRig->getPosition(), 0, 10, -100);
    expectVector(camera->getPosition(), 0, 10, -100);
    // With zero rotation the target is one unit along +Z from the camera.
    expectVector(camera->getTarget(), 0, 10, -99);
  }
}

TEST_F(SceneEvaluation, CameraIndexIsKeptWithinTheCameras) {
  // The selector asks for camera -3 at frame 0 and camera 2 (one past the last) at frame 2.
  writeIffSceneHere("cams.volq", 2, 1.0f, 0, [](IffWriter* w) {
    iffCamera(w, "A", 60);
    iffCamera(w, "B", 60);
    iffItemAt(w, "A", 1, 0, 0);
    iffItemAt(w, "B", 2, 0, 0);
    iffChannelGroup(w, "MC", {{"CameraSelector", {-3, 0, 2}}});
  });
  // Loading already evaluates time 0: selector -3 is held to the first camera, A, at x 1.
  ASSERT_EQ(loadSceneSlot("cams.volq", 1, 1, 0, 0, 0, "d", 0), 0);
  expectVector(cameraRig->getPosition(), 1, 0, 0);
  // At one frame a second, 2000 ms is frame 2, and selector 2 is held to the last camera, B, at x
  // 2.
  evaluateSceneSlot(1, 2000);
  expectVector(cameraRig->getPosition(), 2, 0, 0);
}

TEST_F(SceneEvaluation, ExtraIsPlacedRelativeToItsOwnCamera) {
  writeIffSceneHere("main.volq", 10, 30.0f, 0, [](IffWriter* w) {
    iffBackdrop(w, 0, 0, 1);
    iffCamera(w, "Camera", 60);
    iffItemAt(w, "Camera", 5, 5, 5);
  });
  writeImageHere("spark.png", 4, 4, video::SColor(255, 255, 255, 255));
  writeIffSceneHere("extra.volq", 10, 30.0f, 0, [](IffWriter* w) {
    iffBackdrop(w, 1, 0, 0);
    iffObjectLayer(w, "box:Layer1", "box");
    iffLight(w, "Lamp", 1, 1, 1, 1, 1);
    iffCamera(w, "Camera", 90);
    iffItemAt(w, "Camera", 0, 0, -100);
    iffItemAt(w, "box:Layer1", 0, 0, 0);
    iffOpenChunk(w, "FXEM");
    iffStringChunk(w, "NAME", "Sparks");
    iffOpenChunk(w, "PRPS");
    iffPropString(w, "HyperVoxelImage", "spark.png");
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffItemAt(w, "Sparks", 3, 4, 5);
  });
  // The main scene in slot 0 sets the camera, the field of view and the backdrop.
  ASSERT_EQ(loadSceneSlot("main.volq", 0, 1, 0, 0, 0, "d", 0), 0);
  float fov = camera->getFOV();
  // The extra scene goes into slot 1, and its box becomes object 2.
  ASSERT_EQ(loadSceneSlot("extra.volq", 1, 2, 1, 0, 0, "d", 1), 0);
  evaluateSceneSlot(1, 100);
  // The box at the origin, with the extra scene's own camera at z -100, lands at (0, 0, 100): it
  // is moved by minus that camera's position, and nothing is added for the main camera at (5, 5,
  // 5).
  expectVector(getObject(2)->node->getPosition(), 0, 0, 100);
  expectVector(getFxEmitter(0)->node->getPosition(), 3, 4, 5);  // emitters are not offset
  // The clear colour stays the main scene's blue, not the extra scene's red, and its field of view
  // and rig position are kept as well.
  EXPECT_EQ(clearColor, 0xFF0000FFu);
  EXPECT_FLOAT_EQ(camera->getFOV(), fov);
  expectVector(cameraRig->getPosition(), 5, 5, 5);
  // The extra scene's lamp is not made as a light.
  EXPECT_EQ(getLight(1), nullptr);
}

TEST_F(SceneEvaluation, EmittersTakeDirectionRateAndGravity) {
  writeImageHere("spark.png", 4, 4, video::SColor(255, 255, 255, 255));
  writeIffSceneHere("fx.volq", 600, 30.0f, 0, [](IffWriter* w) {
    iffOpenChunk(w, "FXEM");
    iffStringChunk(w, "NAME", "Sparks");
    iffOpenChunk(w, "PRPS");
    iffPropString(w, "HyperVoxelImage", "spark.png");
    iffPropFloat(w, "HyperVoxelParticleSize", 10);
    iffPropFloatPair(w, "LifeTime", 45, 0);  // frames: 1500 ms at 30 per second
    iffPropFloat(w, "Explosion", 1.02f);     // x 45: 45.9 degrees
    iffPropVector(w, "GeneratorSize", 0, 0, 0);
    iffPropVector(w, "Velocity", 0, 1, 0);
    iffPropFloat(w, "VelocityP", 100);
    iffPropVector(w, "Gravity", 0, -20, 0);
    iffPropFloat(w, "BirthRate", 25);
    iffPropInt(w, "Fixed", 1);
    iffPropInt(w, "StartFrame", 30);
    iffPropInt(w, "ParticleLimit", -1);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffItemAt(w, "Sparks", 1, 2, 3);
  });
  ASSERT_EQ(loadSceneSlot("fx.volq", 0, 1, 0, 0, 0, "d", 0), 0);
  FxEmitterRecord* fx = getFxEmitter(0);
  ASSERT_NE(fx, nullptr);
  auto* emitter = dynamic_cast<CParticleBoxEmitter*>(fx->node->getEmitter());
  ASSERT_NE(emitter, nullptr);
  // A particle limit of -1 is passed through as it is.
  EXPECT_EQ(emitter->getMaxParticleCount(), -1);
  EXPECT_EQ(emitter->getMinLifeTime(), 1500u);
  // 1500 ms plus 10% gives 1650.
  EXPECT_EQ(emitter->getMaxLifeTime(), 1650u);
  EXPECT_EQ(emitter->getMaxAngleDegrees(), 45);
  EXPECT_EQ(emitter->getMinStartSize(), core::dimension2df(10, 10));
  // Particle size 10 gives start sizes from 10 up to 11, which is 10% more.
  EXPECT_EQ(emitter->getMaxStartSize(), core::dimension2df(11, 11));
  EXPECT_FLOAT_EQ(emitter->getBox().MaxEdge.X, 0.00001f);
  // A generator size of 0 still gives a box of plus and minus 0.00001.
  EXPECT_FLOAT_EQ(emitter->getBox().MinEdge.Y, -0.00001f);
  // Before its start frame the emitter is quiet.
  EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 0u);
  expectVector(fx->node->getPosition(), 1, 2, 3);
  // Velocity (0, 1, 0) with VelocityP 100 comes out as direction (0, 0.1, 0).
  expectVector(emitter->getDirection(), 0, 0.1f, 0);
  // The scene's gravity is added at load, before any evaluation.
  EXPECT_EQ(fx->gravityAdded, 1);
  EXPECT_EQ(fx->node->getAffectors().getSize(), 2u);  // fade-out and gravity

  // 2000 ms is frame 60, past start frame 30, so birth rate 25 gives 25 to 27, as setFxEmitterRate
  // does.
  evaluateSceneSlot(0, 2000);
  EXPECT_EQ(emitter->getMinParticlesPerSecond(), 25u);
  EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 27u);
  EXPECT_EQ(fx->node->getAffectors().getSize(), 2u);  // gravity is added once

  const video::SMaterial& m = fx->node->getMaterial(0);
  EXPECT_FALSE(m.ZWriteEnable);
  EXPECT_FALSE(m.Lighting);
  EXPECT_NE(m.getTexture(0), nullptr);
}

TEST_F(SceneEvaluation, AnimatedMeshFollowsTheSceneClock) {
  writeFileHere("walker.layer1.x", animatedCubeXText(5));
  writeIffSceneHere("walk.volq", 30, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "walker:Layer1", "walker");
    iffItemAt(w, "walker:Layer1", 0, 0, 0);
  });
  ASSERT_EQ(loadSceneSlot("walk.volq", 0, 1, 0, 0, 0, "d", 0), 0);
  ObjectRecord* walker = getObject(1);
  ASSERT_NE(walker, nullptr);
  ASSERT_EQ(walker->isStatic, 0);
  auto* node = static_cast<scene::IAnimatedMeshSceneNode*>(walker->node);
  EXPECT_EQ(node->getType(), scene::ESNT_ANIMATED_MESH);
  s32 start = node->getStartFrame();
  s32 end = node->getEndFrame();
  // The mesh must span more than 40 frames, so that the scene's 30 frames fall inside it and the
  // clamp at its end can be seen apart from them.
  ASSERT_GT(end - start, 40);
  const struct {
    int t;
    float frame;
  } cases[] = {{1000, 30.0f}, {-500, 0.0f}, {500, 15.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    evaluateSceneSlot(0, c.t);
    EXPECT_NEAR(node->getFrameNr(), start + c.frame, 1e-3);
  }
  // Far past the scene's end, the frame stops at the mesh's last frame.
  evaluateSceneSlot(0, 100000000);
  EXPECT_NEAR(node->getFrameNr(), end, 1e-3);
  // The engine's clock moves nothing.
  device->getTimer()->setTime(device->getTimer()->getTime() + 5000);
  FrameImage frame;
  // Drawing a frame after the device timer has moved on leaves the frame number where the scene
  // put it.
  captureFrame(&frame);
  EXPECT_NEAR(node->getFrameNr(), end, 1e-3);
}

TEST_F(SceneEvaluation, SurfacesAreSetUpOnceAndFollowTheSceneTime) {
  writeIffSceneHere("outline.volq", 30, 30.0f, 0, [](IffWriter* w) {
    iffObjectLayer(w, "box:Layer1", "box");
    iffOpenChunk(w, "SOBJ");
    iffStringChunk(w, "FNAM", "box.lwo");
    iffStringChunk(w, "NAME", "box");
    iffOpenChunk(w, "SURF");
    iffStringChunk(w, "NAME", "Skin");
    iffOpenChunk(w, "PRPS");
    iffPropInt(w, "RenderOutlines", 1);
    iffPropFloat(w, "LineSize", 0.5f);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffItemAt(w, "box:Layer1", 0, 0, 0);
    // The outline size grows from 0.5 to 3.5 over the scene.
    iffOpenGroup(w, "Surfaces");
    iffOpenGroup(w, "box");
    iffChannelGroup(w, "Skin", {{"PolygonOutlineSize", ramp(31, 0.5f, 0.1f)}});
    iffCloseChunk(w);
    iffCloseChunk(w);
  });
  ASSERT_EQ(loadSceneSlot("outline.volq", 0, 1, 0, 0, 0, "d", 0), 0);
  ObjectRecord* box = getObject(1);
  ASSERT_NE(box, nullptr);
  // The surfaces are read once, at load, and the object records that they are done.
  EXPECT_EQ(box->surfacesInitialised, 1);
  EXPECT_EQ(box->numSurfaces, 1);
  const video::SMaterial& m = box->node->getMaterial(0);
  // RenderOutlines turns the box to wireframe at load, while the outline size is still 0.5.
  EXPECT_TRUE(m.Wireframe);
  EXPECT_FALSE(m.PointCloud);
  // At 1000 ms, frame 30, the outline size is 0.5 + 0.1 * 30 = 3.5. The material then draws as a
  // point cloud with thickness 3.5 instead of wireframe.
  evaluateSceneSlot(0, 1000);
  EXPECT_FALSE(box->node->getMaterial(0).Wireframe);
  EXPECT_TRUE(box->node->getMaterial(0).PointCloud);
  EXPECT_NEAR(box->node->getMaterial(0).Thickness, 3.5f, 1e-3);
}

TEST_F(SceneEvaluation, ShownSlotIsDrawnWhereTheSceneSays) {
  // A red box 20 units wide in front of a camera 100 units away, moving right by 30 units
  // in the first second, before a blue backdrop.
  writeIffSceneHere("draw.volq", 30, 30.0f, 0, [](IffWriter* w) {
    iffBackdrop(w, 0, 0, 1);
    iffCamera(w, "Camera", 60);
    iffItemAt(w, "Camera", 0, 0, -100);
    iffObjectLayer(w, "box:Layer1", "box");
    iffChannelGroup(w, "Volq.World:box:Layer1",
                    {{"Position.X", ramp(31, 0, 1)}, {"Position.Y", iffHold(0)}, {"Position.Z", iffHold(0)},
                     {"Scale.X", iffHold(1)}, {"Scale.Y", iffHold(1)}, {"Scale.Z", iffHold(1)}});
  });
  ASSERT_EQ(loadSceneSlot("draw.volq", 1, 1, 0, 0, 0, "d", 0), 0);
  // Opaque red and blue as ARGB: the cube's red and the backdrop's blue.
  const u32 red = 0xFFFF0000u, blue = 0xFF0000FFu;
  FrameImage frame;
  captureFrame(&frame);
  EXPECT_EQ(framePixel(&frame, 80, 60), blue);  // loaded hidden
  showSceneSlot(1);
  captureFrame(&frame);
  EXPECT_EQ(framePixel(&frame, 80, 60), red);
  EXPECT_EQ(framePixel(&frame, 5, 5), blue);
  // The frame's left and right halves. The box, centred at x 0 before the camera, straddles the
  // centre, so the two counts agree within 10%.
  int left = countPixels(&frame, 0, 0, 80, 120, red);
  int right = countPixels(&frame, 80, 0, 160, 120, red);
  EXPECT_GT(left, 100);
  EXPECT_NEAR(left, right, left / 10);
  // At 1000 ms the box's x is 30, so with half size 10 it spans 20 to 40 and lies wholly right of
  // the centre.
  evaluateSceneSlot(1, 1000);
  captureFrame(&frame);
  EXPECT_EQ(framePixel(&frame, 80, 60), blue);
  EXPECT_EQ(countPixels(&frame, 0, 0, 80, 120, red), 0);
  EXPECT_GT(countPixels(&frame, 80, 0, 160, 120, red), 100);
  // Hiding the slot removes the box from the frame altogether.
  hideSceneSlot(1);
  captureFrame(&frame);
  EXPECT_EQ(countPixels(&frame, 0, 0, 160, 120, red), 0);
}

TEST_F(SceneEvaluation, ABillionParticlesASecondAreHeldAtTheBoundWithOneMessage) {
  writeImageHere("spark.png", 4, 4, video::SColor(255, 255, 255, 255));
  writeIffSceneHere("flood.volq", 600, 30.0f, 0, [](IffWriter* w) {
    iffOpenChunk(w, "FXEM");
    iffStringChunk(w, "NAME", "Flood");
    iffOpenChunk(w, "PRPS");
    iffPropString(w, "HyperVoxelImage", "spark.png");
    iffPropFloatPair(w, "LifeTime", 30, 0);  // 1000 ms
    iffPropFloat(w, "BirthRate", 1e9f);
    iffPropInt(w, "ParticleLimit", 2147483647);
    iffCloseChunk(w);
    iffCloseChunk(w);
  });
  ASSERT_EQ(loadSceneSlot("flood.volq", 0, 1, 0, 0, 0, "d", 0), 0);
  showSceneSlot(0);
  FxEmitterRecord* fx = getFxEmitter(0);
  ASSERT_NE(fx, nullptr);
  auto* emitter = dynamic_cast<CParticleBoxEmitter*>(fx->node->getEmitter());
  ASSERT_NE(emitter, nullptr);
  // Messages are counted from here, so only those raised during the loop count.
  const int messagesBefore = messageBoxCount();
  // Twenty seconds of frames: the scene sets the rate, the node updates its particles.
  for (int32_t t = 16; t <= 20000; t += 16) {
    evaluateSceneSlot(0, t);
    // The node updates its particles with the same millisecond times that the scene was evaluated
    // at.
    fx->node->doParticleSystem(static_cast<u32>(t));
    // The bound must hold at every step, not just at the end.
    ASSERT_LE(emitter->getHeldCount(), PARTICLES_PER_NODE) << "at " << t << " ms";
  }
  // The held count reaches the bound exactly, and the whole run raises just one message, not one
  // per frame.
  EXPECT_EQ(emitter->getMostHeld(), PARTICLES_PER_NODE);
  EXPECT_EQ(messageBoxCount() - messagesBefore, 1);
  EXPECT_STREQ(lastMessageBoxText(),
               "The fxemitter id=0 asks for more particles than can be drawn: at most 16250 in "
               "one emitter and 1040000 in all are made");
}
