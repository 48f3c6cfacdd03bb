// lights: the lights of the loaded scenes (and the mesh viewer's one light) under their ids in
// `lightList`, and the chain of visible lights in the order they became visible: its first
// two records are the shaders' lights 0 and 1. Needs: the engine singletons.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstdint>

#define SPOT_LIGHT_RADIUS 10000000.0f

struct LightRecord {
  irr::scene::ILightSceneNode* node;
  uint8_t visible;  // 1 while in the chain
  LightRecord* prev;
  LightRecord* next;
};

// First record of the chain of visible lights; none when no light is visible.
extern LightRecord* visibleLights;

// The record stored under `id`, or none.
LightRecord* getLight(int32_t id);

// A visible white point light of radius 100 stored under `id` and appended to the chain.
void addLight(int32_t id);

// Turns the light into a spot light with these cone angles (degrees) and a huge radius.
void makeSpotLight(int32_t id, float inner, float outer);

// Hides the light and takes it out of the chain.
void hideLight(int32_t id);

// Sets the light's node visible and appends it to the chain unless it is there already.
void showLight(int32_t id);

// Takes the light out of the chain, removes its node and empties the id.
void removeLight(int32_t id);
