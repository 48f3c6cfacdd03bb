// Baked access entries: time to frame positions, blending, rotations of still records, the
// mesh-file renaming and the fixed answers of the format (one camera, no emitters).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene/baked_access.h"
#include "support/test_paths.h"

namespace {

// Writes the text as scene.lws.ini in a fresh scratch directory and opens it with
// createBakedSceneHandle, which gives nullptr when the scene is refused. Callers therefore ASSERT
// on the result before using it.
SceneHandle* openText(const std::string& name, const std::string& text) {
  std::string path = writeTextFile(scratchDirectory("baked_access_" + name) + "/scene.lws.ini", text);
  return createBakedSceneHandle(path.c_str());
}

// The baked scene is reached through h->model, so it is freed while h is still valid, and the
// handle is released last.
void closeHandle(SceneHandle* h) {
  freeBakedScene(static_cast<BakedScene*>(h->model));
  freeSceneHandle(h);
}

// The default tolerance of 1e-4 absorbs rounding in blended samples; rotation checks pass a looser
// 1e-3.
void expectVector(SceneVector v, float x, float y, float z, float tolerance = 1e-4f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// The cases fit frame = t·fps/1000 and index = (frame − framestart)/framestep, over samples at
// frames 0, 3, 6 and 9. For example, t = 150 gives frame 4.5 and index 1.5, so i0 1, i1 2, frac
// 0.5. t = 320 gives index 3.2, past the last sample, so both indices clamp to 3 with frac 0.
// Negative times and NaN land on index 0.
TEST(BakedAccess, FrameIndexFromTime) {
  BakedScene scene{};
  scene.fps = 30;
  scene.framestart = 0;
  scene.frameend = 10;
  scene.framestep = 3;
  struct Case {
    float t;
    int i0, i1;
    float frac;
  } cases[] = {
      {0, 0, 0, 0},     {100, 1, 1, 0},   {150, 1, 2, 0.5f}, {320, 3, 3, 0},
      {400, 3, 3, 0},   {-50, 0, 0, 0},   {50, 0, 1, 0.5f},  {NAN, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    BakedFrameIndex at = bakedFrameIndex(&scene, c.t);
    EXPECT_EQ(at.i0, c.i0);
    EXPECT_EQ(at.i1, c.i1);
    EXPECT_NEAR(at.frac, c.frac, 1e-6);
  }
  // With fps 0 any time maps to frame 0, so even t = 5000 gives indices 0 and 0.
  scene.fps = 0;
  BakedFrameIndex at = bakedFrameIndex(&scene, 5000);
  EXPECT_EQ(at.i0, 0);
  EXPECT_EQ(at.i1, 0);
}

TEST(BakedAccess, PositionsBlendAndStillRecordsHoldEntryZero) {
  SceneHandle* h = openText("blend",
                            "[Scene]\nfps = 10\nframeend = 4\nframestep = 2\ntotalmeshs = 2\ntotallights = 1\n"
                            "[Camera]\npos.0 = 0 0 0\npos.2 = 10 20 -30\nrot.0 = 0 0 0\nrot.2 = 40 0 0\n"
                            "[Mesh.0]\nisanimated = 1\nisscalechange = 1\npos.0 = 0 0 0\npos.2 = 2 4 6\n"
                            "scale.2 = 3 3 3\nrot.0 = 0 0 0\nrot.2 = 20 0 0\n"
                            "[Mesh.1]\nrot.0 = 30 0 0\npos.0 = 5 6 7\n"
                            "[Light.0]\npos.0 = 0 0 0\npos.2 = 8 8 8\n");
  ASSERT_NE(h, nullptr);
  const ObjectAccess* o = h->objectTable;
  // t = 100 is frame 1, half way between the samples of frames 0 and 2.
  expectVector(o->objectParam(h, 0, PARAM_POSITION, 100), 1, 2, 3);
  // Mesh 0 has no scale key at frame 0, so that sample is the default (1, 1, 1), and half way to
  // scale.2 = 3 gives 2.
  expectVector(o->objectParam(h, 0, PARAM_SCALE, 100), 2, 2, 2);
  // The node order moves the stored first component to the second place: the blended rot (10, 0,
  // 0) comes back as (0, 10, 0), while PARAM_ROTATION_XYZ keeps the stored order.
  expectVector(o->objectParam(h, 0, PARAM_ROTATION_NODE, 100), 0, 10, 0, 1e-3f);
  expectVector(o->objectParam(h, 0, PARAM_ROTATION_XYZ, 100), 10, 0, 0, 1e-3f);
  expectVector(h->cameraTable->cameraParam(h, 0, PARAM_POSITION, 100), 5, 10, -15);
  // Camera index 7 still reads the only camera; its rot.2 = 40 blends to 20 at frame 1.
  expectVector(h->cameraTable->cameraParam(h, 7, PARAM_ROTATION_NODE, 100), 0, 20, 0, 1e-3f);
  // t = 300 is frame 3, between the samples of frames 2 and 4. Frame 4 has no key and repeats 8 8
  // 8, so the blend stays at 8 8 8.
  expectVector(h->lightTable->lightParam(h, 0, PARAM_POSITION, 300), 8, 8, 8);

  // Mesh 1 sets neither isanimated nor isscalechange, so each parameter holds its single entry at
  // these times, even past the last frame. Its scale was never given and stays (1, 1, 1).
  for (float t : {0.0f, 150.0f, 9999.0f}) {
    SCOPED_TRACE(t);
    expectVector(o->objectParam(h, 1, PARAM_POSITION, t), 5, 6, 7);
    expectVector(o->objectParam(h, 1, PARAM_ROTATION_NODE, t), 0, 30, 0, 1e-3f);
    expectVector(o->objectParam(h, 1, PARAM_ROTATION_XYZ, t), 30, 0, 0);
    expectVector(o->objectParam(h, 1, PARAM_SCALE, t), 1, 1, 1);
  }
  // objectIsAnimated follows isanimated for position and rotation and isscalechange for scale;
  // code 7 gives 0.
  EXPECT_EQ(o->objectIsAnimated(h, 0, PARAM_ROTATION_NODE), 1);
  EXPECT_EQ(o->objectIsAnimated(h, 1, PARAM_POSITION), 0);
  EXPECT_EQ(o->objectIsAnimated(h, 0, PARAM_SCALE), 1);
  EXPECT_EQ(o->objectIsAnimated(h, 0, 7), 0);
  closeHandle(h);
}

// Mesh 0 has pos.0 = 3 3 3, so the zero vectors come from the codes not being recognised, not from
// an empty record. Scale gives zero for lights and the camera, and the emitter entry gives zero
// here too.
TEST(BakedAccess, UnknownCodesGiveZero) {
  SceneHandle* h = openText("codes", "[Scene]\ntotalmeshs = 1\ntotallights = 1\n[Mesh.0]\npos.0 = 3 3 3\n");
  ASSERT_NE(h, nullptr);
  for (int code : {0, 7, 9, 24, 26, -1}) {
    SCOPED_TRACE(code);
    expectVector(h->objectTable->objectParam(h, 0, code, 0), 0, 0, 0);
    expectVector(h->lightTable->lightParam(h, 0, code, 0), 0, 0, 0);
    expectVector(h->cameraTable->cameraParam(h, 0, code, 0), 0, 0, 0);
  }
  expectVector(h->lightTable->lightParam(h, 0, PARAM_SCALE, 0), 0, 0, 0);
  expectVector(h->cameraTable->cameraParam(h, 0, PARAM_SCALE, 0), 0, 0, 0);
  expectVector(h->emitterTable->emitterParam(h, 0, PARAM_SCALE, 0), 0, 0, 0);
  closeHandle(h);
}

// File names come back with the first ".lwo" and everything after it replaced by ".x", matched
// case-sensitively. So "a.lwo.lwo" becomes "a.x" and "x.lwoz" becomes "x.x", while "ship.LWO" and
// "tree.obj" pass unchanged.
TEST(BakedAccess, MeshFileRenaming) {
  SceneHandle* h = openText("meshfile",
                            "[Scene]\ntotalmeshs = 5\n[Mesh.0]\nfilename = objects/ship.lwo\n"
                            "[Mesh.1]\nfilename = a.lwo.lwo\n[Mesh.2]\nfilename = ship.LWO\n"
                            "[Mesh.3]\nfilename = tree.obj\n[Mesh.4]\nfilename = x.lwoz\n");
  ASSERT_NE(h, nullptr);
  const char* expected[] = {"objects/ship.x", "a.x", "ship.LWO", "tree.obj", "x.x"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(h->objectTable->objectMeshFile(h, i), expected[i]) << i;
  // The pointer refers to one buffer reused by each call. A caller that keeps a name must copy it
  // before asking for another.
  const char* first = h->objectTable->objectMeshFile(h, 0);
  const char* second = h->objectTable->objectMeshFile(h, 3);
  EXPECT_EQ(first, second);  // one shared buffer
  EXPECT_STREQ(first, "tree.obj");
  // objectSourceFile gives the file name as stored, without the renaming.
  EXPECT_STREQ(h->objectTable->objectSourceFile(h, 0), "objects/ship.lwo");
  closeHandle(h);
}

TEST(BakedAccess, SceneLightAndCameraEntries) {
  SceneHandle* h = openText("entries",
                            "[Scene]\nfps = 25\nframestart = 5\nframeend = 50\nbackdropcolor = 0.1 0.2 0.3\n"
                            "totallights = 6\ntotalmeshs = 1\n"
                            "[Camera]\nfovAngles.0 = 60 45\n"
                            "[Mesh.0]\nname = Ship\nnull = 2\nsurf.1.transparency = 0.5\nsurf.1.translucency = 0.25\n"
                            "[Light.0]\nname = Key\ntype = 2\nambient = 0.3 0.4 0.5\nshadowtype = 3\n"
                            "coneangles = 10 20\ncolor = 2 0.5 -1\nintensity = 0.2\nflags = 1\nrange = 12\n"
                            "[Light.1]\ntype = 3\n[Light.2]\ntype = 4\n[Light.3]\ntype = 5\n[Light.4]\ntype = 6\n"
                            "[Light.5]\ntype = 0\n");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->format, 0);
  EXPECT_EQ(h->sceneInfoTable->frameStart(h), 5);
  EXPECT_EQ(h->sceneInfoTable->frameEnd(h), 50);
  EXPECT_EQ(h->sceneInfoTable->framesPerSecond(h), 25);
  EXPECT_EQ(h->sceneInfoTable->renderOpts(h), 0);
  // The format has one camera, so any time selects camera 0; renderOpts and the zenith colour come
  // back as 0.
  EXPECT_EQ(h->sceneInfoTable->cameraIndexAt(h, 1000), 0);
  expectVector(h->backdropTable->backdropColor(h), 0.1f, 0.2f, 0.3f);
  expectVector(h->backdropTable->zenithColor(h), 0, 0, 0);

  EXPECT_EQ(h->objectTable->objectCount(h), 1);
  EXPECT_STREQ(h->objectTable->objectName(h, 0), "Ship");
  // The stored null value is passed through as it is, 2 here, not reduced to 0 or 1.
  EXPECT_EQ(h->objectTable->objectIsNull(h, 0), 2);
  EXPECT_EQ(h->objectTable->objectTransparency(h, 0), 0.5f);
  EXPECT_EQ(h->objectTable->objectTranslucency(h, 0), 0.25f);
  EXPECT_EQ(h->objectTable->objectSurfaceCount(h, 0), 0);

  EXPECT_EQ(h->lightTable->lightCount(h), 6);
  expectVector(h->lightTable->ambientColor(h, 0), 0.3f, 0.4f, 0.5f);
  EXPECT_STREQ(h->lightTable->lightName(h, 0), "Key");
  // Stored light types 2 to 5 come back as 1 to 4; stored 6 and 0 both give 0.
  const int types[] = {1, 2, 3, 4, 0, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(h->lightTable->lightType(h, i), types[i]) << i;
  EXPECT_EQ(h->lightTable->lightShadowType(h, 0), 3);
  float a = -1, b = -1;
  h->lightTable->lightConeAngles(h, 0, &a, &b, 0);
  EXPECT_EQ(a, 10.0f);
  EXPECT_EQ(b, 20.0f);
  // flags = 1 sets flag 0, so the range key is used; with flag 0 at 0 the range would be 10000.
  EXPECT_EQ(h->lightTable->lightRange(h, 0, 0), 12.0f);
  EXPECT_EQ(h->lightTable->lightFalloff(h, 0), 0);
  // The colour is returned unclamped, negative component included.
  expectVector(h->lightTable->lightColor(h, 0, 0), 2, 0.5f, -1);
  EXPECT_EQ(h->lightTable->lightIntensity(h, 0, 0), 1.0f);  // the stored 0.2 is not returned

  EXPECT_EQ(h->cameraTable->cameraCount(h), 1);
  EXPECT_STREQ(h->cameraTable->cameraName(h, 0), "Camera");
  // Camera index 3 and time 777 make no difference: the field of view is the single pair from
  // fovAngles.0.
  h->cameraTable->cameraFov(h, 3, &a, &b, 777);
  EXPECT_EQ(a, 60.0f);
  EXPECT_EQ(b, 45.0f);

  // The format has no emitters, yet the emitter entries still answer for index 0 with fixed
  // values: no image, a limit of -1 and a rate of 0.
  EXPECT_EQ(h->emitterTable->emitterCount(h), 0);
  EXPECT_EQ(h->emitterTable->emitterImage(h, 0), nullptr);
  EXPECT_EQ(h->emitterTable->emitterParticleLimit(h, 0), -1);
  EXPECT_EQ(h->emitterTable->emitterBirthRate(h, 0, 0), 0.0f);
  closeHandle(h);
}

TEST(BakedAccess, NoLightsGiveBlackAmbientAndFailedLoadsGiveNoHandle) {
  SceneHandle* h = openText("nolights", "[Scene]\n");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->lightTable->lightCount(h), 0);
  // With no light records there is no ambient colour to read, so index 0 gives black.
  expectVector(h->lightTable->ambientColor(h, 0), 0, 0, 0);
  closeHandle(h);
  EXPECT_EQ(createBakedSceneHandle("/nonexistent/scene.lws.ini"), nullptr);
  // A step of 0 leaves no way to count frames, so the scene is refused and no handle is made.
  EXPECT_EQ(openText("badstep", "[Scene]\nframestep = 0\n"), nullptr);
}

}  // namespace
