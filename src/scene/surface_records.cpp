// surface_records: filling surface records from an IFF scene's surfaces.
#include "scene/surface_records.h"

#include <cstring>

#include "scene/iff_model.h"
#include "scene/iff_sampling.h"

SurfaceRecord surfaceLoadBuffer[NOF_SURFACE_MAX];
SurfaceRecord surfaceFrameBuffer[NOF_SURFACE_MAX];

namespace {

// One slot, in line in the loop over a surface's 39 slots (most of which hold no channel).
inline void evalSlot(const IffScene* scene, const IffSurfaceSlot* m, SurfaceSlot* r, float t) {
  r->kind = m->kind;
  r->texImage = m->texImage;
  r->texProjection = m->texProjection;
  switch (m->kind) {
    case SLOT_VECTOR:
      if (m->vectorChannels[0]) {
        SceneVector v = iffVectorAt(scene, m->vectorChannels, t);
        r->value.f[0] = v.x;
        r->value.f[1] = v.y;
        r->value.f[2] = v.z;
      } else {
        memcpy(r->value.i, m->words, sizeof m->words);
      }
      break;
    case SLOT_FLOAT:
      if (m->words[1]) {
        r->value.f[0] = iffScalarAt(scene, m->words[1], t);
      } else {
        memcpy(&r->value.i[0], &m->words[0], 4);
      }
      break;
    case SLOT_INTEGER:
      if (m->words[1]) {
        r->value.i[0] = truncateToInt32(iffScalarAt(scene, m->words[1], t));
      } else {
        memcpy(&r->value.i[0], &m->words[0], 4);
      }
      break;
    default: break;
  }
}

}  // namespace

void evalSurfaceSlot(const IffScene* scene, const IffSurfaceSlot* m, SurfaceSlot* r, float t) { evalSlot(scene, m, r, t); }

void fillSurfaceShaderPart(const IffScene* scene, const IffSurface* surface, SurfaceRecord* record, float t) {
  record->shaderFile = surface->shaderFile;
  record->vertexFunction = surface->vertexFunction;
  record->pixelFunction = surface->pixelFunction;
  int32_t count = surface->shaderParamCount;
  if (count > SURFACE_PARAM_MAX) count = SURFACE_PARAM_MAX;
  record->paramCount = count;
  for (int32_t k = 0; k < count; ++k) {
    record->params[k].name = surface->shaderParams[k].name;
    record->params[k].value = iffScalarAt(scene, surface->shaderParams[k].scalarChannel, t);
  }
}

void fillSurfaceRecords(const SceneHandle* handle, int32_t i, SurfaceRecord* records, float t) {
  const IffScene* scene = static_cast<const IffScene*>(handle->model);
  const IffSceneObject* so = scene->objects[i].sceneObject;
  if (!so || so->surfaceCount <= 0) return;
  int32_t count = so->surfaceCount < MAX_SURFACES ? so->surfaceCount : MAX_SURFACES;
  for (int32_t s = 0; s < count; ++s) {
    const IffSurface* surface = &so->surfaces[s];
    SurfaceRecord* record = &records[s];
    record->name = surface->name;
    for (int slot = 0; slot < SURFACE_SLOT_COUNT; ++slot) evalSlot(scene, &surface->slots[slot], &record->slots[slot], t);
    record->hasShader = surface->hasShader;
    if (surface->hasShader) fillSurfaceShaderPart(scene, surface, record, t);
  }
}
