// object_record: the record of one object of a loaded scene, shared by the scene runtime,
// which keeps it in `objectList` (runtime/objects), and the surface materials, which fill its
// surface slots (material/surface_materials).
// Needs: the engine's scene node and mesh types.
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
inline irr::scene::ISceneNode* objectNode(const ObjectRecord* object) {
  if (!object) return nullptr;
  if (object->isTerrain) return object->terrain;
  return object->node;
}
