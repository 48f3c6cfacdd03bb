// scene_slot_table: the 60 scene slots, each the scene read into it and the id bases of what
// it made, and how many of its objects, lights and emitters their lists can hold. Loading
// fills it (scene_slots), evaluation reads it (scene_evaluation).
// Needs: scene/scene_handle for the scene's counts, common/engine_singletons for the object, light
// and emitter lists.
#pragma once

#include <cstdint>

#define SCENE_SLOT_COUNT 60
#define SCENE_DIRECTORY_SIZE 256

struct SceneHandle;

struct SceneSlot {
  int32_t loaded;
  int32_t isExtra;
  int32_t objBase;      // id of the scene's object 0
  int32_t lightBase;    // id of the scene's light 0
  int32_t emitterBase;  // id of the scene's emitter 0
  SceneHandle* scene;
  char directory[SCENE_DIRECTORY_SIZE];
};

extern SceneSlot sceneSlots[SCENE_SLOT_COUNT];

// The slot numbered `slot`, or none outside 0..59.
SceneSlot* getSceneSlot(int32_t slot);

// How many of a loaded slot's objects, lights or emitters have ids that their list can hold;
// the scene's items after them can never be stored, so no loop needs to visit them.
int32_t slotObjectCount(const SceneSlot* s);
int32_t slotLightCount(const SceneSlot* s);
int32_t slotEmitterCount(const SceneSlot* s);
