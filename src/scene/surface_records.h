// surface_records: one surface of an object evaluated at a time, as the materials code takes
// it, and the two static buffers of 65 records (filled at load and on every frame). The IFF
// format fills them from its model; a fill writes only one object's records and leaves every
// field it does not write as the buffer held it. Needs: scene_handle, iff_model, iff_sampling.
#pragma once

#include <cstdint>

#include "scene/scene_handle.h"

#define NOF_SURFACE_MAX 65
#define MAX_SURFACES NOF_SURFACE_MAX
#define SURFACE_SLOT_COUNT 39
#define SURFACE_PARAM_MAX 10

// Three value words: floats for a vector (kind 0), f[0] for a float (kind 1), i[0] for an
// integer (kind 2).
union SurfaceValue {
  float f[3];
  int32_t i[3];
};

struct SurfaceSlot {
  int32_t kind;  // 0 vector, 1 float, 2 integer
  SurfaceValue value;
  int32_t texProjection;
  const char* texImage;  // none: no texture
};

struct ShaderParamValue {
  const char* name;
  float value;
};

struct SurfaceRecord {
  const char* name;
  SurfaceSlot slots[SURFACE_SLOT_COUNT];
  int32_t hasShader;
  const char* shaderFile;
  const char* vertexFunction;
  const char* pixelFunction;
  int32_t paramCount;
  ShaderParamValue params[SURFACE_PARAM_MAX];
};

extern SurfaceRecord surfaceLoadBuffer[NOF_SURFACE_MAX];
extern SurfaceRecord surfaceFrameBuffer[NOF_SURFACE_MAX];

struct IffScene;
struct IffSurface;
struct IffSurfaceSlot;

// The IFF objectSurfaces entry: records 0 .. surface count - 1 of object i at time t (at most
// 65 records, at most 10 parameters each).
void fillSurfaceRecords(const SceneHandle* handle, int32_t i, SurfaceRecord* records, float t);

// One slot of a surface at time t.
void evalSurfaceSlot(const IffScene* scene, const IffSurfaceSlot* modelSlot, SurfaceSlot* recordSlot, float t);

// The shader file, entry names and parameter values of one record at time t.
void fillSurfaceShaderPart(const IffScene* scene, const IffSurface* surface, SurfaceRecord* record, float t);

// Notes which slots of a bound surface carry nothing (no value, channel or texture), so that
// fills write their zeros without reading them.
void markEmptySurfaceSlots(IffSurface* surface);
