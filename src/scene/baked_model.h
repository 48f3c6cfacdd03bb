// baked_model: the baked scene in memory, as the text loader and the binary cache fill it: the
// scene record, one camera, lights and meshes, each with per-frame arrays of vectors; how many
// entries each array holds, their allocation within BAKED_SCENE_MAX_BYTES, and their release.
// Needs: scene/rotation for SceneVector.
#pragma once

#include <cstdint>

#include "scene/rotation.h"

#define BAKED_NAME_SIZE 256
// Most a scene file may make the loader hold: the model (records and per-frame arrays) and,
// for a text scene, the file's keys and values while they are read.
#define BAKED_SCENE_MAX_BYTES (1LL << 30)

// Per-frame arrays hold one vector per sampled frame (entry k is frame framestart + k * framestep)
// when the record is sampled per frame, else the single entry 0.
struct BakedCamera {
  float fovAngles[2];
  SceneVector* pos;
  SceneVector* rot;
};

struct BakedLight {
  char name[BAKED_NAME_SIZE];
  SceneVector* pos;
  SceneVector* rot;
  int32_t type;
  int32_t shadowtype;
  float coneangles[2];
  float range;
  SceneVector color;
  SceneVector ambient;
  int32_t isanimated;  // pos and rot sampled per frame
  float intensity;
  int32_t flags[6];
};

struct BakedMesh {
  char name[BAKED_NAME_SIZE];
  char filename[BAKED_NAME_SIZE];
  SceneVector* pos;
  SceneVector* rot;
  SceneVector* scale;
  float transparency;
  float translucency;
  int32_t null;           // no mesh to load
  int32_t isanimated;     // pos and rot sampled per frame
  int32_t isscalechange;  // scale sampled per frame
};

struct BakedScene {
  char name[BAKED_NAME_SIZE];
  int32_t fps;
  int32_t framestart;
  int32_t frameend;
  int32_t framestep;
  int32_t backdroptype;
  SceneVector backdropcolor;
  int32_t totallights;
  int32_t totalmeshs;
  BakedCamera* camera;
  BakedLight* lights;
  BakedMesh* meshes;
};

// Releases a scene and everything it owns; nullptr is ignored.
void freeBakedScene(BakedScene* scene);

// Sampled frames of a scene: (frameend - framestart) / framestep + 1; 0 when the frame range
// or step is unusable.
int64_t bakedFrameCount(const BakedScene* scene);

// How many vectors each per-frame array of a record holds, given whether it is sampled.
int64_t bakedLightArrayCount(const BakedScene* scene, const BakedLight* light);
int64_t bakedMeshArrayCount(const BakedScene* scene, const BakedMesh* mesh);

// Allocates the zero-filled camera, light and mesh records of `scene` (counts already set);
// -1 when they cannot be allocated or they and `held` bytes held beside the model would
// exceed BAKED_SCENE_MAX_BYTES.
int allocateBakedRecords(BakedScene* scene, int64_t held);

// Allocates the per-frame arrays of every record by its flags; -1 when they cannot be allocated
// or the whole model and `held` bytes held beside it would exceed BAKED_SCENE_MAX_BYTES.
int allocateBakedArrays(BakedScene* scene, int64_t held);
