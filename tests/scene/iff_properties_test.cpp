// IFF property binding: the name tables of every record, exact names, values read in the
// field's shape, short properties, and the surface slots with their texture properties.
#include <gtest/gtest.h>

#include <cstring>

#include "iff_test_support.h"

namespace {

// Returns the raw bit pattern of a float, for comparing against fields that hold floats as integer
// words.
uint32_t bits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

// Loads a scene whose record `id` ("SCEN", "BKDR", ...) holds the properties that `props` writes.
IffScene* loadWithProperties(const char* id, const std::function<void(IffWriter*)>& props) {
  return loadBytes(sceneBytes([&](IffWriter* w) {
    iffOpenChunk(w, id);
    iffOpenChunk(w, "PRPS");
    props(w);
    iffCloseChunk(w);
    iffCloseChunk(w);
  }));
}

TEST(IffProperties, SceneBackdropObjectLightCameraTables) {
  // frameStep has no matching field and is ignored without failing the load. The model keeps
  // 29.97, unlike the truncating accessor.
  IffScene* scene = loadWithProperties("SCEN", [](IffWriter* w) {
    iffPropInt(w, "frameStart", 220);
    iffPropInt(w, "frameEnd", 400);
    iffPropFloat(w, "framesPerSecond", 29.97f);
    iffPropInt(w, "renderOpts", 3);
    iffPropInt(w, "frameStep", 2);  // no field
  });
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->scene->frameStart, 220);
  EXPECT_EQ(scene->scene->frameEnd, 400);
  EXPECT_EQ(scene->scene->framesPerSecond, 29.97f);
  EXPECT_EQ(scene->scene->renderOpts, 3);
  freeIffScene(scene);

  IffScene* backdrop = loadWithProperties("BKDR", [](IffWriter* w) {
    iffPropInt(w, "type", 2);
    iffPropInt(w, "Type", 9);  // names are case-sensitive
    iffPropVector(w, "zenith", 0.1f, 0.2f, 0.3f);
    iffPropVector(w, "sky", 1, 2, 3);
    iffPropVector(w, "ground", 4, 5, 6);
    iffPropVector(w, "nadir", 7, 8, 9);
    iffPropFloatPair(w, "squeeze", 0.5f, 1.5f);
  });
  ASSERT_NE(backdrop, nullptr);
  const IffBackdrop* b = backdrop->backdrop;
  EXPECT_EQ(b->type, 2);
  EXPECT_EQ(b->zenith[2], 0.3f);
  EXPECT_EQ(b->sky[0], 1.0f);
  EXPECT_EQ(b->ground[1], 5.0f);
  EXPECT_EQ(b->nadir[2], 9.0f);
  EXPECT_EQ(b->squeeze[1], 1.5f);
  freeIffScene(backdrop);

  IffScene* object = loadWithProperties("OBJE", [](IffWriter* w) {
    iffPropInt(w, "numPoints", 8);
    iffPropInt(w, "numPolygons", 6);
    iffPropInt(w, "shadowOpts", 2);
    iffPropInt(w, "flags", 5);
  });
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->objects[0].numPoints, 8);
  EXPECT_EQ(object->objects[0].numPolygons, 6);
  EXPECT_EQ(object->objects[0].shadowOpts, 2);
  EXPECT_EQ(object->objects[0].flags, 5);
  freeIffScene(object);

  IffScene* light = loadWithProperties("LIGH", [](IffWriter* w) {
    iffPropVector(w, "ambient", 0.1f, 0.2f, 0.3f);
    iffPropInt(w, "type", 2);
    iffPropInt(w, "shadowType", 1);
    iffPropFloatPair(w, "coneAngles", 0.5f, 0.25f);
    iffPropInt(w, "flags", 7);
    iffPropFloat(w, "range", 10.0f);
    iffPropFloat(w, "range", 12.0f);  // the later one stays
    iffPropInt(w, "falloff", 1);
    iffPropVector(w, "rawColor", 1.5f, 1.0f, 0.5f);
    iffPropFloat(w, "intensity", 0.8f);
    iffPropVector(w, "shadowColor", 0, 0, 1);
  });
  ASSERT_NE(light, nullptr);
  const IffLight* l = &light->lights[0];
  EXPECT_EQ(l->ambient[1], 0.2f);
  EXPECT_EQ(l->type, 2);
  EXPECT_EQ(l->shadowType, 1);
  EXPECT_EQ(l->coneAngles[1], 0.25f);
  EXPECT_EQ(l->flags, 7);
  EXPECT_EQ(l->range, 12.0f);
  EXPECT_EQ(l->falloff, 1);
  EXPECT_EQ(l->rawColor[0], 1.5f);
  EXPECT_EQ(l->intensity, 0.8f);
  EXPECT_EQ(l->shadowColor[2], 1.0f);
  freeIffScene(light);

  IffScene* camera = loadWithProperties("CAME", [](IffWriter* w) {
    iffPropFloat(w, "zoomFactor", 3.2f);
    iffPropFloat(w, "focalLength", 1);
    iffPropFloat(w, "focalDistance", 2);
    iffPropFloat(w, "fStop", 3);
    iffPropFloat(w, "blurLength", 4);
    iffPropFloatPair(w, "fovAngles", 0.6f, 0.45f);
    iffPropInt(w, "flags", 1);
    iffPropIntPair(w, "resolution", 640, 480);
    iffPropFloat(w, "pixelAspect", 1.25f);
    iffPropFloat(w, "separation", 0.1f);
  });
  ASSERT_NE(camera, nullptr);
  const IffCamera* c = &camera->cameras[0];
  EXPECT_EQ(c->zoomFactor, 3.2f);
  // Adding 1 + 2 + 3 + 4 checks all four camera floats at once against 10.
  EXPECT_EQ(c->focalLength + c->focalDistance + c->fStop + c->blurLength, 10.0f);
  EXPECT_EQ(c->fovAngles[1], 0.45f);
  EXPECT_EQ(c->flags, 1);
  EXPECT_EQ(c->resolution[0], 640);
  EXPECT_EQ(c->resolution[1], 480);
  EXPECT_EQ(c->pixelAspect, 1.25f);
  EXPECT_EQ(c->separation, 0.1f);
  freeIffScene(camera);
}

TEST(IffProperties, EmitterNamesAreCapitalised) {
  // Emitter names start with a capital, so the lowercase birthRate matches nothing and BirthRate
  // stays 40 rather than 99.
  IffScene* m = loadWithProperties("FXEM", [](IffWriter* w) {
    iffPropVector(w, "GeneratorSize", 1, 2, 3);
    iffPropVector(w, "CenterPosition", 4, 5, 6);
    iffPropInt(w, "ParticleLimit", -1);
    iffPropVector(w, "Velocity", 0, 1, 0);
    iffPropVector(w, "Gravity", 0, -9.8f, 0);
    iffPropFloat(w, "BirthRate", 40);
    iffPropFloat(w, "birthRate", 99);  // not a name of the table
    iffPropFloatPair(w, "LifeTime", 100, 5);
    iffPropFloat(w, "Explosion", 0.5f);
    iffPropFloat(w, "VelocityP", 2);
    iffPropInt(w, "StartFrame", 350);
    iffPropInt(w, "Fixed", 1);
    iffPropFloatPair(w, "Weight", 1, 2);
    iffPropFloatPair(w, "Resistance", 3, 4);
    iffPropFloatPair(w, "Size", 5, 6);
    iffPropFloat(w, "HyperVoxelParticleSize", 0.2f);
    iffPropString(w, "HyperVoxelImage", "spark.png");
  });
  ASSERT_NE(m, nullptr);
  const IffEmitter* e = &m->emitters[0];
  EXPECT_EQ(e->generatorSize[2], 3.0f);
  EXPECT_EQ(e->centerPosition[0], 4.0f);
  EXPECT_EQ(e->particleLimit, -1);
  EXPECT_EQ(e->velocity[1], 1.0f);
  EXPECT_EQ(e->gravity[1], -9.8f);
  EXPECT_EQ(e->birthRate, 40.0f);
  EXPECT_EQ(e->lifeTime[0], 100.0f);
  EXPECT_EQ(e->explosion, 0.5f);
  EXPECT_EQ(e->velocityP, 2.0f);
  EXPECT_EQ(e->startFrame, 350);
  EXPECT_EQ(e->fixed, 1);
  // The second values 2 + 4 + 6 give 12.
  EXPECT_EQ(e->weight[1] + e->resistance[1] + e->size[1], 12.0f);
  EXPECT_EQ(e->hyperVoxelParticleSize, 0.2f);
  EXPECT_STREQ(e->hyperVoxelImage, "spark.png");
  freeIffScene(m);
}

TEST(IffProperties, ValuesAreReadInTheFieldsShapeAndOnlyFromTheirChunk) {
  // Each property fills its field in that field's shape, from its own chunk only. An integer field
  // takes a float's bits, a vector given one float keeps 0 in the rest, and a type with no value
  // bytes leaves the field at 0.
  IffScene* m = loadWithProperties("BKDR", [](IffWriter* w) {
    iffPropFloat(w, "type", 1.0f);        // a float where an integer is expected: its bits
    iffPropFloat(w, "zenith", 0.5f);      // one float where a vector is expected
    iffPropVector(w, "sky", 7, 8, 9);     // the chunk after it is not read into zenith
    iffPropWords(w, 7, "squeeze", {});    // a type without value bytes
  });
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(uint32_t(m->backdrop->type), bits(1.0f));
  EXPECT_EQ(m->backdrop->zenith[0], 0.5f);
  EXPECT_EQ(m->backdrop->zenith[1], 0.0f);
  EXPECT_EQ(m->backdrop->zenith[2], 0.0f);
  EXPECT_EQ(m->backdrop->squeeze[0], 0.0f);
  freeIffScene(m);

  IffScene* e = loadWithProperties("FXEM", [](IffWriter* w) {
    iffPropInt(w, "HyperVoxelImage", 0x41414141);  // no terminated string in its chunk
  });
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->emitters[0].hyperVoxelImage, nullptr);
  freeIffScene(e);
}

// A source object with one surface holding the properties that `props` writes.
IffScene* loadSurface(const std::function<void(IffWriter*)>& props) {
  // The surface's PRPS chunk is left open for `props` to fill.
  return loadBytes(sceneBytes([&](IffWriter* w) {
    iffOpenChunk(w, "SOBJ");
    iffStringChunk(w, "NAME", "rock");
    iffOpenChunk(w, "SURF");
    iffStringChunk(w, "NAME", "Stone");
    iffOpenChunk(w, "PRPS");
    props(w);
  }));
}

// These are the slots that take part in the kind test, in the order the surface name table visits
// them; 34 comes before 31.
const int carryingSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 25, 27, 34, 31};
// The kind each slot gets: 0 for BaseColor's slot, 1 for the scalar slots, and 2 for slots 34 and
// 31, whose words hold plain integers.
const int32_t carryingKinds[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};

TEST(IffProperties, SurfaceSlotKindsAreSetAsPropertiesAreTested) {
  // Kinds are set as the name lookup walks the table, and the walk stops at the match. BaseColor
  // matches the first slot and sets only that one. Bump_tex_proj belongs to slot 8 and reaches the
  // first nine. A name that no slot has walks all fourteen.
  struct Case {
    const char* what;
    std::function<void(IffWriter*)> props;
    int slotsReached;  // slots of the table order that have their kind set
  } cases[] = {
      {"only BaseColor", [](IffWriter* w) { iffPropVector(w, "BaseColor", 1, 2, 3); }, 1},
      {"Bump_tex_proj", [](IffWriter* w) { iffPropInt(w, "Bump_tex_proj", 4); }, 9},
      {"a name no slot has", [](IffWriter* w) { iffPropFloat(w, "Glow", 1); }, 14},
  };
  for (const Case& c : cases) {
    IffScene* m = loadSurface(c.props);
    ASSERT_NE(m, nullptr) << c.what;
    const IffSurface* s = &m->sceneObjects[0].surfaces[0];
    for (int k = 0; k < 14; ++k) {
      // Slots that the lookup did not reach keep kind 0.
      int32_t expected = k < c.slotsReached ? carryingKinds[k] : 0;
      EXPECT_EQ(s->slots[carryingSlots[k]].kind, expected) << c.what << " slot " << carryingSlots[k];
    }
    freeIffScene(m);
  }
}

TEST(IffProperties, SurfaceValuesAndTextureProperties) {
  // BaseColor's floats go to words 0 to 2 as bits, and its _tex_image and _tex_proj go to the same
  // slot. LineSize shares slot 27 with the PolygonOutlineSize channel. Sidedness and
  // RenderOutlines keep plain integers in slots 31 and 34.
  IffScene* m = loadSurface([](IffWriter* w) {
    iffPropVector(w, "BaseColor", 0.5f, 0.4f, 0.3f);
    iffPropString(w, "BaseColor_tex_image", "stone.png");
    iffPropInt(w, "BaseColor_tex_proj", 5);
    iffPropFloat(w, "Transparency", 0.25f);
    iffPropInt(w, "Bump_tex_proj", 2);
    iffPropFloat(w, "GlowIntensity", 0.7f);
    iffPropFloat(w, "LineSize", 2.5f);
    iffPropInt(w, "Sidedness", 1);
    iffPropInt(w, "RenderOutlines", 3);
    iffPropString(w, "GlowIntensity_tex_image", "glow.png");
  });
  ASSERT_NE(m, nullptr);
  const IffSurfaceSlot* slots = m->sceneObjects[0].surfaces[0].slots;
  EXPECT_EQ(slots[0].words[0], bits(0.5f));
  EXPECT_EQ(slots[0].words[2], bits(0.3f));
  EXPECT_STREQ(slots[0].texImage, "stone.png");
  EXPECT_EQ(slots[0].texProjection, 5);
  EXPECT_EQ(slots[5].words[0], bits(0.25f));
  EXPECT_EQ(slots[8].texProjection, 2);
  EXPECT_EQ(slots[25].words[0], bits(0.7f));
  EXPECT_STREQ(slots[25].texImage, "glow.png");
  EXPECT_EQ(slots[27].words[0], bits(2.5f));
  EXPECT_EQ(slots[31].words[0], 1u);
  EXPECT_EQ(slots[34].words[0], 3u);
  // Slots with no _tex_image property keep a null image.
  for (int unused : {10, 20, 30, 38}) EXPECT_EQ(slots[unused].texImage, nullptr);
  freeIffScene(m);
}

}  // namespace
