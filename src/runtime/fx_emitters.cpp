// fx_emitters: particle system nodes with the program's box emitter under ids.
#include "runtime/fx_emitters.h"

#include <cstdlib>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "engine/particle_box_emitter.h"
#include "engine/vertex_alpha_material.h"
#include "platform/file_lookup.h"
#include "engine/texture_lookup.h"

using namespace irr;

// Truncates toward zero; a count from a scene that is negative or not a number is 0.
static u32 countFromFloat(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 2147483647.0) return 2147483647u;
  return (u32)(int)value;
}

// Truncates toward zero within the int range; not a number is 0.
static s32 intFromFloat(double value) {
  if (value != value) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return (s32)value;
}

FxEmitterRecord* getFxEmitter(int32_t id) {
  return static_cast<FxEmitterRecord*>(slotListGet(fxEmitterList, id));
}

void addFxEmitter(int32_t id, const char* image, float size, float lifetime, float angle,
                  float boxWidth, float boxHeight, float boxDepth) {
  if (!sceneManager || !driver || !fxEmitterList || !image) return;
  // A flat box still needs a volume to pick points in.
  float hx = boxWidth * 0.5f + 0.00001f;
  float hy = boxHeight * 0.5f + 0.00001f;
  float hz = boxDepth * 0.5f + 0.00001f;
  char resolved[1024];
  if (!resolveDataFile(image, resolved, sizeof resolved)) return;
  video::ITexture* texture = getImageTexture(driver, sceneManager->getFileSystem(), resolved);
  if (!texture) return;
  FxEmitterRecord* fx = static_cast<FxEmitterRecord*>(calloc(1, sizeof(FxEmitterRecord)));
  if (!fx) return;
  fx->node = sceneManager->addParticleSystemSceneNode(false, nullptr, -1);
  if (!fx->node) {
    free(fx);
    return;
  }
  float bigSize = size + size / 10.0f;
  CParticleBoxEmitter* emitter = createParticleBoxEmitter(
      core::aabbox3df(-hx, -hy, -hz, hx, hy, hz), core::vector3df(0, 0, 0), 0, 0,
      video::SColor(0x00FFFFFF), video::SColor(0x00FFFFFF), countFromFloat(lifetime),
      countFromFloat(lifetime + lifetime / 10.0f), intFromFloat(angle), core::dimension2df(size, size),
      core::dimension2df(bigSize, bigSize));
  fx->node->setEmitter(emitter);
  emitter->drop();
  scene::IParticleAffector* fade = fx->node->createFadeOutParticleAffector(video::SColor(0), 1000);
  fx->node->addAffector(fade);
  fade->drop();
  fx->node->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
  fx->node->setMaterialTexture(0, texture);
  fx->node->setMaterialType(vertexAlphaMaterialType());
  fx->node->setMaterialFlag(video::EMF_LIGHTING, false);
  if (slotListAdd(fxEmitterList, id, fx) != 0) {
    fx->node->remove();  // nothing could hide it again
    free(fx);
  }
}

// One gravity affector for good, from the first gravity that is not zero, a tenth of it: so the
// Windows program set it, and the scenes' particles fall as they did there. Later values, an
// animated gravity's included, change nothing.
void setFxEmitterGravity(int32_t id, SceneVector gravity) {
  FxEmitterRecord* fx = getFxEmitter(id);
  if (!fx || !fx->node || fx->gravityAdded) return;
  if (gravity.x == 0.0f && gravity.y == 0.0f && gravity.z == 0.0f) return;
  scene::IParticleAffector* affector = fx->node->createGravityAffector(
      core::vector3df(gravity.x / 10.0f, gravity.y / 10.0f, gravity.z / 10.0f), 100000);
  fx->node->addAffector(affector);
  affector->drop();
  fx->gravityAdded = 1;
}

void setFxEmitterRate(int32_t id, float rate) {
  FxEmitterRecord* fx = getFxEmitter(id);
  if (!fx || !fx->node) return;
  scene::IParticleEmitter* emitter = fx->node->getEmitter();
  if (!emitter) return;
  emitter->setMinParticlesPerSecond(countFromFloat(rate));
  emitter->setMaxParticlesPerSecond(countFromFloat(rate + rate / 10.0));
}

void reportFxEmitterBound(int32_t id) {
  FxEmitterRecord* fx = getFxEmitter(id);
  if (!fx || !fx->node || fx->boundReported) return;
  const CParticleBoxEmitter* emitter = dynamic_cast<CParticleBoxEmitter*>(fx->node->getEmitter());
  if (!emitter || emitter->getWithheldCount() == 0) return;
  fx->boundReported = 1;
  messageBoxf("The fxemitter id=%d asks for more particles than can be drawn: at most %u in one "
              "emitter and %u in all are made",
              id, PARTICLES_PER_NODE, PARTICLES_IN_ALL);
}

void removeFxEmitter(int32_t id) {
  FxEmitterRecord* fx = getFxEmitter(id);
  if (!fx) return;
  if (fx->node) fx->node->remove();
  free(fx);
  slotListRemove(fxEmitterList, id);
}
