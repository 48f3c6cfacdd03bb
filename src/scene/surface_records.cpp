// surface_records: filling surface records from an IFF scene's surfaces.
#include "scene/surface_records.h"

#include <cstring>

#include "scene/iff_model.h"
#include "scene/iff_sampling.h"

SurfaceRecord surfaceLoadBuffer[NOF_SURFACE_MAX];
SurfaceRecord surfaceFrameBuffer[NOF_SURFACE_MAX];

namespace {

// One bit per slot; the shift stays defined only while SURFACE_SLOT_COUNT is below 64.
const uint64_t ALL_SLOTS = (uint64_t(1) << SURFACE_SLOT_COUNT) - 1;

// One slot at a frame position, in line in the loop over a surface's slots.
inline void evalSlot(const IffScene* scene, const IffSurfaceSlot* m, SurfaceSlot* r, IffFramePosition p) {
  // The kind and texture fields are copied whatever the kind.
  r->kind = m->kind;
  r->texImage = m->texImage;
  r->texProjection = m->texProjection;
  switch (m->kind) {
    case SLOT_VECTOR:
      // A nonzero first channel means the vector is animated; otherwise the three stored words are
      // copied as raw bits.
      if (m->vectorChannels[0]) {
        SceneVector v = iffVectorAtFrame(scene, m->vectorChannels, p);
        r->value.f[0] = v.x;
        r->value.f[1] = v.y;
        r->value.f[2] = v.z;
      } else {
        memcpy(r->value.i, m->words, sizeof m->words);
      }
      break;
    case SLOT_FLOAT:
      // A nonzero words[1] names an animated scalar channel; otherwise words[0] is copied bit for
      // bit as the value.
      if (m->words[1]) {
        r->value.f[0] = iffScalarAtFrame(scene, m->words[1], p);
      } else {
        memcpy(&r->value.i[0], &m->words[0], 4);
      }
      break;
    case SLOT_INTEGER:
      if (m->words[1]) {
        r->value.i[0] = truncateToInt32(iffScalarAtFrame(scene, m->words[1], p));
      } else {
        memcpy(&r->value.i[0], &m->words[0], 4);
      }
      break;
    default: break;
  }
}

// The shader part of one record at a frame position.
void fillShaderPart(const IffScene* scene, const IffSurface* surface, SurfaceRecord* record, IffFramePosition p) {
  record->shaderFile = surface->shaderFile;
  record->vertexFunction = surface->vertexFunction;
  record->pixelFunction = surface->pixelFunction;
  int32_t count = surface->shaderParamCount;
  // Parameters beyond SURFACE_PARAM_MAX are dropped.
  if (count > SURFACE_PARAM_MAX) count = SURFACE_PARAM_MAX;
  record->paramCount = count;
  for (int32_t k = 0; k < count; ++k) {
    record->params[k].name = surface->shaderParams[k].name;
    record->params[k].value = iffScalarAtFrame(scene, surface->shaderParams[k].scalarChannel, p);
  }
}

// Zeros into the slots that carry nothing (bits of `empty`).
inline void zeroEmptySlots(SurfaceSlot* slots, uint64_t empty) {
  // Each pass clears the lowest set bit, and ctz gives its slot. With empty = 0b1010, slot 1 is
  // zeroed, then slot 3.
  for (; empty; empty &= empty - 1) slots[__builtin_ctzll(empty)] = SurfaceSlot{};
}

}  // namespace

void evalSurfaceSlot(const IffScene* scene, const IffSurfaceSlot* m, SurfaceSlot* r, float t) {
  // The frame position is worked out once per call from the time t.
  evalSlot(scene, m, r, iffFrameIndex(scene, t));
}

void fillSurfaceShaderPart(const IffScene* scene, const IffSurface* surface, SurfaceRecord* record, float t) {
  fillShaderPart(scene, surface, record, iffFrameIndex(scene, t));
}

void markEmptySurfaceSlots(IffSurface* surface) {
  // fillSurfaceRecords skips the slots marked here, so this must run again after any slot changes.
  surface->emptySlots = 0;
  for (int slot = 0; slot < SURFACE_SLOT_COUNT; ++slot) {
    const IffSurfaceSlot& m = surface->slots[slot];
    // A slot counts as empty only when it is a vector with no words, no channel and no texture.
    if (m.kind == SLOT_VECTOR && !m.words[0] && !m.words[1] && !m.words[2] && !m.vectorChannels[0] &&
        !m.texProjection && !m.texImage)
      surface->emptySlots |= uint64_t(1) << slot;
  }
}

void fillSurfaceRecords(const SceneHandle* handle, int32_t i, SurfaceRecord* records, float t) {
  const IffScene* scene = static_cast<const IffScene*>(handle->model);
  const IffSceneObject* so = scene->objects[i].sceneObject;
  // With no scene object or no surfaces, the records are left untouched.
  if (!so || so->surfaceCount <= 0) return;
  // At most MAX_SURFACES records are written, so the caller's array must hold that many.
  int32_t count = so->surfaceCount < MAX_SURFACES ? so->surfaceCount : MAX_SURFACES;
  // One frame position serves every surface and slot.
  const IffFramePosition p = iffFrameIndex(scene, t);
  for (int32_t s = 0; s < count; ++s) {
    const IffSurface* surface = &so->surfaces[s];
    SurfaceRecord* record = &records[s];
    record->name = surface->name;
    // A slot that carries nothing reads as zeros; its model slot is not visited.
    zeroEmptySlots(record->slots, surface->emptySlots);
    // Visits only the non-empty slots in the mask, lowest slot first.
    for (uint64_t used = ~surface->emptySlots & ALL_SLOTS; used; used &= used - 1) {
      const int slot = __builtin_ctzll(used);
      evalSlot(scene, &surface->slots[slot], &record->slots[slot], p);
    }
    record->hasShader = surface->hasShader;
    // Without a shader the record's shader fields are not written and keep whatever they held.
    if (surface->hasShader) fillShaderPart(scene, surface, record, p);
  }
}
