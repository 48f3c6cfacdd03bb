// iff_access: the 52 access entries over an IFF scene model.
#include "scene/iff_access.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/iff_channels.h"
#include "scene/iff_model.h"
#include "scene/iff_sampling.h"
#include "scene/surface_records.h"

namespace {

// Every entry reaches the model through this cast; createIffSceneHandle stores the loaded IffScene
// in the handle's model pointer.
const IffScene* sceneOf(const SceneHandle* h) { return static_cast<const IffScene*>(h->model); }

// Copies the first three floats of a stored array. Static colours and vectors are returned this
// way, without clamping.
SceneVector vec(const float* v) { return SceneVector{v[0], v[1], v[2]}; }

// Limits a sampled value to [0, 1]. For example, 1.3 becomes 1 and -0.2 becomes 0.
float clamp01(float v) {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

// Position (8), rotations (5, 25) and, when `withScale`, scale (6) from nine item channels.
SceneVector itemParam(const IffScene* scene, const IffChannelRef* channels, int32_t code, float t, bool withScale) {
  // The nine references follow the order of itemChannelNames, and each vector reads three
  // consecutive references from its start index. Both rotation codes start at H but use different
  // samplers. An unknown code, or scale when `withScale` is false, yields the zero vector.
  switch (code) {
    case PARAM_POSITION: return iffVectorAt(scene, &channels[ITEM_POSITION_X], t);
    case PARAM_ROTATION_XYZ: return iffRotationXyzAt(scene, &channels[ITEM_ROTATION_H], t);
    case PARAM_ROTATION_NODE: return iffRotationAt(scene, &channels[ITEM_ROTATION_H], t);
    case PARAM_SCALE:
      // Only objects and emitters pass true, so lights and cameras report a zero scale.
      if (withScale) return iffVectorAt(scene, &channels[ITEM_SCALE_X], t);
      break;
    default: break;
  }
  return SceneVector{0.0f, 0.0f, 0.0f};
}

// scanf-style match of `text` against `literal` then a decimal integer; false when no number.
bool scanAfterLiteral(const char* text, const char* literal, int* number) {
  // A blank in `literal` skips any run of blanks in `text`, including none. Every other character
  // must match exactly.
  for (const char* l = literal; *l; ++l) {
    if (isspace(uint8_t(*l))) {
      while (isspace(uint8_t(*text))) ++text;
    } else if (*text++ != *l) {
      return false;
    }
  }
  while (isspace(uint8_t(*text))) ++text;
  const char* digits = text;
  // An optional sign must be followed by at least one digit, so "Layer x" or an empty tail returns
  // false and leaves `number` untouched.
  if (*digits == '+' || *digits == '-') ++digits;
  if (!isdigit(uint8_t(*digits))) return false;
  // The value is clamped to the int32 range, so "99999999999" gives INT32_MAX.
  long long value = strtoll(text, nullptr, 10);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *number = int(value);
  return true;
}

// iffObjectMeshFile returns a pointer into this static buffer, so each call overwrites the
// previous result.
char meshFileBuffer[256];
char meshPatternBuffer[256 + 8];  // a 255-character base and ":Layer"
char meshSuffixBuffer[64];

// ---- scene information
int32_t iffFrameStart(const SceneHandle* h) { return sceneOf(h)->scene->frameStart; }
int32_t iffFrameEnd(const SceneHandle* h) { return sceneOf(h)->scene->frameEnd; }
// The stored frame rate is a float and is passed through truncateToInt32 for the integer table
// entry.
int32_t iffFramesPerSecond(const SceneHandle* h) { return truncateToInt32(sceneOf(h)->scene->framesPerSecond); }
int32_t iffRenderOpts(const SceneHandle* h) { return sceneOf(h)->scene->renderOpts; }

// The bound MC "CameraSelector" channel is used first, then the scene's own channel if it has
// values, otherwise index 0. The result is clamped to [0, cameraCount - 1]. For example, a sample
// of 3.7 with two cameras truncates to 3 and becomes 1. With no cameras, the index goes to -1 and
// then to 0.
int32_t iffCameraIndexAt(const SceneHandle* h, float t) {
  const IffScene* s = sceneOf(h);
  int32_t index = 0;
  if (s->scene->cameraSelector) {
    index = truncateToInt32(iffScalarAt(s, s->scene->cameraSelector, t));
  } else if (s->scene->sceneChannel.valsOffset) {
    index = truncateToInt32(iffScalarAt(s, s->scene->sceneChannel.valsOffset, t));
  }
  if (index >= s->cameraCount) index = s->cameraCount - 1;
  if (index < 0) index = 0;
  return index;
}

// ---- backdrop
SceneVector iffBackdropZenith(const SceneHandle* h) { return vec(sceneOf(h)->backdrop->zenith); }
SceneVector iffBackdropSky(const SceneHandle* h) { return vec(sceneOf(h)->backdrop->sky); }
SceneVector iffBackdropGround(const SceneHandle* h) { return vec(sceneOf(h)->backdrop->ground); }
SceneVector iffBackdropNadir(const SceneHandle* h) { return vec(sceneOf(h)->backdrop->nadir); }

// ---- objects
const IffObject* objectOf(const SceneHandle* h, int32_t i) { return &sceneOf(h)->objects[i]; }

int32_t iffObjectCount(const SceneHandle* h) { return sceneOf(h)->objectCount; }
const char* iffObjectName(const SceneHandle* h, int32_t i) { return objectOf(h, i)->name; }
const char* iffObjectSourceFile(const SceneHandle* h, int32_t i) { return objectOf(h, i)->fileName; }

// Cuts the source file at its first ".lwo", builds the pattern "<base>:Layer", and reads the layer
// number from the object name, defaulting to 1. It then writes "<base>.layer<N>.x". For example,
// file "ship.lwo" with name "ship:Layer 2" gives "ship.layer2.x". A file without ".lwo" is
// returned as copied, cut to 255 characters.
const char* iffObjectMeshFile(const SceneHandle* h, int32_t i) {
  const IffObject* o = objectOf(h, i);
  const char* file = o->fileName ? o->fileName : "";
  snprintf(meshFileBuffer, sizeof meshFileBuffer, "%s", file);
  char* lwo = strstr(meshFileBuffer, ".lwo");
  if (lwo) *lwo = 0;
  snprintf(meshPatternBuffer, sizeof meshPatternBuffer, "%s:Layer", meshFileBuffer);
  int layer = 1;
  // A null name, or a name that does not begin with the full pattern, keeps layer 1.
  if (o->name && !scanAfterLiteral(o->name, meshPatternBuffer, &layer)) layer = 1;
  // The buffer is refilled from the full file name before the suffix is appended.
  snprintf(meshFileBuffer, sizeof meshFileBuffer, "%s", file);
  lwo = strstr(meshFileBuffer, ".lwo");
  if (lwo) {
    *lwo = 0;
    snprintf(meshSuffixBuffer, sizeof meshSuffixBuffer, ".layer%d.x", layer);
    // The suffix goes after the base within the remaining space; snprintf cuts it if the base
    // nearly fills the buffer.
    size_t used = strlen(meshFileBuffer);
    snprintf(meshFileBuffer + used, sizeof meshFileBuffer - used, "%s", meshSuffixBuffer);
  }
  return meshFileBuffer;
}

// An object counts as null when either its point count or its polygon count is zero.
int32_t iffObjectIsNull(const SceneHandle* h, int32_t i) {
  return objectOf(h, i)->numPoints == 0 || objectOf(h, i)->numPolygons == 0;
}
int32_t iffObjectShadowOpts(const SceneHandle* h, int32_t i) { return objectOf(h, i)->shadowOpts; }
int32_t iffObjectFlags(const SceneHandle* h, int32_t i) { return objectOf(h, i)->flags; }

SceneVector iffObjectParam(const SceneHandle* h, int32_t i, int32_t code, float t) {
  return itemParam(sceneOf(h), objectOf(h, i)->channels, code, t, true);
}

// Slot `slot` of the object's first surface at time 0.
float firstSurfaceSlot(const SceneHandle* h, int32_t i, int slot) {
  const IffSceneObject* so = objectOf(h, i)->sceneObject;
  if (!so || so->surfaceCount == 0) return 0.0f;
  const IffSurfaceSlot* s = &so->surfaces[0].slots[slot];
  if (s->words[1]) return iffScalarAt(sceneOf(h), s->words[1], 0.0f);
  float value;
  memcpy(&value, &s->words[0], 4);
  return value;
}

// Slots 5 and 6 are the ones surfaceChannelNames binds to "Transparency" and "Translucency".
float iffObjectTransparency(const SceneHandle* h, int32_t i) { return firstSurfaceSlot(h, i, 5); }
float iffObjectTranslucency(const SceneHandle* h, int32_t i) { return firstSurfaceSlot(h, i, 6); }

int32_t iffObjectSurfaceCount(const SceneHandle* h, int32_t i) {
  const IffSceneObject* so = objectOf(h, i)->sceneObject;
  return so ? so->surfaceCount : 0;
}

// ---- lights
const IffLight* lightOf(const SceneHandle* h, int32_t i) { return &sceneOf(h)->lights[i]; }

int32_t iffLightCount(const SceneHandle* h) { return sceneOf(h)->lightCount; }

// Only the first light is used. bindLightChannels gives every light the Global ambient channels.
// If the red channel is unbound, the static value is returned unclamped; sampled values are
// clamped to [0, 1]. With no lights the result is black.
SceneVector iffAmbientColor(const SceneHandle* h, float t) {
  const IffScene* s = sceneOf(h);
  if (s->lightCount == 0) return SceneVector{0.0f, 0.0f, 0.0f};
  const IffLight* l = &s->lights[0];
  if (!l->ambientChannels[0]) return vec(l->ambient);
  SceneVector v = iffVectorAt(s, l->ambientChannels, t);
  return SceneVector{clamp01(v.x), clamp01(v.y), clamp01(v.z)};
}

const char* iffLightName(const SceneHandle* h, int32_t i) { return lightOf(h, i)->name; }
int32_t iffLightType(const SceneHandle* h, int32_t i) { return lightOf(h, i)->type; }
int32_t iffLightShadowType(const SceneHandle* h, int32_t i) { return lightOf(h, i)->shadowType; }

// Each angle comes from its channel when bound, otherwise from the stored pair. The values are
// radians and are returned in degrees.
void iffLightConeAngles(const SceneHandle* h, int32_t i, float* a, float* b, float t) {
  const IffScene* s = sceneOf(h);
  const IffLight* l = lightOf(h, i);
  float cone = l->coneAngleChannel ? iffScalarAt(s, l->coneAngleChannel, t) : l->coneAngles[0];
  float edge = l->edgeAngleChannel ? iffScalarAt(s, l->edgeAngleChannel, t) : l->coneAngles[1];
  *a = float(cone * RADIANS_TO_DEGREES);
  *b = float(edge * RADIANS_TO_DEGREES);
}

int32_t iffLightFlags(const SceneHandle* h, int32_t i) { return lightOf(h, i)->flags; }

// A static range is returned as stored, while a sampled range below zero becomes 0.
float iffLightRange(const SceneHandle* h, int32_t i, float t) {
  const IffLight* l = lightOf(h, i);
  if (!l->rangeChannel) return l->range;
  float range = iffScalarAt(sceneOf(h), l->rangeChannel, t);
  return range < 0.0f ? 0.0f : range;
}

int32_t iffLightFalloff(const SceneHandle* h, int32_t i) { return lightOf(h, i)->falloff; }

// Only the red channel decides whether the colour is animated. Sampled colours are clamped, but
// the static raw colour is not.
SceneVector iffLightColor(const SceneHandle* h, int32_t i, float t) {
  const IffLight* l = lightOf(h, i);
  if (!l->colorChannels[0]) return vec(l->rawColor);
  SceneVector v = iffVectorAt(sceneOf(h), l->colorChannels, t);
  return SceneVector{clamp01(v.x), clamp01(v.y), clamp01(v.z)};
}

// Here the clamping is reversed: a sampled intensity is returned as is, while a static 1.5 becomes
// 1.
float iffLightIntensity(const SceneHandle* h, int32_t i, float t) {
  const IffLight* l = lightOf(h, i);
  if (l->intensityChannel) return iffScalarAt(sceneOf(h), l->intensityChannel, t);
  return clamp01(l->intensity);
}

SceneVector iffLightShadowColor(const SceneHandle* h, int32_t i) { return vec(lightOf(h, i)->shadowColor); }

SceneVector iffLightParam(const SceneHandle* h, int32_t i, int32_t code, float t) {
  return itemParam(sceneOf(h), lightOf(h, i)->channels, code, t, false);
}

// ---- cameras
const IffCamera* cameraOf(const SceneHandle* h, int32_t i) { return &sceneOf(h)->cameras[i]; }

int32_t iffCameraCount(const SceneHandle* h) { return sceneOf(h)->cameraCount; }
const char* iffCameraName(const SceneHandle* h, int32_t i) { return cameraOf(h, i)->name; }

// A bound, non-zero zoom factor z gives both angles as 2·atan(1/z) in degrees; for example, z = 1
// gives 90. Zero or no channel falls back to the stored radian angles, converted to degrees.
void iffCameraFov(const SceneHandle* h, int32_t i, float* a, float* b, float t) {
  const IffCamera* c = cameraOf(h, i);
  if (c->zoomFactorChannel) {
    float z = iffScalarAt(sceneOf(h), c->zoomFactorChannel, t);
    if (z != 0.0f) {
      *a = *b = float(2.0 * std::atan(1.0 / double(z)) * RADIANS_TO_DEGREES);
      return;
    }
  }
  *a = float(c->fovAngles[0] * RADIANS_TO_DEGREES);
  *b = float(c->fovAngles[1] * RADIANS_TO_DEGREES);
}

SceneVector iffCameraParam(const SceneHandle* h, int32_t i, int32_t code, float t) {
  return itemParam(sceneOf(h), cameraOf(h, i)->channels, code, t, false);
}

// ---- emitters
const IffEmitter* emitterOf(const SceneHandle* h, int32_t i) { return &sceneOf(h)->emitters[i]; }

int32_t iffEmitterCount(const SceneHandle* h) { return sceneOf(h)->emitterCount; }
const char* iffEmitterName(const SceneHandle* h, int32_t i) { return emitterOf(h, i)->name; }
const char* iffEmitterImage(const SceneHandle* h, int32_t i) { return emitterOf(h, i)->hyperVoxelImage; }
// The time argument is ignored by these emitter entries, which return stored values.
float iffEmitterParticleSize(const SceneHandle* h, int32_t i, float) { return emitterOf(h, i)->hyperVoxelParticleSize; }
SceneVector iffEmitterGeneratorSize(const SceneHandle* h, int32_t i, float) { return vec(emitterOf(h, i)->generatorSize); }

SceneVector iffEmitterParam(const SceneHandle* h, int32_t i, int32_t code, float t) {
  return itemParam(sceneOf(h), emitterOf(h, i)->channels, code, t, true);
}

// Each velocity component is scaled by the same factor velocityP.
SceneVector iffEmitterVelocity(const SceneHandle* h, int32_t i, float) {
  const IffEmitter* e = emitterOf(h, i);
  return SceneVector{e->velocity[0] * e->velocityP, e->velocity[1] * e->velocityP, e->velocity[2] * e->velocityP};
}

SceneVector iffEmitterGravity(const SceneHandle* h, int32_t i, float) { return vec(emitterOf(h, i)->gravity); }

// For a fixed emitter, time t is treated as milliseconds: t·fps/1000 frames are added to
// frameStart in 64 bits. For example, at 30 fps, t = 500 gives frame 15 from start 0, and a
// startFrame of 20 then yields 0.
float iffEmitterBirthRate(const SceneHandle* h, int32_t i, float t) {
  const IffScene* s = sceneOf(h);
  const IffEmitter* e = emitterOf(h, i);
  if (e->fixed) {
    int64_t frame = int64_t(s->scene->frameStart) + truncateToInt32(s->scene->framesPerSecond * t / 1000.0f);
    if (frame < e->startFrame) return 0.0f;
  }
  return e->birthRate;
}

// Converts a lifetime in frames to milliseconds: 60 frames at 30 fps gives 2000.
float iffEmitterLifeTimeMs(const SceneHandle* h, int32_t i, float) {
  return float(emitterOf(h, i)->lifeTime[0] * 1000.0f / float(iffFramesPerSecond(h)));
}

float iffEmitterExplosion(const SceneHandle* h, int32_t i, float) { return emitterOf(h, i)->explosion; }
int32_t iffEmitterParticleLimit(const SceneHandle* h, int32_t i) { return emitterOf(h, i)->particleLimit; }

// The initializers are positional, so each list must follow the member order of its access struct.
const SceneInfoAccess iffInfo = {iffFrameStart, iffFrameEnd, iffFramesPerSecond, iffRenderOpts, iffCameraIndexAt};
const BackdropAccess iffBackdrop = {iffBackdropZenith, iffBackdropZenith, iffBackdropSky, iffBackdropGround,
                                    iffBackdropNadir};
const ObjectAccess iffObject = {iffObjectCount,        iffObjectName,         iffObjectSourceFile,
                                iffObjectMeshFile,     iffObjectIsNull,       iffObjectShadowOpts,
                                iffObjectFlags,        iffObjectParam,        stubOne,
                                iffObjectTransparency, iffObjectTranslucency, iffObjectSurfaceCount,
                                fillSurfaceRecords};
const LightAccess iffLight = {iffLightCount,  iffAmbientColor, iffLightName,      iffLightType,
                              iffLightShadowType, iffLightConeAngles, iffLightFlags, iffLightRange,
                              iffLightFalloff, iffLightColor, iffLightIntensity, iffLightShadowColor,
                              iffLightParam};
const CameraAccess iffCamera = {iffCameraCount, iffCameraName, iffCameraFov, iffCameraParam};
const EmitterAccess iffEmitter = {iffEmitterCount,       iffEmitterName,      iffEmitterImage,
                                  iffEmitterParticleSize, iffEmitterGeneratorSize, iffEmitterParam,
                                  iffEmitterVelocity,    iffEmitterGravity,   iffEmitterBirthRate,
                                  iffEmitterLifeTimeMs,  iffEmitterExplosion, iffEmitterParticleLimit};

}  // namespace

// This one set of tables is shared by every IFF handle; per-scene data lives only in the handle's
// model.
const SceneAccessTable iffSceneAccessTable = {&iffInfo, &iffBackdrop, &iffObject, &iffLight, &iffCamera, &iffEmitter};

// Channels must be bound before the handle is returned, because binding also completes the run
// index that sampling uses. If the handle cannot be allocated, the model is freed so nothing stays
// allocated.
SceneHandle* createIffSceneHandle(const char* path) {
  IffScene* model = loadIffScene(path);
  if (!model) return nullptr;
  bindIffChannels(model);
  SceneHandle* handle = allocateSceneHandle(&iffSceneAccessTable);
  if (!handle) {
    freeIffScene(model);
    return nullptr;
  }
  handle->model = model;
  return handle;
}
