// IFF channel binding: item groups, light and camera groups, source objects, surface channels
// and shader nodes found by their names.
#include <gtest/gtest.h>

#include "iff_test_support.h"
#include "scene/iff_values.h"

namespace {

// Reads a bound channel reference's value at frame 0 directly from the value stream, so each check
// shows which channel a field was bound to.
float frame0(const IffScene* m, IffChannelRef channel) { return dumpvolq_ext_vals_get_value(m->stream, channel, 0); }

void writeNamed(IffWriter* w, const char* id, const std::string& name) {
  iffOpenChunk(w, id);
  iffStringChunk(w, "NAME", name);
  iffCloseChunk(w);
}

// Items are matched to world groups by name, and the object's group is named "Volq.World:" plus
// its NAME. Only the first such group counts, so Position.X is 1, not 100.
TEST(IffChannels, ItemChannelsComeFromTheFirstWorldGroupOfTheName) {
  IffScene* m = loadBound([](IffWriter* w) {
    writeNamed(w, "OBJE", "rock:Layer1");
    writeNamed(w, "CAME", "Cam");
    writeNamed(w, "FXEM", "sparks");
    writeItemGroup(w, "rock:Layer1", {{"Position.X", {1}}, {"Rotation.B", {6}}, {"Scale.Z", {9}}});
    writeItemGroup(w, "rock:Layer1", {{"Position.X", {100}}});  // a second group of the name: never used
    writeItemGroup(w, "Cam", {{"Position.Y", {2}}});
    iffOpenGroup(w, "Cam");
    iffChannel(w, "ZoomFactor", {3.2f});
    iffCloseChunk(w);
    writeItemGroup(w, "sparks", {{"Scale.X", {7}}});
  });
  ASSERT_NE(m, nullptr);
  const IffObject* o = &m->objects[0];
  EXPECT_EQ(frame0(m, o->channels[ITEM_POSITION_X]), 1.0f);
  EXPECT_EQ(frame0(m, o->channels[ITEM_ROTATION_B]), 6.0f);
  EXPECT_EQ(frame0(m, o->channels[ITEM_SCALE_Z]), 9.0f);
  // No Position.Y channel was written, so that entry stays at reference 0.
  EXPECT_EQ(o->channels[ITEM_POSITION_Y], 0u);
  EXPECT_STREQ(o->group->name, "Volq.World:rock:Layer1");
  // The camera's group is its own group "Cam", which carries ZoomFactor, while its position still
  // comes from the world group.
  const IffCamera* c = &m->cameras[0];
  EXPECT_EQ(frame0(m, c->channels[ITEM_POSITION_Y]), 2.0f);
  EXPECT_EQ(frame0(m, c->zoomFactorChannel), 3.2f);
  EXPECT_STREQ(c->group->name, "Cam");
  EXPECT_EQ(frame0(m, m->emitters[0].channels[ITEM_SCALE_X]), 7.0f);
  EXPECT_EQ(m->scene->cameraSelector, 0u);  // no group "MC"
  freeIffScene(m);
}

TEST(IffChannels, LightsNeedTheirWorldGroupBeforeTheirOwnGroup) {
  // Key has a world group before its own group and gets all its channels. OnlyOwn has only its own
  // group and gets none, with its group left null. All three lights, including the unnamed one,
  // take ambient channels from "Global".
  IffScene* m = loadBound([](IffWriter* w) {
    writeNamed(w, "LIGH", "Key");
    writeNamed(w, "LIGH", "OnlyOwn");
    iffOpenChunk(w, "LIGH");  // unnamed: still gets the ambient channels
    iffCloseChunk(w);
    iffOpenGroup(w, "Global");
    iffChannel(w, "AmbientColor.R", {0.1f});
    iffChannel(w, "AmbientColor.B", {0.3f});
    iffCloseChunk(w);
    writeItemGroup(w, "Key", {{"Position.Z", {3}}});
    const char* lights[] = {"Key", "OnlyOwn"};
    for (const char* light : lights) {
      iffOpenGroup(w, light);
      iffChannel(w, "Range", {10});
      iffChannel(w, "Color.G", {0.5f});
      iffChannel(w, "Intensity", {0.9f});
      iffChannel(w, "ConeAngle", {0.4f});
      iffChannel(w, "EdgeAngle", {0.1f});
      iffCloseChunk(w);
    }
  });
  ASSERT_NE(m, nullptr);
  const IffLight* key = &m->lights[0];
  EXPECT_EQ(frame0(m, key->channels[ITEM_POSITION_Z]), 3.0f);
  EXPECT_EQ(frame0(m, key->rangeChannel), 10.0f);
  // Only Color.G was written, so red stays at reference 0 while green holds 0.5.
  EXPECT_EQ(key->colorChannels[0], 0u);
  EXPECT_EQ(frame0(m, key->colorChannels[1]), 0.5f);
  EXPECT_EQ(frame0(m, key->intensityChannel), 0.9f);
  EXPECT_EQ(frame0(m, key->coneAngleChannel), 0.4f);
  EXPECT_EQ(frame0(m, key->edgeAngleChannel), 0.1f);
  EXPECT_STREQ(key->group->name, "Key");
  const IffLight* own = &m->lights[1];
  EXPECT_EQ(own->group, nullptr);
  EXPECT_EQ(own->rangeChannel, 0u);
  EXPECT_EQ(own->intensityChannel, 0u);
  // The three lights share the single "Global" group's ambient channels. AmbientColor.G was never
  // written, so index 1 is 0 for each light.
  for (const IffLight* l : {key, own, static_cast<const IffLight*>(&m->lights[2])}) {
    EXPECT_EQ(frame0(m, l->ambientChannels[0]), 0.1f);
    EXPECT_EQ(l->ambientChannels[1], 0u);
    EXPECT_EQ(frame0(m, l->ambientChannels[2]), 0.3f);
  }
  freeIffScene(m);
}

// A source object "rock" (file rock.lwo) with surface "Stone" whose channel group `nodes`
// fills below "Surfaces" > "rock" > "Stone".
IffScene* loadSurfaceGroup(const std::function<void(IffWriter*)>& surfaceGroup) {
  // "tree" points at tree.lwo, which no SOBJ names, so it gets no source object. The Stone group
  // is left open for `surfaceGroup` to fill.
  return loadBound([&](IffWriter* w) {
    iffOpenChunk(w, "OBJE");
    iffStringChunk(w, "NAME", "rock:Layer1");
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffCloseChunk(w);
    iffOpenChunk(w, "OBJE");
    iffStringChunk(w, "NAME", "tree");
    iffStringChunk(w, "FNAM", "tree.lwo");  // no source object of that file
    iffCloseChunk(w);
    iffOpenChunk(w, "SOBJ");
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffStringChunk(w, "NAME", "rock");
    writeNamed(w, "SURF", "Stone");
    iffCloseChunk(w);
    iffOpenGroup(w, "Surfaces");
    iffOpenGroup(w, "rock");
    iffOpenGroup(w, "Stone");
    surfaceGroup(w);
  });
}

TEST(IffChannels, SourceObjectsAndSurfaceChannels) {
  // Surface channels land in fixed slots by name. Color's R and B go to slot 0's vector channels 0
  // and 2. Specular goes to slot 3, Refractive Index to 7, Bump_chanvals_ref to 8, GlowIntensity
  // to 25 and PolygonOutlineSize to 27, each held in words[1].
  IffScene* m = loadSurfaceGroup([](IffWriter* w) {
    iffChannel(w, "Color.R", {0.5f});
    iffChannel(w, "Color.B", {0.3f});
    iffChannel(w, "Specular", {0.2f});
    iffChannel(w, "Refractive Index", {1.5f});
    iffChannel(w, "Bump_chanvals_ref", {2});
    iffChannel(w, "GlowIntensity", {0.7f});
    iffChannel(w, "PolygonOutlineSize", {3});
    iffChannel(w, "Bump", {9});  // not a surface channel name
    iffOpenGroup(w, "Color");    // nor is a subgroup
    iffChannel(w, "Color.G", {9});
    iffCloseChunk(w);
  });
  ASSERT_NE(m, nullptr);
  // An object is tied to the source object whose FNAM equals its own.
  EXPECT_EQ(m->objects[0].sceneObject, &m->sceneObjects[0]);
  EXPECT_EQ(m->objects[1].sceneObject, nullptr);
  const IffSurface* s = &m->sceneObjects[0].surfaces[0];
  EXPECT_STREQ(s->surfaceGroup->name, "Stone");
  EXPECT_EQ(frame0(m, s->slots[0].vectorChannels[0]), 0.5f);
  EXPECT_EQ(s->slots[0].vectorChannels[1], 0u);
  EXPECT_EQ(frame0(m, s->slots[0].vectorChannels[2]), 0.3f);
  EXPECT_EQ(frame0(m, s->slots[3].words[1]), 0.2f);
  EXPECT_EQ(frame0(m, s->slots[7].words[1]), 1.5f);
  EXPECT_EQ(frame0(m, s->slots[8].words[1]), 2.0f);
  EXPECT_EQ(frame0(m, s->slots[25].words[1]), 0.7f);
  EXPECT_EQ(frame0(m, s->slots[27].words[1]), 3.0f);
  // Slot 1 had no channel written, so its word stays 0.
  EXPECT_EQ(s->slots[1].words[1], 0u);
  // Without a "Nodes" group the surface has neither a nodes group nor a shader.
  EXPECT_EQ(s->nodesGroup, nullptr);
  EXPECT_EQ(s->hasShader, 0);
  freeIffScene(m);
}

TEST(IffChannels, ShaderNodesNameTheShaderAndItsParameters) {
  // Node groups are named "Kind:data (number)". Shader, ShaderVertexFunction and
  // ShaderPixelFunction set the file and function names, and Texture is skipped. Each ShaderParam
  // becomes a parameter in order, bound to its "Scalar" channel when it has one.
  IffScene* m = loadSurfaceGroup([](IffWriter* w) {
    iffOpenGroup(w, "Nodes");
    const char* empty[] = {"Shader:blur.hlsl (1)", "ShaderVertexFunction:vsMain (2)", "ShaderPixelFunction:psMain (3)",
                           "Texture:ignored (4)"};
    for (const char* node : empty) {
      iffOpenGroup(w, node);
      iffCloseChunk(w);
    }
    iffOpenGroup(w, "ShaderParam:offset (5)");
    iffChannel(w, "Scalar", {0.25f});
    iffCloseChunk(w);
    iffOpenGroup(w, "ShaderParam:alpha (6)");
    iffChannel(w, "Scalar", {0.75f});
    iffCloseChunk(w);
    iffOpenGroup(w, "ShaderParam:noChannel (7)");
    iffCloseChunk(w);
  });
  ASSERT_NE(m, nullptr);
  const IffSurface* s = &m->sceneObjects[0].surfaces[0];
  EXPECT_EQ(s->hasShader, 1);
  EXPECT_STREQ(s->shaderFile, "blur.hlsl");
  EXPECT_STREQ(s->vertexFunction, "vsMain");
  EXPECT_STREQ(s->pixelFunction, "psMain");
  // All three ShaderParam nodes count, including the one without a channel.
  ASSERT_EQ(s->shaderParamCount, 3);
  EXPECT_STREQ(s->shaderParams[0].name, "offset");
  EXPECT_EQ(frame0(m, s->shaderParams[0].scalarChannel), 0.25f);
  EXPECT_STREQ(s->shaderParams[1].name, "alpha");
  EXPECT_EQ(frame0(m, s->shaderParams[1].scalarChannel), 0.75f);
  EXPECT_STREQ(s->shaderParams[2].name, "noChannel");
  // A parameter without a Scalar channel keeps reference 0.
  EXPECT_EQ(s->shaderParams[2].scalarChannel, 0u);
  freeIffScene(m);
}

TEST(IffChannels, NodeDataAreCutAtTheFirstBlankAndToTheirBuffers) {
  std::string longName(100, 'p');
  IffScene* m = loadSurfaceGroup([&](IffWriter* w) {
    iffOpenGroup(w, "Nodes");
    iffOpenGroup(w, "Shader:my shader.hlsl (1)");
    iffCloseChunk(w);
    iffOpenGroup(w, "Shader:later.fx");  // a later node overwrites; no blank, no number
    iffCloseChunk(w);
    iffOpenGroup(w, "ShaderParam:" + longName);
    iffCloseChunk(w);
  });
  ASSERT_NE(m, nullptr);
  const IffSurface* s = &m->sceneObjects[0].surfaces[0];
  // The later Shader node replaces the earlier file, and data with no blank and no number is kept
  // whole.
  EXPECT_STREQ(s->shaderFile, "later.fx");
  ASSERT_EQ(s->shaderParamCount, 1);
  // The 100-character name is cut to its first 67 characters.
  EXPECT_EQ(std::string(s->shaderParams[0].name), longName.substr(0, 67));
  freeIffScene(m);

  // On its own, "my shader.hlsl (1)" is cut at its first blank, leaving "my".
  IffScene* blank = loadSurfaceGroup([](IffWriter* w) {
    iffOpenGroup(w, "Nodes");
    iffOpenGroup(w, "Shader:my shader.hlsl (1)");
  });
  ASSERT_NE(blank, nullptr);
  EXPECT_STREQ(blank->sceneObjects[0].surfaces[0].shaderFile, "my");
  freeIffScene(blank);
}

TEST(IffChannels, CameraSelectorAndChannelsWithoutValues) {
  IffScene* m = loadBound([](IffWriter* w) {
    iffOpenGroup(w, "MC");
    iffChannel(w, "CameraSelector", {2});
    iffCloseChunk(w);
    writeNamed(w, "OBJE", "o");
    iffOpenGroup(w, "Volq.World:o");
    iffOpenChunk(w, "CHAN");  // found by name, but without "VALS"
    iffStringChunk(w, "NAME", "Position.X");
  });
  ASSERT_NE(m, nullptr);
  // The "MC" group's CameraSelector binds to the scene even though the scene has no cameras.
  EXPECT_EQ(frame0(m, m->scene->cameraSelector), 2.0f);
  EXPECT_NE(m->objects[0].group, nullptr);
  // A CHAN with the right name but no VALS lets the group be found but leaves the channel
  // reference at 0.
  EXPECT_EQ(m->objects[0].channels[ITEM_POSITION_X], 0u);
  freeIffScene(m);
}

}  // namespace
