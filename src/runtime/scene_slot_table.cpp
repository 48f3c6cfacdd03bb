// scene_slot_table: the slots and the counts of their items that the lists can hold.
#include "runtime/scene_slot_table.h"

#include "common/engine_singletons.h"
#include "common/slot_list.h"
#include "scene/scene_handle.h"

SceneSlot sceneSlots[SCENE_SLOT_COUNT];

SceneSlot* getSceneSlot(int32_t slot) {
  if (slot < 0 || slot >= SCENE_SLOT_COUNT) return nullptr;
  return &sceneSlots[slot];
}

// The first `count` items numbered from `base` whose ids are below the list's capacity.
static int32_t heldItemCount(int32_t count, int32_t base, const SlotList* list) {
  int64_t held = list ? (int64_t)list->capacity - base : 0;
  if (held < 0) held = 0;
  return count < held ? count : (int32_t)held;
}

int32_t slotObjectCount(const SceneSlot* s) {
  return heldItemCount(s->scene->objectTable->objectCount(s->scene), s->objBase, objectList);
}

int32_t slotLightCount(const SceneSlot* s) {
  return heldItemCount(s->scene->lightTable->lightCount(s->scene), s->lightBase, lightList);
}

int32_t slotEmitterCount(const SceneSlot* s) {
  return heldItemCount(s->scene->emitterTable->emitterCount(s->scene), s->emitterBase, fxEmitterList);
}
