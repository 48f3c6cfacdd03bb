// volq-scene-dump SCENE [T ...]: opens a scene (".volq", ".lws.ini" or ".lws.ini.bin") through
// its scene handle only and prints one JSON object with its static entries and, for every time
// T in milliseconds (default 0), every sampled entry. For checking scenes against expectations
// made elsewhere; not part of the program.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/baked_access.h"
#include "scene/baked_scene.h"
#include "scene/iff_access.h"
#include "scene/iff_model.h"
#include "scene/surface_records.h"

namespace {

// Builds one JSON document in the shared string `out` through small writer helpers and prints it
// with a single fputs at the end, so nothing reaches stdout until every query has run. main checks
// the times, picks a loader from the path, stamps the handle's format, writes the static part once
// and then one sample object per time. The helpers depend on key() for commas: the first field of
// every object passes first=true, and each later field writes a comma before its key. Samples
// query the same tables as the static part at time t; surfaces are copied through the shared
// surfaceFrameBuffer.
std::string out;

void text(const char* s) { out += s; }

// JSON has no NaN or infinity, so non-finite values become null; %.9g keeps enough significant
// digits to round-trip a float, so 0.1f prints as 0.100000001.
void number(double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buffer[40];
  snprintf(buffer, sizeof buffer, "%.9g", v);
  out += buffer;
}

void integer(long long v) { out += std::to_string(v); }

void string(const char* s) {
  if (!s) {
    out += "null";
    return;
  }
  out += '"';
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += char(*p);
    } else if (*p < 0x20) {
      char buffer[8];
      snprintf(buffer, sizeof buffer, "\\u%04x", *p);
      out += buffer;
    } else {
      out += char(*p);
    }
  }
  out += '"';
}

void vector(SceneVector v) {
  text("[");
  number(v.x);
  text(",");
  number(v.y);
  text(",");
  number(v.z);
  text("]");
}

// Used for the two angles filled by lightConeAngles and cameraFov.
void pair(float a, float b) {
  text("[");
  number(a);
  text(",");
  number(b);
  text("]");
}

// "key": then the value written by the caller; a comma before every key but the first.
void key(const char* name, bool first = false) {
  if (!first) text(",");
  string(name);
  text(":");
}

void intField(const char* name, long long v, bool first = false) {
  key(name, first);
  integer(v);
}
void numField(const char* name, double v, bool first = false) {
  key(name, first);
  number(v);
}
void strField(const char* name, const char* v, bool first = false) {
  key(name, first);
  string(v);
}
void vecField(const char* name, SceneVector v, bool first = false) {
  key(name, first);
  vector(v);
}

// The caller opens the object, so the first field passes first=true. Kind 2 holds an integer in
// value.i[0] and is padded with ",0,0", so every value array has three entries; other kinds print
// the three floats of value.f.
void slot(const SurfaceSlot& s) {
  intField("kind", s.kind, true);
  key("value");
  text("[");
  if (s.kind == 2) {
    integer(s.value.i[0]);
    text(",0,0");
  } else {
    number(s.value.f[0]);
    text(",");
    number(s.value.f[1]);
    text(",");
    number(s.value.f[2]);
  }
  text("]");
  intField("texProjection", s.texProjection);
  strField("texImage", s.texImage);
}

void surfaces(const SceneHandle* h, int32_t i, float t) {
  int32_t count = h->objectTable->objectSurfaceCount(h, i);
  // An object with more surfaces lists only the first MAX_SURFACES here, while surfaceCount in the
  // static part keeps the unclamped count.
  if (count > MAX_SURFACES) count = MAX_SURFACES;
  // Fields a fill does not write would otherwise show the previous object's values.
  memset(surfaceFrameBuffer, 0, sizeof surfaceFrameBuffer);
  h->objectTable->objectSurfaces(h, i, surfaceFrameBuffer, t);
  text("[");
  for (int32_t s = 0; s < count; ++s) {
    const SurfaceRecord& r = surfaceFrameBuffer[s];
    text(s ? ",{" : "{");
    strField("name", r.name, true);
    intField("hasShader", r.hasShader);
    strField("shaderFile", r.shaderFile);
    strField("vertexFunction", r.vertexFunction);
    strField("pixelFunction", r.pixelFunction);
    key("slots");
    text("[");
    for (int k = 0; k < SURFACE_SLOT_COUNT; ++k) {
      text(k ? ",{" : "{");
      slot(r.slots[k]);
      text("}");
    }
    text("]");
    key("params");
    text("[");
    // The loop stops at paramCount or SURFACE_PARAM_MAX, whichever is smaller, so a paramCount
    // above the limit is not followed.
    for (int32_t k = 0; k < r.paramCount && k < SURFACE_PARAM_MAX; ++k) {
      text(k ? ",{" : "{");
      strField("name", r.params[k].name, true);
      numField("value", r.params[k].value);
      text("}");
    }
    text("]}");
  }
  text("]");
}

// No field passes first=true because main has already written "format" into the same top-level
// object, so frameStart needs a leading comma.
void staticPart(const SceneHandle* h) {
  intField("frameStart", h->sceneInfoTable->frameStart(h));
  intField("frameEnd", h->sceneInfoTable->frameEnd(h));
  intField("framesPerSecond", h->sceneInfoTable->framesPerSecond(h));
  intField("renderOpts", h->sceneInfoTable->renderOpts(h));
  const ObjectAccess* o = h->objectTable;
  key("objects");
  text("[");
  for (int32_t i = 0; i < o->objectCount(h); ++i) {
    text(i ? ",{" : "{");
    strField("name", o->objectName(h, i), true);
    strField("sourceFile", o->objectSourceFile(h, i));
    strField("meshFile", o->objectMeshFile(h, i));
    intField("isNull", o->objectIsNull(h, i));
    intField("shadowOpts", o->objectShadowOpts(h, i));
    intField("flags", o->objectFlags(h, i));
    numField("transparency", o->objectTransparency(h, i));
    numField("translucency", o->objectTranslucency(h, i));
    intField("surfaceCount", o->objectSurfaceCount(h, i));
    text("}");
  }
  text("]");
  const LightAccess* l = h->lightTable;
  key("lights");
  text("[");
  for (int32_t i = 0; i < l->lightCount(h); ++i) {
    text(i ? ",{" : "{");
    strField("name", l->lightName(h, i), true);
    intField("type", l->lightType(h, i));
    intField("shadowType", l->lightShadowType(h, i));
    intField("flags", l->lightFlags(h, i));
    intField("falloff", l->lightFalloff(h, i));
    vecField("shadowColor", l->lightShadowColor(h, i));
    text("}");
  }
  text("]");
  key("cameras");
  text("[");
  for (int32_t i = 0; i < h->cameraTable->cameraCount(h); ++i) {
    text(i ? ",{" : "{");
    strField("name", h->cameraTable->cameraName(h, i), true);
    text("}");
  }
  text("]");
  const EmitterAccess* e = h->emitterTable;
  key("emitters");
  text("[");
  for (int32_t i = 0; i < e->emitterCount(h); ++i) {
    text(i ? ",{" : "{");
    strField("name", e->emitterName(h, i), true);
    strField("image", e->emitterImage(h, i));
    intField("particleLimit", e->emitterParticleLimit(h, i));
    text("}");
  }
  text("]");
}

// Takes the table's own param function, so objects, lights and cameras share the position,
// rotation and rotationXyz output; first=true because these fields open each entry's object.
void item(SceneVector (*param)(const SceneHandle*, int32_t, int32_t, float), const SceneHandle* h, int32_t i,
          float t, bool first) {
  key("position", first);
  vector(param(h, i, PARAM_POSITION, t));
  vecField("rotation", param(h, i, PARAM_ROTATION_NODE, t));
  vecField("rotationXyz", param(h, i, PARAM_ROTATION_XYZ, t));
}

// The backdrop colours are queried without t, so every sample repeats the same values.
void sample(const SceneHandle* h, float t) {
  numField("t", t, true);
  intField("cameraIndex", h->sceneInfoTable->cameraIndexAt(h, t));
  vecField("backdropColor", h->backdropTable->backdropColor(h));
  vecField("zenithColor", h->backdropTable->zenithColor(h));
  vecField("skyColor", h->backdropTable->skyColor(h));
  vecField("groundColor", h->backdropTable->groundColor(h));
  vecField("nadirColor", h->backdropTable->nadirColor(h));
  vecField("ambientColor", h->lightTable->ambientColor(h, t));
  const ObjectAccess* o = h->objectTable;
  key("objects");
  text("[");
  for (int32_t i = 0; i < o->objectCount(h); ++i) {
    text(i ? ",{" : "{");
    item(o->objectParam, h, i, t, true);
    vecField("scale", o->objectParam(h, i, PARAM_SCALE, t));
    key("surfaces");
    surfaces(h, i, t);
    text("}");
  }
  text("]");
  const LightAccess* l = h->lightTable;
  key("lights");
  text("[");
  for (int32_t i = 0; i < l->lightCount(h); ++i) {
    text(i ? ",{" : "{");
    item(l->lightParam, h, i, t, true);
    // Both angles start at 0, so the printed pair is defined even where the call writes nothing
    // into them.
    float a = 0, b = 0;
    l->lightConeAngles(h, i, &a, &b, t);
    key("coneAngles");
    pair(a, b);
    numField("range", l->lightRange(h, i, t));
    vecField("color", l->lightColor(h, i, t));
    numField("intensity", l->lightIntensity(h, i, t));
    text("}");
  }
  text("]");
  key("cameras");
  text("[");
  for (int32_t i = 0; i < h->cameraTable->cameraCount(h); ++i) {
    text(i ? ",{" : "{");
    item(h->cameraTable->cameraParam, h, i, t, true);
    float a = 0, b = 0;
    h->cameraTable->cameraFov(h, i, &a, &b, t);
    key("fov");
    pair(a, b);
    text("}");
  }
  text("]");
  const EmitterAccess* e = h->emitterTable;
  key("emitters");
  text("[");
  for (int32_t i = 0; i < e->emitterCount(h); ++i) {
    text(i ? ",{" : "{");
    // Emitters use emitterParam directly rather than item(), so they have position, rotation and
    // scale but no rotationXyz.
    vecField("position", e->emitterParam(h, i, PARAM_POSITION, t), true);
    vecField("rotation", e->emitterParam(h, i, PARAM_ROTATION_NODE, t));
    vecField("scale", e->emitterParam(h, i, PARAM_SCALE, t));
    numField("particleSize", e->emitterParticleSize(h, i, t));
    vecField("generatorSize", e->emitterGeneratorSize(h, i, t));
    vecField("velocity", e->emitterVelocity(h, i, t));
    vecField("gravity", e->emitterGravity(h, i, t));
    numField("birthRate", e->emitterBirthRate(h, i, t));
    numField("lifeTime", e->emitterLifeTime(h, i, t));
    numField("explosion", e->emitterExplosion(h, i, t));
    text("}");
  }
  text("]");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: volq-scene-dump SCENE [T ...]\n");
    return 1;
  }
  std::vector<float> times;
  // Every argument after the scene must be a whole float; the end check rejects an empty argument
  // and trailing text such as "5ms".
  for (int a = 2; a < argc; ++a) {
    char* end = nullptr;
    times.push_back(strtof(argv[a], &end));
    if (end == argv[a] || *end) {
      fprintf(stderr, "volq-scene-dump: not a time in milliseconds: %s\n", argv[a]);
      return 1;
    }
  }
  // With no times given, one sample at 0 ms is written.
  if (times.empty()) times.push_back(0.0f);
  const char* path = argv[1];
  SceneHandle* h = nullptr;
  // strstr matches anywhere in the path, and ".lws.ini" is tested first, so ".lws.ini.bin" and any
  // path containing both suffixes go to the baked loader.
  if (strstr(path, ".lws.ini")) {
    h = createBakedSceneHandle(path);
    if (h) h->format = SCENE_FORMAT_BAKED;
  } else if (strstr(path, ".volq")) {
    h = createIffSceneHandle(path);
    if (h) h->format = SCENE_FORMAT_IFF;
  } else {
    fprintf(stderr, "volq-scene-dump: not a scene file (.volq, .lws.ini, .lws.ini.bin): %s\n", path);
    return 1;
  }
  if (!h) {
    fprintf(stderr, "\nvolq-scene-dump: cannot load %s\n", path);
    return 1;
  }
  text("{");
  intField("format", h->format, true);
  staticPart(h);
  key("samples");
  text("[");
  for (size_t k = 0; k < times.size(); ++k) {
    text(k ? ",{" : "{");
    sample(h, times[k]);
    text("}");
  }
  text("]}\n");
  fputs(out.c_str(), stdout);
  // The model is freed according to the format stamped when the handle was created, so the cast
  // matches the loader that made it; the handle itself is freed last.
  if (h->format == SCENE_FORMAT_IFF) {
    freeIffScene(static_cast<IffScene*>(h->model));
  } else {
    freeBakedScene(static_cast<BakedScene*>(h->model));
  }
  freeSceneHandle(h);
  return 0;
}
