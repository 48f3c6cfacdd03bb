// objects: the meshes and terrains of the loaded scenes (and the mesh viewer's one mesh), each
// shown by one engine scene node and kept under its id in `objectList`. Callers choose the ids.
// Meshes stay in the engine's mesh cache; nodes belong to the scene graph.
// Needs: the engine singletons (app/engine_singletons), terrain for ".terrain" objects.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstdint>

#define OBJECT_SURFACE_MAX 65

struct ShaderRecord;

// The shader made for one surface of an object (none when making it failed).
struct ObjectSurfaceSlot {
  int32_t hasShader;
  ShaderRecord* shader;
};

struct ObjectRecord {
  int32_t isStatic;             // 1: IMeshSceneNode (terrains too); 0: IAnimatedMeshSceneNode
  int32_t isTerrain;            // 1 when the path contains ".terrain"
  int32_t surfacesInitialised;  // 1 once the surface materials were set up
  // The mesh the node shows: the loaded IAnimatedMesh (an animated object's always is one)
  // or a tangent-space copy; an instance holds its source's mesh. A terrain holds its node.
  union {
    irr::scene::IMesh* mesh;
    irr::scene::ITerrainSceneNode* terrain;
  };
  irr::scene::ISceneNode* node;  // mesh or animated mesh node; none for a terrain
  int32_t numSurfaces;
  ObjectSurfaceSlot surfaces[OBJECT_SURFACE_MAX];
};

// The scene node of an object: the terrain node kept in `mesh` for a terrain, else `node`.
irr::scene::ISceneNode* objectNode(const ObjectRecord* object);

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
