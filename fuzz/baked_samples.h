// baked_samples: every value the baked access entries give for a scene, at times inside,
// between, before and past its frames, as a list of bit patterns: two scenes sample alike when
// their lists are equal, NaNs included. Shared by the baked scene fuzz targets.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/scene_handle.h"

namespace baked_samples {

// Copies the float's bits rather than converting its value, so a NaN compares equal to itself and
// 0.0f and -0.0f stay apart as 0x00000000 and 0x80000000.
inline void add(std::vector<uint32_t>* out, float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  out->push_back(bits);
}

// Three entries, x then y then z.
inline void add(std::vector<uint32_t>* out, SceneVector v) {
  add(out, v.x);
  add(out, v.y);
  add(out, v.z);
}

// The cast keeps the bits: -1 becomes 0xFFFFFFFF.
inline void add(std::vector<uint32_t>* out, int32_t v) { out->push_back(static_cast<uint32_t>(v)); }

// Each byte becomes a value from 0 to 255, then 0x100 follows, which no byte can be, so "ab"
// followed by "c" differs from "a" followed by "bc". A null pointer adds only the marker, just
// like an empty string.
inline void add(std::vector<uint32_t>* out, const char* s) {
  for (; s && *s; s++) out->push_back(static_cast<unsigned char>(*s));
  out->push_back(0x100);  // end of the string
}

// The order of entries is fixed, so two lists compare entry by entry. The scene header comes
// first, then the object and light constants, then for each time the ambient, object, light and
// camera values. Counts are asked of the handle on every loop.
inline std::vector<uint32_t> sampleEverything(const SceneHandle* h) {
  std::vector<uint32_t> out;
  const SceneInfoAccess* info = h->sceneInfoTable;
  add(&out, info->frameStart(h));
  add(&out, info->frameEnd(h));
  add(&out, info->framesPerSecond(h));
  add(&out, h->backdropTable->backdropColor(h));
  const ObjectAccess* objects = h->objectTable;
  const LightAccess* lights = h->lightTable;
  for (int32_t i = 0; i < objects->objectCount(h); i++) {
    add(&out, objects->objectName(h, i));
    add(&out, objects->objectSourceFile(h, i));
    add(&out, objects->objectMeshFile(h, i));
    add(&out, objects->objectIsNull(h, i));
    add(&out, objects->objectTransparency(h, i));
    add(&out, objects->objectTranslucency(h, i));
    for (int code : {5, 6, 8, 25}) add(&out, objects->objectIsAnimated(h, i, code));
  }
  for (int32_t i = 0; i < lights->lightCount(h); i++) {
    add(&out, lights->lightName(h, i));
    add(&out, lights->lightType(h, i));
    add(&out, lights->lightShadowType(h, i));
    // The range is taken at time 0 only.
    add(&out, lights->lightRange(h, i, 0.0f));
  }
  const float times[] = {-5.0f, 0.0f, 16.7f, 33.3f, 500.0f, 1234.5f, 1e9f, NAN};
  for (float t : times) {
    add(&out, lights->ambientColor(h, t));
    for (int32_t i = 0; i < objects->objectCount(h); i++) {
      for (int code : {5, 6, 8, 25}) add(&out, objects->objectParam(h, i, code, t));
    }
    for (int32_t i = 0; i < lights->lightCount(h); i++) {
      for (int code : {5, 8, 25}) add(&out, lights->lightParam(h, i, code, t));
      float a, b;
      lights->lightConeAngles(h, i, &a, &b, t);
      add(&out, a);
      add(&out, b);
      add(&out, lights->lightColor(h, i, t));
      add(&out, lights->lightIntensity(h, i, t));
    }
    float a, b;
    // Only camera 0 is sampled, whatever number of cameras the scene holds.
    h->cameraTable->cameraFov(h, 0, &a, &b, t);
    add(&out, a);
    add(&out, b);
    for (int code : {5, 8, 25}) add(&out, h->cameraTable->cameraParam(h, 0, code, t));
  }
  return out;
}

}  // namespace baked_samples
