// demo_warmup: unseen frames of every part, then the load's own state back.
#include "player/demo_warmup.h"

#include <GL/gl.h>

#include <chrono>
#include <thread>

#include "common/engine_singletons.h"
#include "screen/frame_render.h"
#include "engine/particle_stand_in.h"
#include "runtime/fx_emitters.h"
#include "runtime/objects.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"

using namespace irr;

// Ids are below the capacities of the object and emitter lists.
#define WARMUP_ID_LIMIT 1000

// Beyond every shadow volume's far end (the objects' shadows reach 10,000 units).
#define WARMUP_FAR 1.0e6f

namespace {

// What the warm-up changes for a while: each emitter's stand-in and the objects' culling.
struct WarmUp {
  scene::ISceneNode* standIns[WARMUP_ID_LIMIT];  // by emitter id, none where no emitter
  scene::E_CULLING_TYPE culling[WARMUP_ID_LIMIT];  // by object id, while a part is unculled
};

WarmUp warmUp;

bool hasSlot(int32_t slot) { return slot >= 0 && slot < SCENE_SLOT_COUNT && sceneSlots[slot].loaded; }

bool validId(int32_t id) { return id >= 0 && id < WARMUP_ID_LIMIT; }

// Puts `to` where `from` stands among its parent's children, in place: the order of that list
// is the order in which nodes are drawn. A particle node has to leave the scene graph while the
// warm-up draws, as every frame drawn, hidden or not, moves its clock on (and the first one
// only starts it), which would change the particles of its first shown frame.
void exchangeChild(scene::ISceneNode* parent, scene::ISceneNode* from, scene::ISceneNode* to) {
  auto& children = const_cast<core::list<scene::ISceneNode*>&>(parent->getChildren());
  for (auto it = children.begin(); it != children.end(); ++it) {
    if (*it != from) continue;
    *it = to;
    return;
  }
}

// Every emitter of the loaded slots leaves the scene graph for a stand-in with its material.
void standInForEmitters(WarmUp* w) {
  for (int32_t slot = 0; slot < SCENE_SLOT_COUNT; slot++) {
    if (!hasSlot(slot)) continue;
    const SceneSlot* s = &sceneSlots[slot];
    for (int32_t i = 0; i < slotEmitterCount(s); i++) {
      int32_t id = s->emitterBase + i;
      FxEmitterRecord* fx = getFxEmitter(id);
      if (!validId(id) || !fx || !fx->node || !fx->node->getParent()) continue;
      scene::ISceneNode* standIn =
          createParticleStandIn(sceneManager, fx->node->getMaterial(0), fx->node->getAbsolutePosition());
      if (!standIn) continue;
      standIn->setVisible(false);
      exchangeChild(fx->node->getParent(), fx->node, standIn);
      w->standIns[id] = standIn;
    }
  }
}

// The emitters go back where their stand-ins stood.
void bringEmittersBack(WarmUp* w) {
  for (int32_t id = 0; id < WARMUP_ID_LIMIT; id++) {
    if (!w->standIns[id]) continue;
    FxEmitterRecord* fx = getFxEmitter(id);
    if (fx && fx->node) exchangeChild(fx->node->getParent(), w->standIns[id], fx->node);
    w->standIns[id]->drop();
    w->standIns[id] = nullptr;
  }
}

// Shows or hides the stand-ins of a slot's emitters.
void showStandIns(WarmUp* w, int32_t slot, bool shown) {
  if (!hasSlot(slot)) return;
  const SceneSlot* s = &sceneSlots[slot];
  for (int32_t i = 0; i < slotEmitterCount(s); i++) {
    int32_t id = s->emitterBase + i;
    if (validId(id) && w->standIns[id]) w->standIns[id]->setVisible(shown);
  }
}

// Draws every object of a slot whatever the camera sees, or culls them as before again.
void uncullSlot(WarmUp* w, int32_t slot, bool unculled) {
  if (!hasSlot(slot)) return;
  const SceneSlot* s = &sceneSlots[slot];
  for (int32_t i = 0; i < slotObjectCount(s); i++) {
    int32_t id = s->objBase + i;
    scene::ISceneNode* node = objectNode(getObject(id));
    if (!validId(id) || !node) continue;
    if (unculled) {
      w->culling[id] = static_cast<scene::E_CULLING_TYPE>(node->getAutomaticCulling());
      node->setAutomaticCulling(scene::EAC_OFF);
    } else {
      node->setAutomaticCulling(w->culling[id]);
    }
  }
}

// One unseen frame as the timeline draws it, with a fade's rectangle over it when asked:
// opaque as at a fade-in's start, blended as at a fade-out's.
void drawUnseenFrame(int fade) {
  gui::IGUIInOutFader* cover = nullptr;
  if (fade && guiEnvironment) {
    cover = guiEnvironment->addInOutFader(nullptr, nullptr, -1);
    cover->setColor(video::SColor(0xFF000000));
    if (fade == 1) cover->fadeIn(1000);
    else cover->fadeOut(1000);
  }
  drawFrame();
  if (cover) cover->remove();
}

void setCameraRange(float nearValue, float farValue) {
  if (!camera) return;
  camera->setNearValue(nearValue);
  camera->setFarValue(farValue);
}

// The slots of a part's extras, for `act` (slot) in order.
template <typename Act>
void forEachExtraSlot(const DemoPart* part, Act act) {
  for (int k = 0; k < part->extraCount && k < MAX_PART_EXTRAS; k++)
    if (hasSlot(part->extras[k].slot)) act(part->extras[k].slot);
}

// Each part with all its extras shown and nothing culled: every object and emitter material
// of the demo is drawn at least once, whatever the camera will see when. The far plane is
// far enough for every shadow volume to be drawn too: the engine leaves out a volume whose
// far end lies beyond it.
void drawEveryPartWhole(WarmUp* w, const DemoScript* script) {
  for (int p = 0; p < script->partCount && p < MAX_DEMO_PARTS; p++) {
    const DemoPart* part = &script->parts[p];
    setCameraRange(part->near, WARMUP_FAR);
    int32_t slots[1 + MAX_PART_EXTRAS];
    int count = 0;
    if (hasSlot(part->slot)) slots[count++] = part->slot;
    forEachExtraSlot(part, [&](int32_t slot) { slots[count++] = slot; });
    if (count == 0) continue;
    for (int i = 0; i < count; i++) {
      showSceneSlot(slots[i]);
      evaluateSceneSlot(slots[i], 0);
      uncullSlot(w, slots[i], true);
      showStandIns(w, slots[i], true);
    }
    drawUnseenFrame(0);
    for (int i = 0; i < count; i++) {
      uncullSlot(w, slots[i], false);
      showStandIns(w, slots[i], false);
      hideSceneSlot(slots[i]);
    }
  }
}

// Each part as the timeline switches to it, in timeline order: its scene and camera range,
// its extras waiting out of view, a fade starting; then its extras in view, its emitters
// sparking and a fade under way. A part without a scene keeps the previous one's on screen.
void drawEveryPartStart(WarmUp* w, const DemoScript* script) {
  int32_t shown = -1;
  const DemoPart* shownPart = nullptr;
  for (int p = 0; p < script->partCount - 1 && p < MAX_DEMO_PARTS; p++) {
    const DemoPart* part = &script->parts[p];
    if (hasSlot(part->slot)) {
      if (shown >= 0) {
        hideSceneSlot(shown);
        forEachExtraSlot(shownPart, [](int32_t slot) { hideSceneSlot(slot); });
      }
      shown = part->slot;
      shownPart = part;
      showSceneSlot(shown);
      forEachExtraSlot(part, [](int32_t slot) {
        hideExtraSlot(slot);
        showSceneSlot(slot);
      });
    }
    setCameraRange(part->near, part->far);
    if (shown < 0) continue;
    evaluateSceneSlot(shown, 0);
    drawUnseenFrame(1);
    forEachExtraSlot(part, [&](int32_t slot) {
      evaluateSceneSlot(slot, 0);
      showStandIns(w, slot, true);
    });
    showStandIns(w, shown, true);
    drawUnseenFrame(2);
    forEachExtraSlot(part, [&](int32_t slot) { showStandIns(w, slot, false); });
    showStandIns(w, shown, false);
  }
}

// Every slot hidden and evaluated at 0 in slot order, as each load ended; terrains choose
// their detail anew for the next camera, as after their load.
void restoreLoadedState() {
  for (int32_t slot = 0; slot < SCENE_SLOT_COUNT; slot++)
    if (hasSlot(slot)) hideSceneSlot(slot);
  for (int32_t slot = 0; slot < SCENE_SLOT_COUNT; slot++) {
    if (!hasSlot(slot)) continue;
    evaluateSceneSlot(slot, 0);
    const SceneSlot* s = &sceneSlots[slot];
    for (int32_t i = 0; i < slotObjectCount(s); i++) {
      ObjectRecord* object = getObject(s->objBase + i);
      // The load's own last step, which also forgets the detail chosen for the warm-up's camera.
      if (object && object->isTerrain && object->terrain) object->terrain->setRotation(object->terrain->getRotation());
    }
  }
}

}  // namespace

void warmUpDemo(const DemoScript* script) {
  if (!script || !driver || !sceneManager) return;
  float nearValue = camera ? camera->getNearValue() : 0.0f;
  float farValue = camera ? camera->getFarValue() : 0.0f;
  standInForEmitters(&warmUp);
  drawEveryPartWhole(&warmUp, script);
  drawEveryPartStart(&warmUp, script);
  bringEmittersBack(&warmUp);
  restoreLoadedState();
  setCameraRange(nearValue, farValue);
  // The drawing itself is done now, not in the timeline's first frame.
  glFinish();
}

void pauseBeforeTimeline(const DemoScript* script) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TIMELINE_PAUSE_MS);
  warmUpDemo(script);
  std::this_thread::sleep_until(end);
}
