// Feeds arbitrary bytes to the IFF scene loader as a ".volq" file and samples every access
// entry of the resulting handle at several times. A name, file-name or property size mismatch
// ends the program with exit code 1 by design; here a fatal-error handler that returns turns
// it into a failed load, so that it is not taken for a finding.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scene/iff_access.h"
#include "scene/iff_model.h"
#include "scene/iff_reader.h"
#include "scene/surface_records.h"
#include "scratch_root.h"

namespace {

void returnFromFatalError(const char*) {}

// Built once per process; the process id keeps fuzzing processes that share the scratch root from
// writing over each other's file.
const std::string& scenePath() {
  static std::string path;
  if (path.empty()) {
    path = scratchRoot() + "/fuzz_iff_scene." + std::to_string(getpid()) + ".volq";
  }
  return path;
}

// Volatile, so each store is kept and the calls whose results feed it cannot be dropped as unused.
volatile float sink;

// The sum is enough to touch all three components.
void use(SceneVector v) { sink = v.x + v.y + v.z; }
void use(float f) { sink = f; }
// Reads only the first character, which is enough for the sanitizers to check that a non-null
// pointer is readable; null is skipped.
void use(const char* s) {
  if (s) sink = float(s[0]);
}

// Unlike the baked samples, the values are thrown away: what counts is that every entry runs.
// Scene constants are read once. Entries taking a time are read at each of the six times, and the
// object, light, camera and emitter constants are read again at each time.
void sampleEverything(const SceneHandle* h) {
  // Before the frames, at and inside them, far past them, and NaN.
  const float times[] = {-100.0f, 0.0f, 33.3f, 1000.0f, 1e9f, NAN};
  // The four named parameter codes and the plain value 7.
  const int32_t codes[] = {PARAM_POSITION, PARAM_ROTATION_NODE, PARAM_ROTATION_XYZ, PARAM_SCALE, 7};
  use(float(h->sceneInfoTable->frameStart(h)) + float(h->sceneInfoTable->frameEnd(h)));
  use(float(h->sceneInfoTable->framesPerSecond(h)) + float(h->sceneInfoTable->renderOpts(h)));
  use(h->backdropTable->backdropColor(h));
  use(h->backdropTable->zenithColor(h));
  use(h->backdropTable->skyColor(h));
  use(h->backdropTable->groundColor(h));
  use(h->backdropTable->nadirColor(h));
  for (float t : times) {
    use(float(h->sceneInfoTable->cameraIndexAt(h, t)));
    use(h->lightTable->ambientColor(h, t));
    for (int32_t i = 0; i < h->objectTable->objectCount(h); ++i) {
      const ObjectAccess* o = h->objectTable;
      use(o->objectName(h, i));
      use(o->objectSourceFile(h, i));
      use(o->objectMeshFile(h, i));
      use(float(o->objectIsNull(h, i)) + float(o->objectShadowOpts(h, i)) + float(o->objectFlags(h, i)));
      for (int32_t code : codes) use(o->objectParam(h, i, code, t));
      use(float(o->objectIsAnimated(h, i, PARAM_POSITION)));
      use(o->objectTransparency(h, i));
      use(o->objectTranslucency(h, i));
      int32_t surfaces = o->objectSurfaceCount(h, i);
      // The surfaces are written into the shared surfaceFrameBuffer. The loop stops at
      // MAX_SURFACES as well as at the reported count, so a larger count does not read past the
      // buffer.
      o->objectSurfaces(h, i, surfaceFrameBuffer, t);
      for (int32_t s = 0; s < surfaces && s < MAX_SURFACES; ++s) {
        const SurfaceRecord* r = &surfaceFrameBuffer[s];
        use(r->name);
        for (const SurfaceSlot& slot : r->slots) use(slot.texImage);
        // Shader fields are read only when the record has a shader, and params only up to
        // paramCount.
        if (r->hasShader) {
          use(r->shaderFile);
          use(r->vertexFunction);
          use(r->pixelFunction);
          for (int32_t k = 0; k < r->paramCount; ++k) use(r->params[k].name);
        }
      }
    }
    for (int32_t i = 0; i < h->lightTable->lightCount(h); ++i) {
      const LightAccess* l = h->lightTable;
      float a, b;
      use(l->lightName(h, i));
      use(float(l->lightType(h, i)) + float(l->lightShadowType(h, i)) + float(l->lightFlags(h, i)) +
          float(l->lightFalloff(h, i)));
      l->lightConeAngles(h, i, &a, &b, t);
      use(a + b);
      use(l->lightRange(h, i, t));
      use(l->lightColor(h, i, t));
      use(l->lightIntensity(h, i, t));
      use(l->lightShadowColor(h, i));
      for (int32_t code : codes) use(l->lightParam(h, i, code, t));
    }
    for (int32_t i = 0; i < h->cameraTable->cameraCount(h); ++i) {
      float a, b;
      use(h->cameraTable->cameraName(h, i));
      h->cameraTable->cameraFov(h, i, &a, &b, t);
      use(a + b);
      for (int32_t code : codes) use(h->cameraTable->cameraParam(h, i, code, t));
    }
    for (int32_t i = 0; i < h->emitterTable->emitterCount(h); ++i) {
      const EmitterAccess* e = h->emitterTable;
      use(e->emitterName(h, i));
      use(e->emitterImage(h, i));
      use(e->emitterParticleSize(h, i, t));
      use(e->emitterGeneratorSize(h, i, t));
      for (int32_t code : codes) use(e->emitterParam(h, i, code, t));
      use(e->emitterVelocity(h, i, t));
      use(e->emitterGravity(h, i, t));
      use(e->emitterBirthRate(h, i, t));
      use(e->emitterLifeTime(h, i, t));
      use(e->emitterExplosion(h, i, t));
      use(float(e->emitterParticleLimit(h, i)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scenePath();
  setIffFatalHandler(returnFromFatalError);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  // The scene's own "Unknown Chunk" lines would drown the fuzzer's output.
  static FILE* quiet = freopen("/dev/null", "w", stdout);
  (void)quiet;
  // On a null handle nothing is sampled or freed.
  SceneHandle* h = createIffSceneHandle(path.c_str());
  remove(path.c_str());  // the loader keeps the whole file in memory
  if (h) {
    sampleEverything(h);
    // The model pointer is read from the handle, so the model is freed first.
    freeIffScene(static_cast<IffScene*>(h->model));
    freeSceneHandle(h);
  }
  return 0;
}
