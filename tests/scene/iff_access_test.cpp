// IFF access entries and channel sampling: frame positions and clamping, interpolation,
// rotations, fallbacks between channels and properties, clamps and unit conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "iff_test_support.h"
#include "scene/iff_sampling.h"

namespace {

// Channel values are written in radians; below, PI / 2 becomes a 90 degree heading, PI / 4 a 45
// degree cone and PI / 18 a 10 degree edge angle.
const float PI = 3.14159265f;

// Writes a record that holds nothing but its NAME, which is enough for the loader to count it and
// match it to channel groups by name.
void writeNamed(IffWriter* w, const char* id, const std::string& name) {
  iffOpenChunk(w, id);
  iffStringChunk(w, "NAME", name);
  iffCloseChunk(w);
}

TEST(IffSampling, TimesBecomeClampedFramePositions) {
  // Times given to iffFrameIndex are milliseconds from frameStart, so at 30 fps a time t lands on
  // frame t * 30 / 1000, and the last frame, 180, is reached at 6000 ms.
  IffScene* m = loadBound([](IffWriter* w) { iffSceneInfo(w, 0, 180, 30.0f); });
  ASSERT_NE(m, nullptr);
  // Worked cases: 50 ms is frame 1.5, so it sits between frames 1 and 2 with fraction 0.5. 7000
  // ms, infinity and 1e30 all clamp to frame 180 with fraction 0. -100 ms and NaN both clamp to
  // frame 0 rather than giving a negative or undefined index.
  struct Case { float t; int32_t i0, i1; float frac; } cases[] = {
      {0, 0, 0, 0}, {50, 1, 2, 0.5f}, {6000, 180, 180, 0}, {7000, 180, 180, 0},
      {-100, 0, 0, 0}, {NAN, 0, 0, 0}, {INFINITY, 180, 180, 0}, {1e30f, 180, 180, 0}};
  for (const Case& c : cases) {
    IffFramePosition p = iffFrameIndex(m, c.t);
    // i0 and i1 are the two frames to blend and frac is the weight of i1, so a whole frame gives
    // equal indices and a zero fraction.
    EXPECT_EQ(p.i0, c.i0) << c.t;
    EXPECT_EQ(p.i1, c.i1) << c.t;
    EXPECT_FLOAT_EQ(p.frac, c.frac) << c.t;
  }
  freeIffScene(m);
  // A scene that ends before it starts stays on its first frame.
  IffScene* backwards = loadBound([](IffWriter* w) { iffSceneInfo(w, 10, 5, 30.0f); });
  // 1000 ms would be frame 30 past a start of 10, but the span from 10 to 5 is negative, so the
  // clamp leaves both indices at 0, counted from frameStart.
  IffFramePosition p = iffFrameIndex(backwards, 1000);
  EXPECT_EQ(p.i0, 0);
  EXPECT_EQ(p.i1, 0);
  freeIffScene(backwards);
}

TEST(IffSampling, ScalarsInterpolateAndRotationsGoThroughQuaternions) {
  // "v" holds 0, 2 and 4 on frames 0 to 2, "h" turns from 0 to 90 degrees over one frame, and
  // "zero" stays at 0.
  IffScene* m = loadBound([](IffWriter* w) {
    iffSceneInfo(w, 0, 180, 30.0f);
    iffOpenGroup(w, "g");
    iffChannel(w, "v", {0, 2, 4});
    iffChannel(w, "h", {0, PI / 2});
    iffChannel(w, "zero", {0, 0});
  });
  ASSERT_NE(m, nullptr);
  // The channels of the first group keep the order they were written in: v, h, zero.
  const IffChannel* ch = m->groups[0].channels;
  // 50 ms is frame 1.5, halfway from 2 to 4, which gives 3.
  EXPECT_FLOAT_EQ(iffScalarAt(m, ch[0].valsOffset, 50), 3.0f);
  EXPECT_FLOAT_EQ(iffScalarAt(m, ch[0].valsOffset, 100), 0.0f);  // frame 3: past the channel's values
  // A channel reference of 0 stands for no channel and samples as 0 at any time.
  EXPECT_EQ(iffScalarAt(m, 0, 50), 0.0f);
  // Heading comes from "h", while pitch and bank both share the zero channel, so only one angle
  // turns.
  IffChannelRef hpb[3] = {ch[1].valsOffset, ch[2].valsOffset, ch[2].valsOffset};
  SceneVector node = iffRotationAt(m, hpb, 1000.0f / 60.0f);  // halfway between frames 0 and 1
  // Halfway through a 0 to 90 degree turn gives 45. The node form reports heading on y with x and
  // z at 0, and it gives degrees although the channels hold radians.
  EXPECT_NEAR(node.x, 0.0f, 1e-3);
  EXPECT_NEAR(node.y, 45.0f, 1e-3);
  EXPECT_NEAR(node.z, 0.0f, 1e-3);
  // The XYZ form reports the same 45 degree turn on x, with y at 0, so the two forms differ in
  // which axis carries the heading.
  SceneVector xyz = iffRotationXyzAt(m, hpb, 1000.0f / 60.0f);
  EXPECT_NEAR(xyz.x, 45.0f, 1e-3);
  EXPECT_NEAR(xyz.y, 0.0f, 1e-3);
  freeIffScene(m);
}

TEST(IffAccess, HandleAndSceneInformation) {
  SceneHandle* h = openHandle([](IffWriter* w) {
    iffOpenChunk(w, "SCEN");
    iffOpenChunk(w, "PRPS");
    iffPropInt(w, "frameStart", 220);
    iffPropInt(w, "frameEnd", 400);
    iffPropFloat(w, "framesPerSecond", 29.97f);
    iffPropInt(w, "renderOpts", 5);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffOpenChunk(w, "BKDR");
    iffOpenChunk(w, "PRPS");
    iffPropVector(w, "zenith", 0.1f, 0.2f, 0.3f);
    iffPropVector(w, "sky", 1, 2, 3);
    iffPropVector(w, "ground", 4, 5, 6);
    iffPropVector(w, "nadir", 7, 8, 9);
  });
  ASSERT_NE(h, nullptr);
  // The IFF loader reports format 0, and its object table is the same pointer as the object part
  // of iffSceneAccessTable.
  EXPECT_EQ(h->format, 0);
  EXPECT_EQ(h->objectTable, iffSceneAccessTable.object);
  EXPECT_EQ(h->sceneInfoTable->frameStart(h), 220);
  EXPECT_EQ(h->sceneInfoTable->frameEnd(h), 400);
  // framesPerSecond is stored as 29.97, but this accessor returns an integer, so the fraction is
  // dropped and 29 comes back.
  EXPECT_EQ(h->sceneInfoTable->framesPerSecond(h), 29);
  EXPECT_EQ(h->sceneInfoTable->renderOpts(h), 5);
  // backdropColor returns the zenith vector (0.1, 0.2, 0.3), so its z matches zenith's third
  // value.
  EXPECT_EQ(h->backdropTable->backdropColor(h).z, 0.3f);
  EXPECT_EQ(h->backdropTable->zenithColor(h).y, 0.2f);
  EXPECT_EQ(h->backdropTable->skyColor(h).x, 1.0f);
  EXPECT_EQ(h->backdropTable->groundColor(h).y, 5.0f);
  EXPECT_EQ(h->backdropTable->nadirColor(h).z, 9.0f);
  EXPECT_EQ(h->sceneInfoTable->cameraIndexAt(h, 0), 0);  // no cameras
  // With no LIGH records the light count is 0, and the ambient color still answers with zeros for
  // light index 0.
  EXPECT_EQ(h->lightTable->lightCount(h), 0);
  EXPECT_EQ(h->lightTable->ambientColor(h, 0).x, 0.0f);
  closeHandle(h);
  // A path to a file that does not exist yields a null handle rather than an empty scene.
  EXPECT_EQ(createIffSceneHandle((scratchDirectory("iff_none") + "/none.volq").c_str()), nullptr);
}

// Five cameras and a camera channel; `selector` values for "MC" when given.
SceneHandle* cameraScene(const std::vector<float>& selector, const std::vector<float>& sceneChannel, int cameras) {
  // The CAME records are named c0, c1 and so on, up to `cameras`. The SCEN record's "Camera"
  // channel is what cameraIndexAt uses when no "MC" group is written.
  return openHandle([&](IffWriter* w) {
    iffSceneInfo(w, 0, 10, 1000.0f);  // one frame per millisecond
    iffOpenChunk(w, "SCEN");
    iffChannel(w, "Camera", sceneChannel);
    iffCloseChunk(w);
    for (int i = 0; i < cameras; ++i) writeNamed(w, "CAME", "c" + std::to_string(i));
    if (!selector.empty()) {
      iffOpenGroup(w, "MC");
      iffChannel(w, "CameraSelector", selector);
      iffCloseChunk(w);
    }
  });
}

TEST(IffAccess, CameraIndexIsTruncatedAndClamped) {
  // A selector of 7 with five cameras clamps to index 4, and -1 clamps to 0. Selector 1 to 2 at
  // 0.99 ms interpolates to 1.99 and truncates to 1, while at 1 ms it gives 2. Without "MC" the
  // scene channel's 3 is used. With no channel values, or with no cameras, the index is 0. 3e9
  // does not fit an int32 and yields 0 rather than 4.
  struct Case { std::vector<float> selector, sceneChannel; int cameras; float t; int32_t index; } cases[] = {
      {{7}, {1}, 5, 0, 4},
      {{-1}, {1}, 5, 0, 0},
      {{1, 2}, {0}, 5, 0.99f, 1},   // interpolated, then truncated
      {{1, 2}, {0}, 5, 1, 2},
      {{}, {3}, 5, 0, 3},           // no "MC": the scene channel
      {{}, {}, 5, 0, 0},
      {{2}, {1}, 0, 0, 0},
      {{3e9f}, {1}, 5, 0, 0},      // out of integer range
  };
  for (const Case& c : cases) {
    SceneHandle* h = cameraScene(c.selector, c.sceneChannel, c.cameras);
    ASSERT_NE(h, nullptr);
    // The time in the message tells apart the two cases that share the {1, 2} selector.
    EXPECT_EQ(h->sceneInfoTable->cameraIndexAt(h, c.t), c.index) << c.t;
    closeHandle(h);
  }
}

TEST(IffAccess, MeshFilesAreNamedAfterSourceAndLayer) {
  // The expected mesh is the file stem, then ".layer", then the layer digits from the name after
  // its colon, then ".x". "rock" without a layer gets layer 1. From "Layer 12 (copy)" only the
  // digits 12 are kept. The name "stone:Layer3" does not share the stem "rock" and also gets layer
  // 1. "rock.mesh" is returned unchanged, a percent sign is copied as it stands, and without FNAM
  // the result is empty.
  struct Case { const char* fileName; const char* name; const char* mesh; } cases[] = {
      {"rock.lwo", "rock:Layer2", "rock.layer2.x"},
      {"rock.lwo", "rock", "rock.layer1.x"},
      {"objects\\rock.lwo", "objects\\rock:Layer 12 (copy)", "objects\\rock.layer12.x"},
      {"rock.lwo", "stone:Layer3", "rock.layer1.x"},
      {"rock.mesh", "rock:Layer2", "rock.mesh"},
      {"50%d.lwo", "50%d:Layer4", "50%d.layer4.x"},
      {nullptr, "x:Layer2", ""},
  };
  for (const Case& c : cases) {
    SceneHandle* h = openHandle([&](IffWriter* w) {
      iffOpenChunk(w, "OBJE");
      iffStringChunk(w, "NAME", c.name);
      if (c.fileName) iffStringChunk(w, "FNAM", c.fileName);
    });
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->objectTable->objectMeshFile(h, 0), c.mesh) << c.name;
    closeHandle(h);
  }
  // The result is one buffer, overwritten by the next call.
  SceneHandle* h = openHandle([](IffWriter* w) {
    // There are two objects, "a:Layer1" from a.lwo and "b:Layer2" from b.lwo, and each FNAM is
    // built from the first letter of its NAME.
    const char* names[] = {"a:Layer1", "b:Layer2"};
    for (const char* name : names) {
      iffOpenChunk(w, "OBJE");
      iffStringChunk(w, "NAME", name);
      iffStringChunk(w, "FNAM", std::string(1, name[0]) + ".lwo");
      iffCloseChunk(w);
    }
  });
  const char* first = h->objectTable->objectMeshFile(h, 0);
  // Both calls return the same pointer, which after the second call holds the second object's mesh
  // name, so a caller must copy a result before the next call.
  EXPECT_EQ(h->objectTable->objectMeshFile(h, 1), first);
  EXPECT_STREQ(first, "b.layer2.x");
  closeHandle(h);
}

TEST(IffAccess, ObjectsReadPropertiesChannelsAndTheirFirstSurface) {
  // The first object has a file, properties and a world group, while "empty" has only numPoints.
  // The SOBJ shares the first object's FNAM, so its surface "Stone" becomes that object's first
  // surface.
  SceneHandle* h = openHandle([](IffWriter* w) {
    iffSceneInfo(w, 0, 10, 30.0f);
    iffOpenChunk(w, "OBJE");
    iffStringChunk(w, "NAME", "rock:Layer1");
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffOpenChunk(w, "PRPS");
    iffPropInt(w, "numPoints", 8);
    iffPropInt(w, "numPolygons", 6);
    iffPropInt(w, "shadowOpts", 2);
    iffPropInt(w, "flags", 3);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffOpenChunk(w, "OBJE");
    iffStringChunk(w, "NAME", "empty");
    iffOpenChunk(w, "PRPS");
    iffPropInt(w, "numPoints", 8);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffOpenChunk(w, "SOBJ");
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffStringChunk(w, "NAME", "rock");
    iffOpenChunk(w, "SURF");
    iffStringChunk(w, "NAME", "Stone");
    iffOpenChunk(w, "PRPS");
    iffPropFloat(w, "Transparency", 0.25f);
    iffPropFloat(w, "Translucency", 0.5f);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffCloseChunk(w);
    writeItemGroup(w, "rock:Layer1", {{"Position.X", {1, 2}}, {"Position.Z", {3, 3}}, {"Rotation.P", {0.5f, 0.5f}},
                                      {"Scale.X", {2, 2}}, {"Scale.Y", {4, 4}}});
    iffOpenGroup(w, "Surfaces");
    iffOpenGroup(w, "rock");
    iffOpenGroup(w, "Stone");
    iffChannel(w, "Translucency", {0.75f, 0.0f});
  });
  ASSERT_NE(h, nullptr);
  const ObjectAccess* o = h->objectTable;
  EXPECT_EQ(o->objectCount(h), 2);
  EXPECT_STREQ(o->objectName(h, 0), "rock:Layer1");
  EXPECT_STREQ(o->objectSourceFile(h, 0), "rock.lwo");
  // The second object, which has no FNAM, reads as null even though numPoints is set.
  EXPECT_EQ(o->objectIsNull(h, 0), 0);
  EXPECT_EQ(o->objectIsNull(h, 1), 1);
  EXPECT_EQ(o->objectShadowOpts(h, 0), 2);
  EXPECT_EQ(o->objectFlags(h, 0), 3);
  // Position counts as animated here because the world group binds Position.X and Position.Z.
  EXPECT_EQ(o->objectIsAnimated(h, 0, PARAM_POSITION), 1);
  // 1000 / 60 ms at 30 fps is frame 0.5: X blends 1 and 2 into 1.5, Y has no channel and reads 0,
  // and Z stays at 3.
  SceneVector position = o->objectParam(h, 0, PARAM_POSITION, 1000.0f / 60.0f);
  EXPECT_FLOAT_EQ(position.x, 1.5f);
  EXPECT_EQ(position.y, 0.0f);
  EXPECT_EQ(position.z, 3.0f);
  SceneVector scale = o->objectParam(h, 0, PARAM_SCALE, 0);
  EXPECT_EQ(scale.x, 2.0f);
  EXPECT_EQ(scale.y, 4.0f);
  SceneVector node = o->objectParam(h, 0, PARAM_ROTATION_NODE, 0);  // pitch alone turns about X
  // A pitch of 0.5 rad is 0.5 * 57.2958 = 28.65 degrees. The node form puts it on x and the XYZ
  // form puts it on y.
  EXPECT_NEAR(node.x, 0.5 * 57.29577951308232, 1e-3);
  SceneVector xyz = o->objectParam(h, 0, PARAM_ROTATION_XYZ, 0);
  EXPECT_NEAR(xyz.y, 0.5 * 57.29577951308232, 1e-3);
  // Parameter 7 yields a zero vector.
  EXPECT_EQ(o->objectParam(h, 0, 7, 0).x, 0.0f);
  EXPECT_EQ(o->objectParam(h, 1, PARAM_SCALE, 0).x, 0.0f);  // no group: scaled to nothing
  // Transparency has no channel and falls back to the 0.25 property. Translucency's channel, 0.75
  // at frame 0, overrides the 0.5 property.
  EXPECT_EQ(o->objectTransparency(h, 0), 0.25f);
  EXPECT_EQ(o->objectTranslucency(h, 0), 0.75f);  // the channel at time 0
  EXPECT_EQ(o->objectTransparency(h, 1), 0.0f);
  // Only the first object matches the SOBJ's file, so it has one surface and the other has none.
  EXPECT_EQ(o->objectSurfaceCount(h, 0), 1);
  EXPECT_EQ(o->objectSurfaceCount(h, 1), 0);
  closeHandle(h);
}

// One light "L" with properties and, when `bound`, channels with the given values.
SceneHandle* lightScene(bool bound, float r, float g, float b, float intensity, float range) {
  // The properties are deliberately out of range (rawColor 1.5, ambient 1.5 and -1, range -4) so
  // the unbound case shows them passing through. With `bound`, the Global and light-group channels
  // supply the values that the accessors clamp.
  return openHandle([=](IffWriter* w) {
    iffSceneInfo(w, 0, 10, 30.0f);
    iffOpenChunk(w, "LIGH");
    iffStringChunk(w, "NAME", "L");
    iffOpenChunk(w, "PRPS");
    iffPropVector(w, "ambient", 0.5f, 1.5f, -1.0f);
    iffPropInt(w, "type", 3);
    iffPropInt(w, "shadowType", 2);
    iffPropFloatPair(w, "coneAngles", 0.5f, 0.25f);
    iffPropInt(w, "flags", 9);
    iffPropFloat(w, "range", -4.0f);
    iffPropInt(w, "falloff", 1);
    iffPropVector(w, "rawColor", 1.5f, 1.5f, 1.5f);
    iffPropFloat(w, "intensity", 1.2f);
    iffPropVector(w, "shadowColor", 0.1f, 0.2f, 0.3f);
    iffCloseChunk(w);
    iffCloseChunk(w);
    // Returning here leaves the light with no world group, own group or Global channels, so the
    // accessors fall back to the PRPS values.
    if (!bound) return;
    iffOpenGroup(w, "Global");
    iffChannel(w, "AmbientColor.R", {2.0f});
    iffChannel(w, "AmbientColor.G", {-1.0f});
    iffChannel(w, "AmbientColor.B", {0.5f});
    iffCloseChunk(w);
    writeItemGroup(w, "L", {{"Position.Y", {5}}, {"Scale.X", {3}}});
    iffOpenGroup(w, "L");
    iffChannel(w, "Color.R", {r});
    iffChannel(w, "Color.G", {g});
    iffChannel(w, "Color.B", {b});
    iffChannel(w, "Intensity", {intensity});
    iffChannel(w, "Range", {range});
    iffChannel(w, "ConeAngle", {PI / 4});
    iffChannel(w, "EdgeAngle", {PI / 18});
    iffCloseChunk(w);
  });
}

TEST(IffAccess, LightsClampChannelsButNotProperties) {
  // The colour channels 1.5, -0.2 and 0.5 clamp to 1, 0 and 0.5. Intensity 1.2 stays as it is, and
  // range -3 clamps to 0.
  SceneHandle* bound = lightScene(true, 1.5f, -0.2f, 0.5f, 1.2f, -3.0f);
  ASSERT_NE(bound, nullptr);
  const LightAccess* l = bound->lightTable;
  SceneVector color = l->lightColor(bound, 0, 0);
  EXPECT_EQ(color.x, 1.0f);
  EXPECT_EQ(color.y, 0.0f);
  EXPECT_EQ(color.z, 0.5f);
  EXPECT_FLOAT_EQ(l->lightIntensity(bound, 0, 0), 1.2f);
  EXPECT_EQ(l->lightRange(bound, 0, 0), 0.0f);
  float a, b;
  // The cone and edge channels hold PI / 4 and PI / 18 radians and come back as 45 and 10 degrees.
  l->lightConeAngles(bound, 0, &a, &b, 0);
  EXPECT_NEAR(a, 45.0f, 1e-4);
  EXPECT_NEAR(b, 10.0f, 1e-4);
  // The Global channels 2, -1 and 0.5 clamp to 1, 0 and 0.5, just like the light colour.
  SceneVector ambient = l->ambientColor(bound, 0);
  EXPECT_EQ(ambient.x, 1.0f);
  EXPECT_EQ(ambient.y, 0.0f);
  EXPECT_EQ(ambient.z, 0.5f);
  EXPECT_EQ(l->lightParam(bound, 0, PARAM_POSITION, 0).y, 5.0f);
  // The world group has Scale.X = 3, yet the light's scale parameter reads 0.
  EXPECT_EQ(l->lightParam(bound, 0, PARAM_SCALE, 0).x, 0.0f);
  closeHandle(bound);

  // Without channels, rawColor 1.5, range -4 and ambient 1.5 and -1 come back unclamped.
  SceneHandle* unbound = lightScene(false, 0, 0, 0, 0, 0);
  ASSERT_NE(unbound, nullptr);
  l = unbound->lightTable;
  EXPECT_EQ(l->lightCount(unbound), 1);
  EXPECT_STREQ(l->lightName(unbound, 0), "L");
  EXPECT_EQ(l->lightType(unbound, 0), 3);
  EXPECT_EQ(l->lightShadowType(unbound, 0), 2);
  EXPECT_EQ(l->lightFlags(unbound, 0), 9);
  EXPECT_EQ(l->lightFalloff(unbound, 0), 1);
  EXPECT_EQ(l->lightColor(unbound, 0, 0).x, 1.5f);
  // Intensity is the exception: the 1.2 property is not used and 1.0 comes back.
  EXPECT_EQ(l->lightIntensity(unbound, 0, 0), 1.0f);
  EXPECT_EQ(l->lightRange(unbound, 0, 0), -4.0f);
  EXPECT_EQ(l->lightShadowColor(unbound, 0).z, 0.3f);
  // The property angles, 0.5 and 0.25 radians, are still converted to degrees.
  l->lightConeAngles(unbound, 0, &a, &b, 0);
  EXPECT_FLOAT_EQ(a, float(0.5 * 57.29577951308232));
  EXPECT_FLOAT_EQ(b, float(0.25 * 57.29577951308232));
  ambient = l->ambientColor(unbound, 0);
  EXPECT_EQ(ambient.y, 1.5f);
  EXPECT_EQ(ambient.z, -1.0f);
  closeHandle(unbound);
}

TEST(IffAccess, CameraFieldOfViewFromZoomFactorOrAngles) {
  // With a ZoomFactor channel of 3.2, both angles are 2 * atan(1 / 3.2) = 34.708 degrees. A zoom
  // of 0 on the channel, or no channel at all, falls back to the fovAngles property of 0.6 and
  // 0.45 radians, given in degrees.
  struct Case { bool bound; float zoom; float a, b; } cases[] = {
      {true, 3.2f, 34.708f, 34.708f},
      {true, 0.0f, float(0.6 * 57.29577951308232), float(0.45 * 57.29577951308232)},
      {false, 0.0f, float(0.6 * 57.29577951308232), float(0.45 * 57.29577951308232)},
  };
  for (const Case& c : cases) {
    SceneHandle* h = openHandle([&](IffWriter* w) {
      iffSceneInfo(w, 0, 10, 30.0f);
      iffOpenChunk(w, "CAME");
      iffStringChunk(w, "NAME", "Cam");
      iffOpenChunk(w, "PRPS");
      iffPropFloat(w, "zoomFactor", 9.0f);  // never used
      iffPropFloatPair(w, "fovAngles", 0.6f, 0.45f);
      iffCloseChunk(w);
      iffCloseChunk(w);
      writeItemGroup(w, "Cam", {{"Position.X", {4}}});
      if (c.bound) {
        iffOpenGroup(w, "Cam");
        iffChannel(w, "ZoomFactor", {c.zoom});
        iffCloseChunk(w);
      }
    });
    ASSERT_NE(h, nullptr);
    float a, b;
    h->cameraTable->cameraFov(h, 0, &a, &b, 0);
    EXPECT_NEAR(a, c.a, 1e-3) << c.zoom;
    EXPECT_NEAR(b, c.b, 1e-3) << c.zoom;
    EXPECT_EQ(h->cameraTable->cameraCount(h), 1);
    EXPECT_STREQ(h->cameraTable->cameraName(h, 0), "Cam");
    EXPECT_EQ(h->cameraTable->cameraParam(h, 0, PARAM_POSITION, 0).x, 4.0f);
    EXPECT_EQ(h->cameraTable->cameraParam(h, 0, PARAM_SCALE, 0).x, 0.0f);
    closeHandle(h);
  }
}

// The scene starts at frame 220 at 30 fps and StartFrame is 350, so a fixed emitter begins 130
// frames, about 4333.3 ms, into the scene.
SceneHandle* emitterScene(int32_t fixed) {
  return openHandle([=](IffWriter* w) {
    iffSceneInfo(w, 220, 1000, 30.0f);
    iffOpenChunk(w, "FXEM");
    iffStringChunk(w, "NAME", "E");
    iffOpenChunk(w, "PRPS");
    iffPropVector(w, "GeneratorSize", 1, 2, 3);
    iffPropInt(w, "ParticleLimit", 500);
    iffPropVector(w, "Velocity", 0, 1, 2);
    iffPropFloat(w, "VelocityP", 3);
    iffPropVector(w, "Gravity", 0, -9.8f, 0);
    iffPropFloat(w, "BirthRate", 40);
    iffPropFloatPair(w, "LifeTime", 100, 0);
    iffPropFloat(w, "Explosion", 0.5f);
    iffPropInt(w, "StartFrame", 350);
    iffPropInt(w, "Fixed", fixed);
    iffPropFloat(w, "HyperVoxelParticleSize", 0.2f);
    iffPropString(w, "HyperVoxelImage", "spark.png");
    iffCloseChunk(w);
    iffCloseChunk(w);
    writeItemGroup(w, "E", {{"Scale.Z", {6}}});
  });
}

TEST(IffAccess, EmittersStartAtTheirFrameWhenFixed) {
  SceneHandle* h = emitterScene(1);
  ASSERT_NE(h, nullptr);
  const EmitterAccess* e = h->emitterTable;
  // 4333 ms is frame 220 + 129.99, truncated to 349, which is before StartFrame. 4334 ms is frame
  // 350.02, where the full 40 applies.
  EXPECT_EQ(e->emitterBirthRate(h, 0, 4333), 0.0f);  // frame 349
  EXPECT_EQ(e->emitterBirthRate(h, 0, 4334), 40.0f);  // frame 350
  // LifeTime's first value, 100 frames, becomes 100 * 1000 / 30 = 3333.33 ms at 30 fps.
  EXPECT_NEAR(e->emitterLifeTime(h, 0, 0), 3333.33f, 0.01f);
  EXPECT_STREQ(e->emitterName(h, 0), "E");
  EXPECT_STREQ(e->emitterImage(h, 0), "spark.png");
  EXPECT_EQ(e->emitterParticleSize(h, 0, 0), 0.2f);
  EXPECT_EQ(e->emitterGeneratorSize(h, 0, 0).z, 3.0f);
  // Velocity (0, 1, 2) is scaled by VelocityP 3, so its z is 6.
  EXPECT_EQ(e->emitterVelocity(h, 0, 0).z, 6.0f);
  EXPECT_EQ(e->emitterGravity(h, 0, 0).y, -9.8f);
  EXPECT_EQ(e->emitterExplosion(h, 0, 0), 0.5f);
  EXPECT_EQ(e->emitterParticleLimit(h, 0), 500);
  // Unlike lights and cameras, an emitter's scale parameter reports its Scale.Z channel, 6.
  EXPECT_EQ(e->emitterParam(h, 0, PARAM_SCALE, 0).z, 6.0f);
  closeHandle(h);
  SceneHandle* free = emitterScene(0);
  // With Fixed at 0, birth rate is already 40 at 0 ms, which is frame 220 and well before
  // StartFrame.
  EXPECT_EQ(free->emitterTable->emitterBirthRate(free, 0, 0), 40.0f);
  closeHandle(free);
}

}  // namespace
