// Baked text scene: defaults, frame sampling with repetition of the previous sample, the
// "Null" and range rules, number syntax, key case, and scenes that must be refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/ini_file.h"
#include "scene/baked_scene.h"
#include "support/test_paths.h"

namespace {

// Each case gets its own scratch directory, so one test's file is never read in place of
// another's.
BakedScene* loadText(const std::string& name, const std::string& text) {
  std::string path = writeTextFile(scratchDirectory("baked_scene_" + name) + "/scene.lws.ini", text);
  return loadBakedScene(path.c_str());
}

// EXPECT_FLOAT_EQ allows a few units in the last place, enough for parsed decimals such as 0.1.
void expectVector(SceneVector v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// Only the name is given, so every other value here is a default. The camera exists without a
// [Camera] section and holds one sample, since frames 0 to 0 with step 1 give (0 − 0)/1 + 1 = 1.
TEST(BakedScene, OnlySceneSectionTakesDefaults) {
  BakedScene* s = loadText("defaults", "[Scene]\nname = Intro\n");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "Intro");
  EXPECT_EQ(s->fps, 30);
  EXPECT_EQ(s->framestart, 0);
  EXPECT_EQ(s->frameend, 0);
  EXPECT_EQ(s->framestep, 1);
  EXPECT_EQ(s->backdroptype, 1);
  expectVector(s->backdropcolor, 1, 1, 1);
  EXPECT_EQ(s->totallights, 0);
  EXPECT_EQ(s->totalmeshs, 0);
  EXPECT_EQ(bakedFrameCount(s), 1);
  expectVector(s->camera->pos[0], 1, 1, 1);
  expectVector(s->camera->rot[0], 1, 1, 1);
  EXPECT_EQ(s->camera->fovAngles[0], 0.0f);
  EXPECT_EQ(s->camera->fovAngles[1], 0.0f);
  freeBakedScene(s);
}

// Frames 10 to 20 with step 3 give (20 − 10)/3 + 1 = 4 samples. Keys are read only at those
// frames. A frame without a key, or a value missing components, repeats the previous sample, and
// before any key the default (1, 1, 1) is used.
TEST(BakedScene, SamplesEveryStepAndRepeatsThePreviousSample) {
  BakedScene* s = loadText("step",
                           "[Scene]\nframestart = 10\nframeend = 20\nframestep = 3\n"
                           "[Camera]\nfovAngles.0 = 45 30\n"
                           "pos.10 = 1 2 3\npos.11 = 9 9 9\npos.16 = 4 5\npos.20 = 8 8 8\n"
                           "rot.13 = 0 90 0\n");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(bakedFrameCount(s), 4);  // frames 10, 13, 16, 19
  EXPECT_EQ(s->camera->fovAngles[0], 45.0f);
  EXPECT_EQ(s->camera->fovAngles[1], 30.0f);
  struct {
    float pos[3], rot[3];
  } expected[] = {
      {{1, 2, 3}, {1, 1, 1}},   // before the first rotation key: (1, 1, 1)
      {{1, 2, 3}, {0, 90, 0}},  // frame 11 is never read
      {{4, 5, 3}, {0, 90, 0}},  // a missing component repeats the previous one
      {{4, 5, 3}, {0, 90, 0}},  // frame 20 is not a sampled frame
  };
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    expectVector(s->camera->pos[k], expected[k].pos[0], expected[k].pos[1], expected[k].pos[2]);
    expectVector(s->camera->rot[k], expected[k].rot[0], expected[k].rot[1], expected[k].rot[2]);
  }
  freeBakedScene(s);
}

// Mesh 0 is still but scaling, so its pos and rot come only from frame 0: pos.1 and rot.2 are
// ignored and rot stays (1, 1, 1). Its scale is read at every frame, taking the default at frame 0
// and repeating frame 1 at frame 2.
TEST(BakedScene, MeshKeysFlagsAndTheNullRule) {
  BakedScene* s = loadText("meshes",
                           "[Scene]\nframeend = 2\ntotalmeshs = 3\n"
                           "[Mesh.0]\nname = Ship\nfilename = objects/ship.lwo\nisscalechange = 1\n"
                           "surf.1.transparency = 0.25\nsurf.1.translucency = 0.5\n"
                           "pos.0 = 1 2 3\npos.1 = 7 7 7\nrot.2 = 5 5 5\n"
                           "scale.1 = 2 2 2\n"
                           "[Mesh.1]\nfilename = NullObject\nnull = 0\nisanimated = 1\npos.1 = 3 3 3\n"
                           "[Mesh.2]\nfilename = nullobject.lwo\n");
  ASSERT_NE(s, nullptr);
  const BakedMesh& ship = s->meshes[0];
  EXPECT_STREQ(ship.name, "Ship");
  EXPECT_STREQ(ship.filename, "objects/ship.lwo");
  EXPECT_EQ(ship.null, 0);
  EXPECT_EQ(ship.isanimated, 0);
  EXPECT_EQ(ship.isscalechange, 1);
  EXPECT_FLOAT_EQ(ship.transparency, 0.25f);
  EXPECT_FLOAT_EQ(ship.translucency, 0.5f);
  expectVector(ship.pos[0], 1, 2, 3);  // only the first frame's pos and rot are read
  expectVector(ship.rot[0], 1, 1, 1);
  expectVector(ship.scale[0], 1, 1, 1);
  expectVector(ship.scale[1], 2, 2, 2);
  expectVector(ship.scale[2], 2, 2, 2);

  EXPECT_EQ(s->meshes[1].null, 1);  // "Null" in the file name wins over null = 0
  // Mesh 1 is animated but has no pos.0 key, so frame 0 takes the default and frame 2 repeats
  // frame 1.
  expectVector(s->meshes[1].pos[0], 1, 1, 1);
  expectVector(s->meshes[1].pos[2], 3, 3, 3);
  EXPECT_EQ(s->meshes[2].null, 0);  // lower-case "null" is not recognised
  EXPECT_STREQ(s->meshes[2].name, "");
  freeBakedScene(s);
}

TEST(BakedScene, LightKeysAndTheRangeRule) {
  BakedScene* s = loadText("lights",
                           "[Scene]\ntotallights = 4\n"
                           "[Light.0]\nname = Sun\nrange = 50\n"
                           "[Light.1]\nflags = 1 0 0 0 0 7\ntype = 3\nshadowtype = 2\nconeangles = 30 40\n"
                           "color = 0.5 2 -1\nambient = 0.1 0.2 0.3\nintensity = 0.75\nisanimated = 0\n"
                           "[Light.2]\nflags = 1 0 0 0 0 0\nrange = 25.5\n"
                           "[Light.3]\nflags = 0\nrange = 25.5\n");
  ASSERT_NE(s, nullptr);
  // Flag 0 decides the range. When it is 0, the range is 10000 whatever the range key says; when
  // it is 1, the range key is used, or 1.0 if absent.
  const BakedLight* l = s->lights;
  EXPECT_STREQ(l[0].name, "Sun");
  EXPECT_EQ(l[0].range, 10000.0f);  // no flags: flag 0 is 0
  EXPECT_EQ(l[0].type, 1);
  EXPECT_EQ(l[0].shadowtype, 1);
  EXPECT_EQ(l[0].coneangles[0], 0.0f);
  EXPECT_EQ(l[0].coneangles[1], 0.0f);
  EXPECT_EQ(l[0].isanimated, 1);
  EXPECT_EQ(l[0].intensity, 1.0f);
  expectVector(l[0].color, 1, 1, 1);
  expectVector(l[0].ambient, 1, 1, 1);
  const int32_t defaultFlags[6] = {0, 1, 1, 1, 1, 1};
  for (int f = 0; f < 6; f++) EXPECT_EQ(l[0].flags[f], defaultFlags[f]);

  EXPECT_EQ(l[1].range, 1.0f);  // flag 1, no range key
  EXPECT_EQ(l[1].type, 3);
  EXPECT_EQ(l[1].shadowtype, 2);
  EXPECT_EQ(l[1].coneangles[0], 30.0f);
  EXPECT_EQ(l[1].coneangles[1], 40.0f);
  expectVector(l[1].color, 0.5f, 2, -1);  // stored unclamped
  expectVector(l[1].ambient, 0.1f, 0.2f, 0.3f);
  EXPECT_EQ(l[1].intensity, 0.75f);
  EXPECT_EQ(l[1].isanimated, 0);
  EXPECT_EQ(l[1].flags[5], 7);
  EXPECT_FLOAT_EQ(l[2].range, 25.5f);
  // Light.3 gives range 25.5, but "flags = 0" leaves flag 0 at 0, so its range is 10000.
  EXPECT_EQ(l[3].range, 10000.0f);
  EXPECT_EQ(l[3].flags[1], 1);  // components the value lacks keep their defaults
  freeBakedScene(s);
}

// Section and key names match in any case, and integers take C prefixes: 0x10 is 16 and 010 is
// octal 8. A value with fewer than three numbers sets only the leading components, so 0.5 leaves y
// and z at 1.
TEST(BakedScene, NumberSyntaxAndKeyCase) {
  BakedScene* s = loadText("syntax",
                           "[SCENE]\nFPS = 0x10\nFrameEnd = 010\nframestep = abc\n"
                           "BackdropColor = 0.5\n");
  ASSERT_EQ(s, nullptr);  // a non-numeric step reads as 0: no scene
  // Without the bad step the scene loads; frameend 8 gives frames 0 to 8, so pos.3 falls on a
  // sample.
  s = loadText("syntax2", "[SCENE]\nFPS = 0x10\nFrameEnd = 010\nBackdropColor = 0.5\n[camera]\nPOS.3 = 4 4 4\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fps, 16);
  EXPECT_EQ(s->frameend, 8);
  expectVector(s->backdropcolor, 0.5f, 1, 1);
  expectVector(s->camera->pos[3], 4, 4, 4);
  freeBakedScene(s);
}

// Each text asks for a step of 0 or below, an end before the start, a negative count, about four
// billion frames or two billion meshes, and each must give nullptr.
TEST(BakedScene, RefusesScenesItCannotHold) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"step0", "[Scene]\nframestep = 0\n"},
      {"stepneg", "[Scene]\nframestep = -2\nframeend = 10\n"},
      {"backwards", "[Scene]\nframestart = 10\nframeend = 5\n"},
      {"meshesneg", "[Scene]\ntotalmeshs = -1\n"},
      {"lightsneg", "[Scene]\ntotallights = -5\n"},
      {"huge", "[Scene]\nframestart = -2000000000\nframeend = 2000000000\n"},
      {"manymeshes", "[Scene]\ntotalmeshs = 2000000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BakedScene* s = loadText(c.name, c.text);
    EXPECT_EQ(s, nullptr);
    freeBakedScene(s);
  }
  EXPECT_EQ(loadBakedScene("/nonexistent/scene.lws.ini"), nullptr);
  // freeBakedScene accepts nullptr, which the loop above also relies on.
  freeBakedScene(nullptr);
}

// Keys are looked up by "Section:key" names, as iniGetVector3 shows. A section literally named
// "Scene:fps" or "Camera:pos.0" must not answer those lookups, so fps and the camera position keep
// their defaults.
TEST(BakedScene, SectionNamedLikeAKeyIsAbsent) {
  BakedScene* s = loadText("sectionkey", "[Scene]\nframeend = 1\n[Scene:fps]\n[Camera:pos.0]\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fps, 30);
  expectVector(s->camera->pos[0], 1, 1, 1);
  freeBakedScene(s);
}

// Names are held in 256-byte fields with a terminator, so 255 characters survive. The file name
// loses its ".lwo" along with the rest.
TEST(BakedScene, LongNamesAreCutToTheirFields) {
  std::string longName(400, 'n');
  BakedScene* s = loadText("longnames", "[Scene]\nname = " + longName + "\ntotalmeshs = 1\n[Mesh.0]\nfilename = " +
                                            longName + ".lwo\n");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->name), longName.substr(0, 255));
  EXPECT_EQ(std::string(s->meshes[0].filename), longName.substr(0, 255));
  freeBakedScene(s);
}

// Frame keys match only the frame number as printed in decimal: "08", "-0", "+4", " 4" and "4x"
// are not frame keys, and rot.2 and rot.12 fall on no sampled frame. Key and section case do not
// matter (POS.4, [MESH.1]), but [mesh.01] is not mesh 1, and Mesh.2 lies beyond totalmeshs.
TEST(BakedScene, FrameKeysCountOnlyAsTheFrameNumberIsPrinted) {
  BakedScene* s = loadText("framekeys",
                           "[Scene]\nframestart = -4\nframeend = 8\nframestep = 4\ntotalmeshs = 2\n"
                           "[Camera]\npos.-4 = 1 0 0\npos.0 = 2 0 0\nPOS.4 = 3 0 0\npos.8 = 4 0 0\npos.08 = 9 9 9\n"
                           "rot.-0 = 9 9 9\nrot.+4 = 9 9 9\nrot.2 = 9 9 9\nrot.12 = 9 9 9\nrot.8 = 5 5 5\n"
                           "rot. 4 = 9 9 9\nrot.4x = 9 9 9\n"
                           "[MESH.1]\nisanimated = 1\npos.0 = 6 6 6\npos.4 = 7 7 7 ; first\npos.4 = 8 8 8\n"
                           "[mesh.01]\npos.8 = 9 9 9\n"
                           "[Mesh.0]\npos.4 = 9 9 9\npos.-4 = 4 4 4\nscale.-4 = 2 2 2\n"
                           "[Mesh.2]\npos.-4 = 9 9 9\n"
                           "[Camera:rot.0]\n");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(bakedFrameCount(s), 4);  // frames -4, 0, 4, 8
  const float cameraPos[4][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  const float cameraRot[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {5, 5, 5}};
  const float meshPos[4][3] = {{1, 1, 1}, {6, 6, 6}, {8, 8, 8}, {8, 8, 8}};  // the later of two equal keys
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE(k);
    expectVector(s->camera->pos[k], cameraPos[k][0], cameraPos[k][1], cameraPos[k][2]);
    expectVector(s->camera->rot[k], cameraRot[k][0], cameraRot[k][1], cameraRot[k][2]);
    expectVector(s->meshes[1].pos[k], meshPos[k][0], meshPos[k][1], meshPos[k][2]);
    expectVector(s->meshes[1].rot[k], 1, 1, 1);
  }
  expectVector(s->meshes[0].pos[0], 4, 4, 4);  // a still mesh reads the first frame only
  expectVector(s->meshes[0].scale[0], 2, 2, 2);
  freeBakedScene(s);
}

// Mesh 1 and Light 0 have no section, so they take every default. Light 1's "flags = 1" sets flag
// 0, so its range falls back to 1.0.
TEST(BakedScene, RecordsWithoutASectionTakeTheDefaults) {
  BakedScene* s = loadText("nosection",
                           "[Scene]\nframeend = 2\ntotalmeshs = 2\ntotallights = 2\n"
                           "[Mesh.0]\nname = kept\n[Light.1]\ntype = 3\nflags = 1\n");
  ASSERT_NE(s, nullptr);
  const BakedMesh& mesh = s->meshes[1];
  EXPECT_STREQ(mesh.name, "");
  EXPECT_STREQ(mesh.filename, "");
  EXPECT_EQ(mesh.null, 0);
  EXPECT_EQ(mesh.isanimated, 0);
  EXPECT_EQ(mesh.isscalechange, 0);
  EXPECT_EQ(mesh.transparency, 0.0f);
  expectVector(mesh.pos[0], 1, 1, 1);
  expectVector(mesh.rot[0], 1, 1, 1);
  expectVector(mesh.scale[0], 1, 1, 1);
  const BakedLight& light = s->lights[0];
  EXPECT_STREQ(light.name, "");
  EXPECT_EQ(light.type, 1);
  EXPECT_EQ(light.shadowtype, 1);
  EXPECT_EQ(light.range, 10000.0f);
  EXPECT_EQ(light.intensity, 1.0f);
  EXPECT_EQ(light.isanimated, 1);
  EXPECT_EQ(light.flags[0], 0);
  EXPECT_EQ(light.flags[5], 1);
  expectVector(light.color, 1, 1, 1);
  expectVector(light.ambient, 1, 1, 1);
  // The default light is animated, so it holds a sample for each of the three frames 0 to 2.
  for (int k = 0; k < 3; k++) expectVector(light.pos[k], 1, 1, 1);
  EXPECT_STREQ(s->meshes[0].name, "kept");
  EXPECT_EQ(s->lights[1].type, 3);
  EXPECT_EQ(s->lights[1].range, 1.0f);
  freeBakedScene(s);
}

// A few bytes may declare millions of records or frames. What is held, the file's keys
// included, stays within one gigabyte: beyond it the scene is refused before it is made.
TEST(BakedScene, TinyFilesDeclaringHugeScenes) {
  // frameend 9999999 gives ten million samples; at 24 bytes a frame the camera arrays take 240 MB,
  // within the limit. Start 0 and step 1 make pos.5000000 index 5000000.
  BakedScene* s = loadText("tenmillion", "[Scene]\nframeend = 9999999\n[Camera]\npos.5000000 = 1 2 3\n");
  ASSERT_NE(s, nullptr);  // 240 MB of camera arrays
  ASSERT_EQ(bakedFrameCount(s), 10000000);
  expectVector(s->camera->pos[4999999], 1, 1, 1);
  expectVector(s->camera->pos[5000000], 1, 2, 3);
  expectVector(s->camera->pos[9999999], 1, 2, 3);
  expectVector(s->camera->rot[9999999], 1, 1, 1);
  freeBakedScene(s);

  // 1.8 million meshes: 1,008 MB of records (560 bytes each), then their arrays.
  testing::internal::CaptureStderr();
  // The stderr text is checked so that the refusal is known to come from the size limit and not
  // from another failure.
  EXPECT_EQ(loadText("meshes", "[Scene]\ntotalmeshs = 1800000\n"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is too large to load"), std::string::npos);

  // 44 million frames: 1,056 MB of camera arrays, which fit alone but not beside the index of
  // a million keys (more than 12 MB of key text alone).
  std::string text = "[Scene]\nframeend = 43999999\n[Notes]\n";
  // Every key counts toward the limit, even keys that no scene field reads; each note here has an
  // empty value.
  for (int i = 0; i < 1000000; i++) text += "note" + std::to_string(i) + " =\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(loadText("framesandkeys", text), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is too large to load"), std::string::npos);
}

// Missing components keep the given defaults, names match in any case, and a null file or null key
// gives the defaults unchanged.
TEST(BakedScene, IniGetVector3) {
  std::string path = writeTextFile(scratchDirectory("baked_vector") + "/v.ini", "[A]\nfull = 1 2 3\npart = 4\n");
  IniFile* ini = iniLoad(path.c_str(), INI_DEFAULT_MAX_BYTES);
  ASSERT_NE(ini, nullptr);
  expectVector(iniGetVector3(ini, "A:full", 9, 9, 9), 1, 2, 3);
  expectVector(iniGetVector3(ini, "a:PART", 9, 8, 7), 4, 8, 7);
  expectVector(iniGetVector3(ini, "A:none", 9, 8, 7), 9, 8, 7);
  expectVector(iniGetVector3(ini, nullptr, 9, 8, 7), 9, 8, 7);
  expectVector(iniGetVector3(nullptr, "A:full", 9, 8, 7), 9, 8, 7);
  iniFree(ini);
}

}  // namespace
