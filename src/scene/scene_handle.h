// scene_handle: the one way a scene is read. A handle holds the format's model and points at
// six constant tables of access functions (scene information, backdrop, objects, lights,
// cameras, emitters), one set per scene format. Where a format has no value, its table holds a
// neutral stub. Times are float milliseconds from the scene's first frame, angles degrees.
// Needs: rotation.h for SceneVector.
#pragma once

#include <cstdint>

#include "scene/rotation.h"

struct SceneHandle;
struct SurfaceRecord;

// Which model a handle holds; openSceneHandle (scene_open) sets it after creation, and
// closeSceneHandle frees the model by it.
enum SceneFormat : int32_t {
  SCENE_FORMAT_BAKED = 0,
  SCENE_FORMAT_IFF = 1,
};

// Codes of the parameter entries (objectParam, lightParam, cameraParam, emitterParam);
// any other code gives (0, 0, 0).
enum SceneParam : int32_t {
  PARAM_ROTATION_XYZ = 5,   // the scene's own three angles
  PARAM_SCALE = 6,          // scale
  PARAM_POSITION = 8,       // position
  PARAM_ROTATION_NODE = 25, // rotation as the engine scene node takes it
};

// Scene information: the frame range and rate, render options, the camera shown at a time.
struct SceneInfoAccess {
  int32_t (*frameStart)(const SceneHandle* h);
  int32_t (*frameEnd)(const SceneHandle* h);
  int32_t (*framesPerSecond)(const SceneHandle* h);
  int32_t (*renderOpts)(const SceneHandle* h);
  int32_t (*cameraIndexAt)(const SceneHandle* h, float t);
};

// Backdrop colours.
struct BackdropAccess {
  SceneVector (*backdropColor)(const SceneHandle* h);
  SceneVector (*zenithColor)(const SceneHandle* h);
  SceneVector (*skyColor)(const SceneHandle* h);
  SceneVector (*groundColor)(const SceneHandle* h);
  SceneVector (*nadirColor)(const SceneHandle* h);
};

// Objects. objectMeshFile returns a per-format static buffer overwritten by its next call.
struct ObjectAccess {
  int32_t (*objectCount)(const SceneHandle* h);
  const char* (*objectName)(const SceneHandle* h, int32_t i);
  const char* (*objectSourceFile)(const SceneHandle* h, int32_t i);
  const char* (*objectMeshFile)(const SceneHandle* h, int32_t i);
  int32_t (*objectIsNull)(const SceneHandle* h, int32_t i);
  int32_t (*objectShadowOpts)(const SceneHandle* h, int32_t i);
  int32_t (*objectFlags)(const SceneHandle* h, int32_t i);
  SceneVector (*objectParam)(const SceneHandle* h, int32_t i, int32_t code, float t);
  int32_t (*objectIsAnimated)(const SceneHandle* h, int32_t i, int32_t code);
  float (*objectTransparency)(const SceneHandle* h, int32_t i);
  float (*objectTranslucency)(const SceneHandle* h, int32_t i);
  int32_t (*objectSurfaceCount)(const SceneHandle* h, int32_t i);
  void (*objectSurfaces)(const SceneHandle* h, int32_t i, SurfaceRecord* records, float t);
};

// Lights, and the scene's ambient colour.
struct LightAccess {
  int32_t (*lightCount)(const SceneHandle* h);
  SceneVector (*ambientColor)(const SceneHandle* h, float t);
  const char* (*lightName)(const SceneHandle* h, int32_t i);
  int32_t (*lightType)(const SceneHandle* h, int32_t i);
  int32_t (*lightShadowType)(const SceneHandle* h, int32_t i);
  void (*lightConeAngles)(const SceneHandle* h, int32_t i, float* a, float* b, float t);
  int32_t (*lightFlags)(const SceneHandle* h, int32_t i);
  float (*lightRange)(const SceneHandle* h, int32_t i, float t);
  int32_t (*lightFalloff)(const SceneHandle* h, int32_t i);
  SceneVector (*lightColor)(const SceneHandle* h, int32_t i, float t);
  float (*lightIntensity)(const SceneHandle* h, int32_t i, float t);
  SceneVector (*lightShadowColor)(const SceneHandle* h, int32_t i);
  SceneVector (*lightParam)(const SceneHandle* h, int32_t i, int32_t code, float t);
};

// Cameras.
struct CameraAccess {
  int32_t (*cameraCount)(const SceneHandle* h);
  const char* (*cameraName)(const SceneHandle* h, int32_t i);
  void (*cameraFov)(const SceneHandle* h, int32_t i, float* a, float* b, float t);
  SceneVector (*cameraParam)(const SceneHandle* h, int32_t i, int32_t code, float t);
};

// Particle emitters.
struct EmitterAccess {
  int32_t (*emitterCount)(const SceneHandle* h);
  const char* (*emitterName)(const SceneHandle* h, int32_t i);
  const char* (*emitterImage)(const SceneHandle* h, int32_t i);
  float (*emitterParticleSize)(const SceneHandle* h, int32_t i, float t);
  SceneVector (*emitterGeneratorSize)(const SceneHandle* h, int32_t i, float t);
  SceneVector (*emitterParam)(const SceneHandle* h, int32_t i, int32_t code, float t);
  SceneVector (*emitterVelocity)(const SceneHandle* h, int32_t i, float t);
  SceneVector (*emitterGravity)(const SceneHandle* h, int32_t i, float t);
  float (*emitterBirthRate)(const SceneHandle* h, int32_t i, float t);
  float (*emitterLifeTime)(const SceneHandle* h, int32_t i, float t);
  float (*emitterExplosion)(const SceneHandle* h, int32_t i, float t);
  int32_t (*emitterParticleLimit)(const SceneHandle* h, int32_t i);
};

// The six constant sub-tables of one format.
struct SceneAccessTable {
  const SceneInfoAccess* sceneInfo;
  const BackdropAccess* backdrop;
  const ObjectAccess* object;
  const LightAccess* light;
  const CameraAccess* camera;
  const EmitterAccess* emitter;
};

struct SceneHandle {
  void* model;        // BakedScene or IffScene, owned by the handle
  int32_t format;     // SceneFormat
  const SceneInfoAccess* sceneInfoTable;
  const BackdropAccess* backdropTable;
  const ObjectAccess* objectTable;
  const LightAccess* lightTable;
  const CameraAccess* cameraTable;
  const EmitterAccess* emitterTable;
};

// A zero-filled handle pointing at `table`'s sub-tables (model none, format 0), or nullptr.
SceneHandle* allocateSceneHandle(const SceneAccessTable* table);

// Frees the handle record only; its owner frees the model first, by format.
void freeSceneHandle(SceneHandle* handle);

// Neutral stubs: one instance per entry signature, each ignoring its arguments.
// stubZero gives 0 for numbers and no string (nullptr) where the entry returns a string.
template <typename R, typename... Args>
R stubZero(Args...) {
  return R();
}
template <typename... Args>
float stubZeroFloat(Args...) {
  return 0.0f;
}
template <typename... Args>
SceneVector stubZeroVector(Args...) {
  return SceneVector{0.0f, 0.0f, 0.0f};
}
template <typename... Args>
void stubNoOp(Args...) {}
template <typename... Args>
int32_t stubOne(Args...) {
  return 1;
}
template <typename... Args>
int32_t stubMinusOne(Args...) {
  return -1;
}
