// scene_evaluation: brings a loaded scene slot to a time: clear colour, camera through the rig,
// lights, emitters, and each object's placement, animation frame and surfaces. The only place
// where scene animation reaches the engine. Allocates nothing.
// Needs: scene_slot_table and the records it holds, screen/camera_rig, the surface materials.
#pragma once

#include <cstdint>

// Evaluates `slot` at `t` ms; an empty slot or a number outside 0..59 is left alone.
void evaluateSceneSlot(int32_t slot, int32_t t);
