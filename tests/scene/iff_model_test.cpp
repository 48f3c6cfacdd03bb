// IFF scene model: array growth, names, the channel-group tree and its five-level limit,
// the scene channel.
#include <gtest/gtest.h>

#include "iff_test_support.h"
#include "scene/iff_values.h"

namespace {

void writeNamed(IffWriter* w, const char* id, const std::string& name) {
  iffOpenChunk(w, id);
  iffStringChunk(w, "NAME", name);
  iffCloseChunk(w);
}

TEST(IffModel, ArraysGrowByTenRecords) {
  // Room starts at 4 objects, 2 lights and 1 camera, and each overflow adds ten records. So 5
  // objects need 14 and 15 need 24, 3 lights need 12, and 2 cameras need 11.
  struct Case { int objects, lights, cameras; int32_t objectRoom, lightRoom, cameraRoom; } cases[] = {
      {0, 0, 0, 4, 2, 1}, {4, 2, 1, 4, 2, 1}, {5, 3, 2, 14, 12, 11}, {15, 13, 12, 24, 22, 21}};
  for (const Case& c : cases) {
    IffScene* m = loadBytes(sceneBytes([&](IffWriter* w) {
      for (int i = 0; i < c.objects; ++i) writeNamed(w, "OBJE", "o" + std::to_string(i));
      for (int i = 0; i < c.lights; ++i) writeNamed(w, "LIGH", "l" + std::to_string(i));
      for (int i = 0; i < c.cameras; ++i) writeNamed(w, "CAME", "c" + std::to_string(i));
    }));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectCount, c.objects);
    EXPECT_EQ(m->lightCount, c.lights);
    EXPECT_EQ(m->cameraCount, c.cameras);
    // iffLoadState holds the capacities reached by the load just made.
    EXPECT_EQ(iffLoadState.objectCapacity, c.objectRoom);
    EXPECT_EQ(iffLoadState.lightCapacity, c.lightRoom);
    EXPECT_EQ(iffLoadState.cameraCapacity, c.cameraRoom);
    // The last record's name shows that growth kept every record up to the final one.
    if (c.objects > 0) EXPECT_STREQ(m->objects[c.objects - 1].name, ("o" + std::to_string(c.objects - 1)).c_str());
    if (c.lights > 0) EXPECT_STREQ(m->lights[c.lights - 1].name, ("l" + std::to_string(c.lights - 1)).c_str());
    freeIffScene(m);
  }
}

TEST(IffModel, NamesPointIntoTheImageAndTheLastOneWins) {
  // SCEN gets two NAMEs, the OBJE has no NAME, and the SOBJ lists two surfaces in order.
  IffScene* m = loadBytes(sceneBytes([](IffWriter* w) {
    iffOpenChunk(w, "SCEN");
    iffStringChunk(w, "NAME", "first");
    iffStringChunk(w, "NAME", "second");
    iffStringChunk(w, "FNAM", "scene.lws");
    iffCloseChunk(w);
    iffOpenChunk(w, "OBJE");  // no NAME
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffCloseChunk(w);
    iffOpenChunk(w, "SOBJ");
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffStringChunk(w, "NAME", "rock");
    writeNamed(w, "SURF", "Stone");
    writeNamed(w, "SURF", "Moss");
    iffCloseChunk(w);
    writeNamed(w, "FXEM", "sparks");
  }));
  ASSERT_NE(m, nullptr);
  const uint8_t* image = m->stream->state->image;
  EXPECT_STREQ(m->scene->name, "second");
  // The name pointer lies past the start of the loaded image, so it points into those bytes.
  EXPECT_GT(reinterpret_cast<const uint8_t*>(m->scene->name), image);
  EXPECT_STREQ(m->scene->fileName, "scene.lws");
  // Without a NAME the field stays null rather than pointing at an empty string.
  EXPECT_EQ(m->objects[0].name, nullptr);
  EXPECT_STREQ(m->objects[0].fileName, "rock.lwo");
  ASSERT_EQ(m->sceneObjectCount, 1);
  ASSERT_EQ(m->sceneObjects[0].surfaceCount, 2);
  EXPECT_STREQ(m->sceneObjects[0].surfaces[0].name, "Stone");
  EXPECT_STREQ(m->sceneObjects[0].surfaces[1].name, "Moss");
  EXPECT_STREQ(m->emitters[0].name, "sparks");
  // Without a NAME the object gets no channels and no source object.
  bindIffChannels(m);
  EXPECT_EQ(m->objects[0].sceneObject, nullptr);
  freeIffScene(m);
}

// Groups "L1" > "L2" > "L3" > "L4" > "L5", the fifth holding a channel and a sixth group.
TEST(IffModel, GroupsNestFiveLevels) {
  // Only two top-level groups result, L1 and OnlyName. L6 becomes neither a subgroup of L5 nor a
  // group of its own, and its channel c6 does not join L5.
  IffScene* m = loadBytes(sceneBytes([](IffWriter* w) {
    for (int level = 1; level <= 5; ++level) iffOpenGroup(w, "L" + std::to_string(level));
    iffChannel(w, "c5", {5.0f});
    iffOpenGroup(w, "L6");
    iffChannel(w, "c6", {6.0f});
    iffCloseChunk(w);
    for (int level = 1; level <= 5; ++level) iffCloseChunk(w);
    iffOpenGroup(w, "OnlyName");
    iffCloseChunk(w);
  }));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->groupCount, 2);
  const ChannelGroupNode* g = &m->groups[0];
  for (int level = 1; level < 5; ++level) {
    EXPECT_STREQ(g->name, ("L" + std::to_string(level)).c_str());
    ASSERT_EQ(g->subgroupCount, 1);
    EXPECT_EQ(g->channelCount, 0);
    g = &g->subgroups[0];
  }
  EXPECT_STREQ(g->name, "L5");  // the sixth group's NAME did not reach it
  EXPECT_EQ(g->subgroupCount, 0);
  ASSERT_EQ(g->channelCount, 1);
  EXPECT_STREQ(g->channels[0].name, "c5");
  // c5's type reads back as 2.
  EXPECT_EQ(g->channels[0].type, 2u);
  EXPECT_EQ(dumpvolq_ext_vals_get_value(m->stream, g->channels[0].valsOffset, 0), 5.0f);
  EXPECT_STREQ(m->groups[1].name, "OnlyName");
  EXPECT_EQ(m->groups[1].channelCount, 0);
  EXPECT_EQ(m->groups[1].subgroupCount, 0);
  freeIffScene(m);
}

TEST(IffModel, EveryChannelOfTheSceneWritesTheSceneChannel) {
  // Each CHAN in SCEN overwrites the single scene channel field by field. The second CHAN replaces
  // the name and type ("second", 3) but has no VALS, so the first channel's values remain and
  // frame 0 still reads 1.
  IffScene* m = loadBytes(sceneBytes([](IffWriter* w) {
    iffOpenChunk(w, "SCEN");
    iffChannel(w, "first", {1.0f});
    iffOpenChunk(w, "CHAN");
    iffStringChunk(w, "NAME", "second");
    iffTypeChunk(w, 3);
    iffCloseChunk(w);
    iffCloseChunk(w);
  }));
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->scene->sceneChannel.name, "second");
  EXPECT_EQ(m->scene->sceneChannel.type, 3u);
  EXPECT_EQ(dumpvolq_ext_vals_get_value(m->stream, m->scene->sceneChannel.valsOffset, 0), 1.0f);
  freeIffScene(m);
}

}  // namespace
