// baked_access: the scene access entries of a baked scene (text or cache): frame positions from
// a time, linear blends of positions and scales, quaternion blends of rotations, and the
// baked sub-tables with neutral stubs for what the format lacks (emitters, surfaces).
// Needs: baked_scene, scene_handle, rotation.
#pragma once

#include <cstdint>

#include "scene/baked_scene.h"
#include "scene/scene_handle.h"

// The six baked sub-tables.
extern const SceneAccessTable bakedAccessTable;

// A handle holding the scene at `path` (text, or cache when it contains ".lws.ini.bin"), or
// nullptr with nothing allocated. Its format stays 0, the baked format.
SceneHandle* createBakedSceneHandle(const char* path);

// The two array entries to blend at time t (ms) and the weight of the second.
struct BakedFrameIndex {
  int32_t i0;
  int32_t i1;
  float frac;
};
BakedFrameIndex bakedFrameIndex(const BakedScene* scene, float t);

// Samplers at time t; a record not sampled per frame gives its entry 0.
SceneVector bakedMeshPosition(const BakedScene* scene, const BakedMesh* mesh, float t);
SceneVector bakedMeshRotation(const BakedScene* scene, const BakedMesh* mesh, float t);
SceneVector bakedMeshRotationXyz(const BakedScene* scene, const BakedMesh* mesh, float t);
SceneVector bakedMeshScale(const BakedScene* scene, const BakedMesh* mesh, float t);
SceneVector bakedLightPosition(const BakedScene* scene, const BakedLight* light, float t);
SceneVector bakedLightRotation(const BakedScene* scene, const BakedLight* light, float t);
SceneVector bakedLightRotationXyz(const BakedScene* scene, const BakedLight* light, float t);
SceneVector bakedCameraPosition(const BakedScene* scene, const BakedCamera* camera, float t);
SceneVector bakedCameraRotation(const BakedScene* scene, const BakedCamera* camera, float t);
SceneVector bakedCameraRotationXyz(const BakedScene* scene, const BakedCamera* camera, float t);

// The ".x" file of mesh i: its file name with the first ".lwo" and what follows replaced by
// ".x". The result lives in one static buffer overwritten by the next call.
const char* bakedObjectMeshFile(const SceneHandle* h, int32_t i);
