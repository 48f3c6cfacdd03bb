// Arbitrary bytes as a baked scene cache: the reader must refuse or load them without reading
// past the file or allocating what it does not hold; a loaded scene is sampled through every
// baked entry and written back, and what is written must read again.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/baked_access.h"
#include "scene/baked_binary.h"

namespace {

std::string scratchPath(const char* suffix) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/volq_fuzz_" + std::to_string(getpid()) + suffix;
}

void sampleEverything(const SceneHandle* h) {
  const float times[] = {-5.0f, 0.0f, 33.3f, 1234.5f, 1e9f, NAN};
  volatile float sink = 0;
  for (float t : times) {
    sink = sink + h->sceneInfoTable->frameStart(h) + h->sceneInfoTable->frameEnd(h) +
           h->sceneInfoTable->framesPerSecond(h) + h->backdropTable->backdropColor(h).x +
           h->lightTable->ambientColor(h, t).y;
    for (int i = 0; i < h->objectTable->objectCount(h); i++) {
      for (int code : {5, 6, 8, 25}) sink = sink + h->objectTable->objectParam(h, i, code, t).z;
      sink = sink + h->objectTable->objectIsNull(h, i) + static_cast<float>(h->objectTable->objectMeshFile(h, i)[0]);
    }
    for (int i = 0; i < h->lightTable->lightCount(h); i++) {
      for (int code : {5, 8, 25}) sink = sink + h->lightTable->lightParam(h, i, code, t).x;
      float a, b;
      h->lightTable->lightConeAngles(h, i, &a, &b, t);
      sink = sink + a + b + h->lightTable->lightType(h, i) + h->lightTable->lightColor(h, i, t).x;
    }
    for (int code : {5, 8, 25}) sink = sink + h->cameraTable->cameraParam(h, 0, code, t).y;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = scratchPath(".lws.ini.bin");
  static const std::string output = scratchPath("_out.lws.ini.bin");
  FILE* f = fopen(input.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  SceneHandle* h = createBakedSceneHandle(input.c_str());
  if (!h) return 0;
  sampleEverything(h);
  BakedScene* scene = static_cast<BakedScene*>(h->model);
  if (writeBakedSceneBinary(scene, output.c_str()) != 0) abort();
  BakedScene* again = readBakedSceneBinary(output.c_str());
  if (!again) abort();
  freeBakedScene(again);
  freeBakedScene(scene);
  freeSceneHandle(h);
  return 0;
}
