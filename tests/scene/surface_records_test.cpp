// Surface records: slots evaluated by kind from channels or properties, shader parts, and
// fills that write only what they own.
#include <gtest/gtest.h>

#include <cstring>

#include "iff_test_support.h"
#include "scene/surface_records.h"

namespace {

// No fill produces this value, so a word still holding it was not written.
const float SENTINEL = -123.0f;

// Marks the three value words of every slot, plus the name, shader file and parameter count; kind
// and texture fields are left as they were.
void fillWithSentinels(SurfaceRecord* records, int count) {
  for (int r = 0; r < count; ++r) {
    for (SurfaceSlot& slot : records[r].slots) {
      slot.value.f[0] = slot.value.f[1] = slot.value.f[2] = SENTINEL;
    }
    records[r].name = "old";
    records[r].shaderFile = "old.fx";
    records[r].paramCount = 7;
  }
}

// Object "rock:Layer1" of source object "rock" with `surfaces` surfaces named s0, s1, ...;
// `surfaceGroup` writes below "Surfaces" > "rock" > "s0".
SceneHandle* surfaceScene(int surfaces, const std::function<void(IffWriter*)>& props,
                          const std::function<void(IffWriter*)>& surfaceGroup) {
  // The object and the source object share the file name "rock.lwo". Every surface gets the same
  // properties from props, while only s0 gets channels.
  return openHandle([&](IffWriter* w) {
    iffSceneInfo(w, 0, 10, 1000.0f);  // one frame per millisecond
    iffOpenChunk(w, "OBJE");
    iffStringChunk(w, "NAME", "rock:Layer1");
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffCloseChunk(w);
    iffOpenChunk(w, "SOBJ");
    iffStringChunk(w, "FNAM", "rock.lwo");
    iffStringChunk(w, "NAME", "rock");
    for (int s = 0; s < surfaces; ++s) {
      iffOpenChunk(w, "SURF");
      iffStringChunk(w, "NAME", "s" + std::to_string(s));
      iffOpenChunk(w, "PRPS");
      props(w);
      iffCloseChunk(w);
      iffCloseChunk(w);
    }
    iffCloseChunk(w);
    iffOpenGroup(w, "Surfaces");
    iffOpenGroup(w, "rock");
    iffOpenGroup(w, "s0");
    surfaceGroup(w);
  });
}

TEST(SurfaceRecords, SlotsFromChannelsOrProperties) {
  SceneHandle* h = surfaceScene(
      1,
      [](IffWriter* w) {
        iffPropVector(w, "BaseColor", 0.9f, 0.9f, 0.9f);
        iffPropString(w, "BaseColor_tex_image", "stone.png");
        iffPropInt(w, "BaseColor_tex_proj", 5);
        iffPropFloat(w, "Diffuse", 0.8f);
        iffPropFloat(w, "Specularity", 0.3f);
        iffPropInt(w, "Sidedness", 2);
      },
      [](IffWriter* w) {
        iffChannel(w, "Color.R", {0.25f, 0.75f});  // only red is bound
        iffChannel(w, "Diffuse", {0.1f, 0.3f});
      });
  ASSERT_NE(h, nullptr);
  // Two records are marked though rock has one surface, so record 1 shows the fill stops at the
  // surface count.
  fillWithSentinels(surfaceFrameBuffer, 2);
  // Time 0.5 lies halfway between the two channel values: red 0.25..0.75 gives 0.5 and Diffuse
  // 0.1..0.3 gives 0.2. A bound red channel replaces the whole BaseColor property, so green and
  // blue read 0, not 0.9, while the texture properties still fill in. Slot 2 is float kind 1, and
  // slot 31 is integer kind 2 from Sidedness.
  h->objectTable->objectSurfaces(h, 0, surfaceFrameBuffer, 0.5f);
  const SurfaceRecord* r = &surfaceFrameBuffer[0];
  EXPECT_STREQ(r->name, "s0");
  EXPECT_EQ(r->slots[0].kind, 0);
  EXPECT_FLOAT_EQ(r->slots[0].value.f[0], 0.5f);
  EXPECT_EQ(r->slots[0].value.f[1], 0.0f);
  EXPECT_EQ(r->slots[0].value.f[2], 0.0f);
  EXPECT_STREQ(r->slots[0].texImage, "stone.png");
  EXPECT_EQ(r->slots[0].texProjection, 5);
  EXPECT_EQ(r->slots[2].kind, 1);
  EXPECT_FLOAT_EQ(r->slots[2].value.f[0], 0.2f);
  EXPECT_EQ(r->slots[2].value.f[1], SENTINEL);  // not written for a float slot
  EXPECT_EQ(r->slots[3].value.f[0], 0.3f);       // no channel: the property
  EXPECT_EQ(r->slots[31].kind, 2);
  EXPECT_EQ(r->slots[31].value.i[0], 2);
  EXPECT_EQ(r->slots[20].kind, 0);                // a slot that carries nothing
  EXPECT_EQ(r->slots[20].value.f[0], 0.0f);
  EXPECT_EQ(r->hasShader, 0);                     // and the shader part stays as it was
  EXPECT_STREQ(r->shaderFile, "old.fx");
  EXPECT_EQ(r->paramCount, 7);
  EXPECT_STREQ(surfaceFrameBuffer[1].name, "old");
  closeHandle(h);
}

// Slots whose only content is a texture or a channel, with no value property: each fill writes
// what they carry over whatever the buffer held, and the slots around them as zeros.
TEST(SurfaceRecords, SlotsWithoutValuesCarryTheirTextureOrChannel) {
  // The expected words follow the red channel only: a green channel alone leaves all three at
  // zero.
  const struct {
    const char* what;
    std::function<void(IffWriter*)> props, channels;
    int slot;
    std::vector<float> value;  // the three words expected (as floats)
    const char* texImage;
    int32_t texProjection;
  } cases[] = {
      {"texture image only", [](IffWriter* w) { iffPropString(w, "BaseColor_tex_image", "grain.png"); },
       [](IffWriter*) {}, 0, {0.0f, 0.0f, 0.0f}, "grain.png", 0},
      {"texture projection only", [](IffWriter* w) { iffPropInt(w, "BaseColor_tex_proj", 3); }, [](IffWriter*) {},
       0, {0.0f, 0.0f, 0.0f}, nullptr, 3},
      {"red channel only", [](IffWriter*) {}, [](IffWriter* w) { iffChannel(w, "Color.R", {0.25f, 0.75f}); }, 0,
       {0.5f, 0.0f, 0.0f}, nullptr, 0},
      {"green channel only, no red", [](IffWriter*) {}, [](IffWriter* w) { iffChannel(w, "Color.G", {0.25f, 0.75f}); },
       0, {0.0f, 0.0f, 0.0f}, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneHandle* h = surfaceScene(1, c.props, c.channels);
    ASSERT_NE(h, nullptr);
    // Two fills from one handle, each over freshly marked records, so the second fill must not
    // depend on what the first left.
    for (int fill = 0; fill < 2; ++fill) {
      fillWithSentinels(surfaceFrameBuffer, 1);
      // Kind 7, "old.png" and projection 9 mark fields that fillWithSentinels leaves alone, so any
      // zeros and nulls seen afterwards were written by the fill.
      for (SurfaceSlot& slot : surfaceFrameBuffer[0].slots) {
        slot.kind = 7;
        slot.texImage = "old.png";
        slot.texProjection = 9;
      }
      h->objectTable->objectSurfaces(h, 0, surfaceFrameBuffer, 0.5f);
      const SurfaceSlot& slot = surfaceFrameBuffer[0].slots[c.slot];
      EXPECT_EQ(slot.kind, 0);
      for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(slot.value.f[k], c.value[k]) << k;
      if (c.texImage)
        EXPECT_STREQ(slot.texImage, c.texImage);
      else
        EXPECT_EQ(slot.texImage, nullptr);
      EXPECT_EQ(slot.texProjection, c.texProjection);
      // Slots 1, 10 and 38 carry nothing in any case, so they must be zeroed, texture name and
      // projection included.
      for (int other : {1, 10, 38}) {
        const SurfaceSlot& empty = surfaceFrameBuffer[0].slots[other];
        EXPECT_EQ(empty.kind, 0) << other;
        EXPECT_EQ(empty.value.f[0], 0.0f) << other;
        EXPECT_EQ(empty.value.f[2], 0.0f) << other;
        EXPECT_EQ(empty.texImage, nullptr) << other;
        EXPECT_EQ(empty.texProjection, 0) << other;
      }
    }
    closeHandle(h);
  }
}

// A float slot's channel bound while no property named the slot: the slot keeps kind 0 and its
// three value words, the second of which holds the channel's offset.
TEST(SurfaceRecords, ChannelOfASlotNoPropertyNamedStaysInItsWords) {
  SceneHandle* h = surfaceScene(1, [](IffWriter*) {}, [](IffWriter* w) { iffChannel(w, "Diffuse", {0.1f, 0.3f}); });
  ASSERT_NE(h, nullptr);
  const IffScene* scene = static_cast<const IffScene*>(h->model);
  // The path runs through groups "Surfaces", "rock" and "s0" to the Diffuse channel. Its offset
  // must be nonzero, or the check below could pass on zero-filled words.
  const IffChannelRef diffuse = scene->groups[0].subgroups[0].subgroups[0].channels[0].valsOffset;
  ASSERT_NE(diffuse, 0u);
  fillWithSentinels(surfaceFrameBuffer, 1);
  h->objectTable->objectSurfaces(h, 0, surfaceFrameBuffer, 0.5f);
  const SurfaceSlot& slot = surfaceFrameBuffer[0].slots[2];
  EXPECT_EQ(slot.kind, 0);
  EXPECT_EQ(slot.value.i[0], 0);
  // Slot 2 is Diffuse; word 1 is where the loader keeps a slot's channel offset, which the integer
  // test below also relies on.
  EXPECT_EQ(uint32_t(slot.value.i[1]), diffuse);
  EXPECT_EQ(slot.value.i[2], 0);
  closeHandle(h);
}

TEST(SurfaceRecords, IntegerSlotsTruncateTheirChannelTowardZero) {
  SceneHandle* h = surfaceScene(1, [](IffWriter*) {}, [](IffWriter* w) { iffChannel(w, "c", {2.7f, -2.7f}); });
  ASSERT_NE(h, nullptr);
  const IffScene* scene = static_cast<const IffScene*>(h->model);
  // A slot built by hand: kind SLOT_INTEGER, with the channel offset in word 1 where the loader
  // keeps it.
  IffSurfaceSlot slot = {};
  slot.kind = SLOT_INTEGER;
  slot.words[1] = scene->groups[0].subgroups[0].subgroups[0].channels[0].valsOffset;
  SurfaceSlot out = {};
  evalSurfaceSlot(scene, &slot, &out, 0);
  // At time 0 the channel reads 2.7 and becomes 2. At time 1 it reads −2.7 and becomes −2, not the
  // −3 that flooring would give.
  EXPECT_EQ(out.value.i[0], 2);
  evalSurfaceSlot(scene, &slot, &out, 1);
  EXPECT_EQ(out.value.i[0], -2);
  closeHandle(h);
}

// All three surfaces share the Luminosity property, which lands in slot 1, but only s0 has shader
// nodes.
TEST(SurfaceRecords, ShaderPartsAndFillsOfOneObjectOnly) {
  SceneHandle* h = surfaceScene(
      3, [](IffWriter* w) { iffPropFloat(w, "Luminosity", 0.5f); },
      [](IffWriter* w) {
        iffOpenGroup(w, "Nodes");
        iffOpenGroup(w, "Shader:glow.hlsl (1)");
        iffCloseChunk(w);
        iffOpenGroup(w, "ShaderPixelFunction:psMain (2)");
        iffCloseChunk(w);
        iffOpenGroup(w, "ShaderParam:offset (3)");
        iffChannel(w, "Scalar", {1.0f, 2.0f});
        iffCloseChunk(w);
        iffOpenGroup(w, "ShaderParam:none (4)");
        iffCloseChunk(w);
      });
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->objectTable->objectSurfaceCount(h, 0), 3);
  fillWithSentinels(surfaceLoadBuffer, MAX_SURFACES);
  h->objectTable->objectSurfaces(h, 0, surfaceLoadBuffer, 0.25f);
  const SurfaceRecord* r = &surfaceLoadBuffer[0];
  // The " (n)" suffix of each node group is dropped from the name, and a missing vertex function
  // group gives an empty string, not null. The offset parameter at 0.25 reads a quarter of the way
  // from 1 to 2, which is 1.25; the parameter without a channel reads 0.
  EXPECT_EQ(r->hasShader, 1);
  EXPECT_STREQ(r->shaderFile, "glow.hlsl");
  EXPECT_STREQ(r->vertexFunction, "");
  EXPECT_STREQ(r->pixelFunction, "psMain");
  ASSERT_EQ(r->paramCount, 2);
  EXPECT_STREQ(r->params[0].name, "offset");
  EXPECT_FLOAT_EQ(r->params[0].value, 1.25f);
  EXPECT_STREQ(r->params[1].name, "none");
  EXPECT_EQ(r->params[1].value, 0.0f);
  EXPECT_STREQ(surfaceLoadBuffer[1].name, "s1");
  EXPECT_EQ(surfaceLoadBuffer[1].hasShader, 0);
  EXPECT_EQ(surfaceLoadBuffer[2].slots[1].value.f[0], 0.5f);
  // Records past the three surfaces keep their marks.
  for (int untouched = 3; untouched < MAX_SURFACES; ++untouched) {
    EXPECT_STREQ(surfaceLoadBuffer[untouched].name, "old") << untouched;
  }
  closeHandle(h);
}

// Seventy surfaces go against a buffer of MAX_SURFACES, and twelve parameters against
// SURFACE_PARAM_MAX; the fill must stop at each limit. Because the last record holds "s64",
// MAX_SURFACES is 65.
TEST(SurfaceRecords, FillsStopAtTheBufferAndParameterRoom) {
  SceneHandle* h = surfaceScene(70, [](IffWriter*) {}, [](IffWriter* w) {
    iffOpenGroup(w, "Nodes");
    iffOpenGroup(w, "Shader:a.fx");
    iffCloseChunk(w);
    for (int p = 0; p < 12; ++p) {
      iffOpenGroup(w, "ShaderParam:p" + std::to_string(p));
      iffCloseChunk(w);
    }
  });
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->objectTable->objectSurfaceCount(h, 0), 70);
  // One record more than the buffer holds, to see that nothing is written past it.
  static SurfaceRecord records[MAX_SURFACES + 1];
  // Static storage starts zeroed, and the guard name is the one word set past the limit.
  records[MAX_SURFACES].name = "guard";
  h->objectTable->objectSurfaces(h, 0, records, 0);
  EXPECT_STREQ(records[MAX_SURFACES - 1].name, "s64");
  EXPECT_STREQ(records[MAX_SURFACES].name, "guard");
  EXPECT_EQ(records[0].paramCount, SURFACE_PARAM_MAX);
  closeHandle(h);
}

// The object has no SOBJ chunk, so no source object supplies surfaces and the fill writes nothing,
// not even the name.
TEST(SurfaceRecords, ObjectWithoutSourceObjectLeavesTheBuffer) {
  SceneHandle* h = openHandle([](IffWriter* w) {
    iffOpenChunk(w, "OBJE");
    iffStringChunk(w, "NAME", "lonely");
    iffStringChunk(w, "FNAM", "none.lwo");
  });
  ASSERT_NE(h, nullptr);
  fillWithSentinels(surfaceFrameBuffer, 1);
  h->objectTable->objectSurfaces(h, 0, surfaceFrameBuffer, 0);
  EXPECT_STREQ(surfaceFrameBuffer[0].name, "old");
  closeHandle(h);
}

}  // namespace
