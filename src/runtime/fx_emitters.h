// fx_emitters: the particle emitters of the loaded scenes under their ids in `fxEmitterList`:
// a particle system node with the program's box emitter, a fade-out, the particle image and
// vertex-alpha blending, whose rate and gravity the scene animates.
// Needs: the engine singletons, engine/particle_box_emitter, engine/vertex_alpha_material.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstdint>

#include "scene/rotation.h"

struct FxEmitterRecord {
  irr::scene::IParticleSystemSceneNode* node;
  int32_t gravityAdded;  // 1 once a gravity affector was added
  int32_t boundReported;  // 1 once the user was told that particles were withheld
};

// The record stored under `id`, or none.
FxEmitterRecord* getFxEmitter(int32_t id);

// Creates an emitter that emits nothing until its rate is set and stores it under `id`.
// size in units, lifetime in ms, angle in degrees, the box's full width, height and depth.
void addFxEmitter(int32_t id, const char* image, float size, float lifetime, float angle,
                  float boxWidth, float boxHeight, float boxDepth);

// Adds a gravity affector the first time the gravity is not (0, 0, 0); later calls change nothing.
void setFxEmitterGravity(int32_t id, SceneVector gravity);

// Emission rate in particles per second (the maximum 10 % higher).
void setFxEmitterRate(int32_t id, float rate);

// Tells the user once per emitter when it asked for more particles than can be drawn.
void reportFxEmitterBound(int32_t id);

// Removes the emitter's node and empties its id.
void removeFxEmitter(int32_t id);
