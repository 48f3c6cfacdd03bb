// scene_evaluation: a scene slot's values at one time applied to the engine.
#include "runtime/scene_evaluation.h"

#include "screen/camera_rig.h"
#include "common/engine_singletons.h"
#include "runtime/fx_emitters.h"
#include "runtime/lights.h"
#include "runtime/object_surfaces.h"
#include "runtime/objects.h"
#include "runtime/scene_slot_table.h"
#include "scene/scene_handle.h"

using namespace irr;

// A colour channel in 0..1 as 8 bits; brighter than 1 is full, below 0 or not a number none.
static u32 colorChannel(float value) {
  float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return (u32)scaled;
}

static video::SColor sceneColor(SceneVector c) {
  return video::SColor(255, colorChannel(c.x), colorChannel(c.y), colorChannel(c.z));
}

static core::vector3df engineVector(SceneVector v) { return core::vector3df(v.x, v.y, v.z); }

static int32_t cameraIndex(const SceneHandle* h, float tf) {
  int32_t index = h->sceneInfoTable->cameraIndexAt(h, tf);
  int32_t count = h->cameraTable->cameraCount(h);
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;
  return index;
}

// The scene's field of view reaches the engine divided by 230, not 180: the demos were made
// to look right with it.
static void evaluateCamera(const SceneHandle* h, int32_t index, float tf) {
  float a = 0.0f, b = 0.0f;
  h->cameraTable->cameraFov(h, index, &a, &b, tf);
  if (camera) camera->setFOV((float)(a * (double)3.14f / 230.0));
  SceneVector position = h->cameraTable->cameraParam(h, index, PARAM_POSITION, tf);
  SceneVector rotation = h->cameraTable->cameraParam(h, index, PARAM_ROTATION_NODE, tf);
  setCameraRigPosition(position.x, position.y, position.z);
  setCameraRigRotation(rotation.x, rotation.y, rotation.z);
}

static void evaluateLight(const SceneHandle* h, const SceneSlot* s, int32_t i, float tf) {
  int32_t id = s->lightBase + i;
  LightRecord* light = getLight(id);
  if (!light || !light->node) return;
  const LightAccess* l = h->lightTable;
  light->node->setPosition(engineVector(l->lightParam(h, i, PARAM_POSITION, tf)));
  light->node->setRotation(engineVector(l->lightParam(h, i, PARAM_ROTATION_NODE, tf)));
  SceneVector c = l->lightColor(h, i, tf);
  float intensity = l->lightIntensity(h, i, tf);
  video::SLight& data = light->node->getLightData();
  data.DiffuseColor = video::SColorf(sceneColor({c.x * intensity, c.y * intensity, c.z * intensity}));
  data.AmbientColor = video::SColorf(sceneColor(l->ambientColor(h, tf)));
  if (l->lightType(h, i) == 2) {
    float cone = 0.0f, edge = 0.0f;
    l->lightConeAngles(h, i, &cone, &edge, tf);
    makeSpotLight(id, cone - edge, cone);
  }
  if (l->lightFalloff(h, i)) data.Radius = l->lightRange(h, i, tf);
}

static void evaluateEmitter(const SceneHandle* h, const SceneSlot* s, int32_t i, float tf) {
  int32_t id = s->emitterBase + i;
  FxEmitterRecord* fx = getFxEmitter(id);
  if (!fx || !fx->node) return;
  const EmitterAccess* e = h->emitterTable;
  fx->node->setPosition(engineVector(e->emitterParam(h, i, PARAM_POSITION, tf)));
  fx->node->setRotation(engineVector(e->emitterParam(h, i, PARAM_ROTATION_NODE, tf)));
  // The engine moves particles by the direction once per millisecond.
  SceneVector v = e->emitterVelocity(h, i, tf);
  scene::IParticleEmitter* emitter = fx->node->getEmitter();
  if (emitter) emitter->setDirection(core::vector3df(v.x / 1000.0f, v.y / 1000.0f, v.z / 1000.0f));
  setFxEmitterGravity(id, e->emitterGravity(h, i, tf));
  setFxEmitterRate(id, e->emitterBirthRate(h, i, tf));
  reportFxEmitterBound(id);
}

// Mesh animation runs on the scene's clock: the frame follows the scene time.
static void evaluateObjectFrame(const SceneHandle* h, ObjectRecord* object, float tf) {
  if (object->isStatic || !object->node) return;
  scene::IAnimatedMeshSceneNode* node = static_cast<scene::IAnimatedMeshSceneNode*>(object->node);
  s32 start = node->getStartFrame();
  s32 n = node->getEndFrame() - start + 1;
  if (n <= 1) return;
  float f = (float)(h->sceneInfoTable->framesPerSecond(h) * tf / 1000.0);
  if (!(f > 0.0f)) f = 0.0f;
  if (f > (float)n) f = (float)n;
  node->setCurrentFrame((f32)start + f);
}

static void evaluateObject(const SceneHandle* h, const SceneSlot* s, int32_t i, float tf,
                           int32_t t, SceneVector cameraPosition) {
  ObjectRecord* object = getObject(s->objBase + i);
  if (!object) return;
  const ObjectAccess* o = h->objectTable;
  if (!object->isTerrain && object->node) {
    SceneVector p = o->objectParam(h, i, PARAM_POSITION, tf);
    // An extra hangs under the rig, so it is placed relative to its own camera.
    if (s->isExtra) p = {p.x - cameraPosition.x, p.y - cameraPosition.y, p.z - cameraPosition.z};
    object->node->setPosition(engineVector(p));
    object->node->setRotation(engineVector(o->objectParam(h, i, PARAM_ROTATION_NODE, tf)));
    object->node->setScale(engineVector(o->objectParam(h, i, PARAM_SCALE, tf)));
  }
  evaluateObjectFrame(h, object, tf);
  o->objectSurfaces(h, i, surfaceFrameBuffer, tf);
  applyObjectSurfaces(object, o->objectSurfaceCount(h, i), surfaceFrameBuffer, t);
}

void evaluateSceneSlot(int32_t slot, int32_t t) {
  SceneSlot* s = getSceneSlot(slot);
  if (!s || !s->loaded || !s->scene) return;
  const SceneHandle* h = s->scene;
  float tf = (float)t;
  if (!s->isExtra) clearColor = sceneColor(h->backdropTable->backdropColor(h)).color;
  int32_t index = cameraIndex(h, tf);
  SceneVector cameraPosition = h->cameraTable->cameraParam(h, index, PARAM_POSITION, tf);
  if (!s->isExtra) {
    evaluateCamera(h, index, tf);
    // Last to first, as the Windows program walked them. No light's values depend on another's,
    // so the order changes nothing; it is kept so that the walk reads as that program's did.
    for (int32_t i = slotLightCount(s) - 1; i >= 0; i--) evaluateLight(h, s, i, tf);
  }
  int32_t emitters = slotEmitterCount(s);
  for (int32_t i = 0; i < emitters; i++) evaluateEmitter(h, s, i, tf);
  int32_t objects = slotObjectCount(s);
  for (int32_t i = 0; i < objects; i++) {
    if (!h->objectTable->objectIsNull(h, i)) evaluateObject(h, s, i, tf, t, cameraPosition);
  }
}
