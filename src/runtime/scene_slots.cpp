// scene_slots: scenes loaded into slots and turned into engine objects, lights and emitters.
#include "runtime/scene_slots.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "engine/particle_box_emitter.h"
#include "runtime/fx_emitters.h"
#include "runtime/lights.h"
#include "runtime/object_surfaces.h"
#include "runtime/objects.h"
#include "runtime/scene_evaluation.h"
#include "scene/baked_binary.h"
#include "scene/scene_handle.h"
#include "scene/scene_open.h"

using namespace irr;

int32_t verboseSceneLoad = 0;
char meshNameBuffer[MESH_NAME_SIZE];

// A scene with more items than the ids left in a list gets the list's refusal once, for the
// first id past it, instead of making and refusing each of thousands of nodes.
static void reportItemsPastList(int32_t count, int32_t held, int32_t base) {
  if (count > held) messageBoxf("fail to add to list id=%d > max\n", base + held);
}

static SceneSlot* loadedSlot(int32_t slot) {
  SceneSlot* s = getSceneSlot(slot);
  return s && s->loaded && s->scene ? s : nullptr;
}

static void loadSlotObject(SceneSlot* s, int32_t i) {
  const SceneHandle* h = s->scene;
  int32_t id = s->objBase + i;
  const char* meshFile = h->objectTable->objectMeshFile(h, i);
  // findLoadedMesh takes the name through meshNameBuffer, and it must be a copy: the access
  // entry returns names in a buffer of its own, which the search overwrites when it asks for
  // the names of other objects.
  snprintf(meshNameBuffer, sizeof meshNameBuffer, "%s", meshFile ? meshFile : "");
  int32_t found = findLoadedMesh(s->directory);
  if (found >= 0) {
    instanceObject(found, id);
  } else {
    loadObject(meshNameBuffer, id);
  }
  ObjectRecord* object = getObject(id);
  if (verboseSceneLoad && !object) {
    messageBoxf("The object id=%d '%s' cannot be loaded", id, meshNameBuffer);
  }
  if ((h->sceneInfoTable->renderOpts(h) & 1) && (h->objectTable->objectShadowOpts(h, i) & 2)) {
    enableObjectShadow(id);
  }
  int32_t count = h->objectTable->objectSurfaceCount(h, i);
  // The Windows program's words, kept: there the records overran their buffers. Here nothing is
  // corrupted: the records are filled, set up and updated for the first 65 surfaces only.
  if (count > NOF_SURFACE_MAX) {
    messageBoxf("The object id=%d '%s' numSurfaces=%d > NOF_SURFACE_MAX=%d. Will result in corruption",
                id, meshNameBuffer, count, NOF_SURFACE_MAX);
  }
  h->objectTable->objectSurfaces(h, i, surfaceLoadBuffer, 0.0f);
  object = getObject(id);
  if (!object) return;
  applyObjectSurfaces(object, count, surfaceLoadBuffer, 0);
  if (s->isExtra && cameraRig) objectNode(object)->setParent(cameraRig);
}

static void loadSlotLight(SceneSlot* s, int32_t i) {
  const SceneHandle* h = s->scene;
  int32_t id = s->lightBase + i;
  addLight(id);
  LightRecord* light = getLight(id);
  if (!light) return;
  int32_t type = h->lightTable->lightType(h, i);
  if (type == 0) {
    light->node->setLightType(video::ELT_DIRECTIONAL);
  } else {
    light->node->setLightType(type == 2 ? video::ELT_SPOT : video::ELT_POINT);
    light->node->getLightData().Radius = SPOT_LIGHT_RADIUS;
  }
  if (h->lightTable->lightFalloff(h, i)) {
    light->node->getLightData().Radius = h->lightTable->lightRange(h, i, 0.0f);
  }
}

static void loadSlotEmitter(SceneSlot* s, int32_t i) {
  const SceneHandle* h = s->scene;
  const EmitterAccess* e = h->emitterTable;
  int32_t id = s->emitterBase + i;
  const char* image = e->emitterImage(h, i);
  if (!image) {
    if (verboseSceneLoad) messageBoxf("fxemitter id=%d : image file='%s' not set", id, "(null)");
    return;
  }
  SceneVector box = e->emitterGeneratorSize(h, i, 0.0f);
  addFxEmitter(id, image, e->emitterParticleSize(h, i, 0.0f), e->emitterLifeTime(h, i, 0.0f),
               e->emitterExplosion(h, i, 0.0f) * 45.0f, box.x, box.y, box.z);
  FxEmitterRecord* fx = getFxEmitter(id);
  if (!fx) {
    if (verboseSceneLoad) messageBoxf("The fxemitter id=%d image file='%s' cannot be loaded", id, image);
    return;
  }
  CParticleBoxEmitter* emitter = dynamic_cast<CParticleBoxEmitter*>(fx->node->getEmitter());
  if (emitter) emitter->setMaxParticleCount(e->emitterParticleLimit(h, i));
  if (s->isExtra && cameraRig) fx->node->setParent(cameraRig);
}

int loadSceneSlot(const char* path, int32_t slot, int32_t objBase, int32_t lightBase,
                  int32_t emitterBase, int32_t reuse, const char* directory, int32_t isExtra) {
  (void)reuse;
  SceneSlot* s = getSceneSlot(slot);
  if (!s || !path) return -1;
  if (s->loaded) unloadSceneSlot(slot);
  s->isExtra = isExtra;
  s->scene = openSceneHandle(path);
  if (!s->scene) return -1;
  snprintf(s->directory, sizeof s->directory, "%s", directory ? directory : "");
  s->loaded = 1;
  s->objBase = objBase;
  const SceneHandle* h = s->scene;
  int32_t objects = slotObjectCount(s);
  for (int32_t i = 0; i < objects; i++) {
    if (h->objectTable->objectIsNull(h, i)) continue;
    loadSlotObject(s, i);
  }
  reportItemsPastList(h->objectTable->objectCount(h), objects, objBase);
  s->lightBase = lightBase;
  if (!isExtra) {
    int32_t lights = slotLightCount(s);
    for (int32_t i = 0; i < lights; i++) loadSlotLight(s, i);
    reportItemsPastList(h->lightTable->lightCount(h), lights, lightBase);
  }
  s->emitterBase = emitterBase;
  int32_t emitters = slotEmitterCount(s);
  for (int32_t i = 0; i < emitters; i++) loadSlotEmitter(s, i);
  reportItemsPastList(h->emitterTable->emitterCount(h), emitters, emitterBase);
  hideSceneSlot(slot);
  evaluateSceneSlot(slot, 0);
  return 0;
}

// The counts come from the scene, so it is freed last.
void unloadSceneSlot(int32_t slot) {
  SceneSlot* s = loadedSlot(slot);
  if (!s) return;
  const SceneHandle* h = s->scene;
  for (int32_t i = 0; i < slotObjectCount(s); i++) {
    if (!h->objectTable->objectIsNull(h, i)) removeObject(s->objBase + i);
  }
  if (!s->isExtra) {
    for (int32_t i = 0; i < slotLightCount(s); i++) removeLight(s->lightBase + i);
  }
  for (int32_t i = 0; i < slotEmitterCount(s); i++) removeFxEmitter(s->emitterBase + i);
  closeSceneHandle(s->scene);
  s->loaded = 0;
  s->scene = nullptr;
}

// Sets the visibility of the slot's non-null objects that exist.
static void setSlotObjectsVisible(const SceneSlot* s, bool visible) {
  const SceneHandle* h = s->scene;
  for (int32_t i = 0; i < slotObjectCount(s); i++) {
    if (h->objectTable->objectIsNull(h, i)) continue;
    ObjectRecord* object = getObject(s->objBase + i);
    if (object) objectNode(object)->setVisible(visible);
  }
}

static void setSlotEmittersVisible(const SceneSlot* s, bool visible) {
  for (int32_t i = 0; i < slotEmitterCount(s); i++) {
    FxEmitterRecord* fx = getFxEmitter(s->emitterBase + i);
    if (fx) fx->node->setVisible(visible);
  }
}

void hideSceneSlot(int32_t slot) {
  SceneSlot* s = loadedSlot(slot);
  if (!s) return;
  setSlotObjectsVisible(s, false);
  if (!s->isExtra) {
    for (int32_t i = 0; i < slotLightCount(s); i++) hideLight(s->lightBase + i);
  }
  setSlotEmittersVisible(s, false);
}

void showSceneSlot(int32_t slot) {
  SceneSlot* s = loadedSlot(slot);
  if (!s) return;
  setSlotObjectsVisible(s, true);
  if (!s->isExtra) {
    for (int32_t i = 0; i < slotLightCount(s); i++) showLight(s->lightBase + i);
  }
  setSlotEmittersVisible(s, true);
}

// The objects stay visible, far behind the viewer, until the next evaluation places them.
void hideExtraSlot(int32_t slot) {
  SceneSlot* s = loadedSlot(slot);
  if (!s) return;
  const SceneHandle* h = s->scene;
  for (int32_t i = 0; i < slotObjectCount(s); i++) {
    if (h->objectTable->objectIsNull(h, i)) continue;
    ObjectRecord* object = getObject(s->objBase + i);
    if (object && !object->isTerrain) objectNode(object)->setPosition(core::vector3df(0, 0, -1000000.0f));
  }
  setSlotEmittersVisible(s, false);
}

void showExtraEmitters(int32_t slot) {
  SceneSlot* s = loadedSlot(slot);
  if (s) setSlotEmittersVisible(s, true);
}

int saveSlotBinary(int32_t slot, const char* path) {
  SceneSlot* s = loadedSlot(slot);
  if (!s || !path) return -1;
  if (s->scene->format == SCENE_FORMAT_IFF) return 0;
  return writeBakedSceneBinary(static_cast<const BakedScene*>(s->scene->model), path);
}

// Slot 1 is the scene viewer's, its only caller: the Windows viewer loaded its scene there, not
// into slot 0, and asked for the length without naming the slot.
int32_t sceneLengthMs() {
  SceneSlot* s = loadedSlot(1);
  if (!s) return 0;
  const SceneHandle* h = s->scene;
  int64_t fps = h->sceneInfoTable->framesPerSecond(h);
  if (fps == 0) return 0;
  int64_t frames = (int64_t)h->sceneInfoTable->frameEnd(h) - h->sceneInfoTable->frameStart(h);
  int64_t length = frames * 1000 / fps;
  if (length > INT32_MAX) return INT32_MAX;
  if (length < INT32_MIN) return INT32_MIN;
  return (int32_t)length;
}

int32_t findLoadedMesh(const char* directory) {
  if (!directory) return -1;
  for (int32_t slot = 0; slot < SCENE_SLOT_COUNT; slot++) {
    const SceneSlot* s = loadedSlot(slot);
    if (!s || strcasecmp(s->directory, directory) != 0) continue;
    const SceneHandle* h = s->scene;
    for (int32_t i = 0; i < slotObjectCount(s); i++) {
      if (!getObject(s->objBase + i)) continue;
      const char* name = h->objectTable->objectMeshFile(h, i);
      if (name && strcasecmp(name, meshNameBuffer) == 0) return s->objBase + i;
    }
  }
  return -1;
}
