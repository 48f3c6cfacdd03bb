// scene_slots: scenes in the 60 scene slots. A slot reads one scene through its SceneHandle and
// turns it into objects, lights and emitters under consecutive ids from the bases its caller
// gives; it shows, hides, unloads and saves them. An extra is an overlay scene: no lights, no
// backdrop or camera of its own, objects and emitters under the camera rig.
// Needs: scene_slot_table, scene (handles, surface records, baked cache), objects, lights,
// fx_emitters, scene_evaluation for the first placement, the surface materials, the rig node
// of common/engine_singletons.
#pragma once

#include <cstdint>

#include "runtime/scene_slot_table.h"
#include "scene/surface_records.h"

#define MESH_NAME_SIZE 256

// 1: loads report the objects and emitters they could not make.
extern int32_t verboseSceneLoad;

// The mesh file name of the object being loaded, while the loaded scenes are searched for it.
extern char meshNameBuffer[MESH_NAME_SIZE];

// Loads the scene at `path` (".lws.ini", ".lws.ini.bin" or ".volq") into `slot`, hidden and
// evaluated at 0; the current directory must be the scene's. 0, or -1 when no scene was read.
// `reuse` is accepted and changes nothing.
int loadSceneSlot(const char* path, int32_t slot, int32_t objBase, int32_t lightBase,
                  int32_t emitterBase, int32_t reuse, const char* directory, int32_t isExtra);

// Removes everything the slot made and frees its scene.
void unloadSceneSlot(int32_t slot);

// Hides or shows the slot's objects, lights (not for an extra) and emitters.
void hideSceneSlot(int32_t slot);
void showSceneSlot(int32_t slot);

// Moves the slot's objects far out of view and hides its emitters.
void hideExtraSlot(int32_t slot);

// Shows the slot's emitters again.
void showExtraEmitters(int32_t slot);

// Writes the binary cache of the baked text scene in `slot`; 0 without writing for an IFF
// scene, -1 for an empty slot or a failed write.
int saveSlotBinary(int32_t slot, const char* path);

// Length of the scene in slot 1 in ms; 0 when empty or without a frame rate.
int32_t sceneLengthMs();

// The id of the first loaded object of a slot in `directory` (case ignored) whose mesh file
// is `meshNameBuffer`; -1 when there is none.
int32_t findLoadedMesh(const char* directory);
