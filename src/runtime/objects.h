// objects: the meshes and terrains of the loaded scenes (and the mesh viewer's one mesh), each
// shown by one engine scene node and kept under its id in `objectList`. Callers choose the ids.
// Meshes stay in the engine's mesh cache; nodes belong to the scene graph.
// Needs: the engine singletons (common/engine_singletons), terrain for ".terrain" objects.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstdint>

#include "common/object_record.h"

// The record stored under `id`, or none.
ObjectRecord* getObject(int32_t id);

// Loads the mesh file or terrain at `path` and stores it under `id`; look the id up to see
// whether it worked.
void loadObject(const char* path, int32_t id);

// A second node on the mesh of object `sourceId` (not a terrain), stored under `newId`.
void instanceObject(int32_t sourceId, int32_t newId);

// Removes the object's node from the scene and empties its id; the mesh stays cached.
void removeObject(int32_t id);

// The Z extent of the bounding box of object 1's mesh; 0 without one or for a terrain.
float firstObjectDepth();

// Gives the object a stencil shadow volume (a static object becomes an animated one first).
void enableObjectShadow(int32_t id);
