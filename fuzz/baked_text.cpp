// Arbitrary bytes as a baked text scene (".lws.ini") through the loader itself: refused, or
// loaded within its memory limit and sampled through every baked entry. The scene's cache is
// then written and read back, and the cache's model must sample exactly as the text's did.
// Scenes whose cache would pass 64 MB or that hold more than 20,000 records are loaded and
// released only: a few bytes can declare a model of a gigabyte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baked_samples.h"
#include "quiet_stderr.h"
#include "scene/baked_access.h"
#include "scene/baked_binary.h"
#include "scratch_path.h"

namespace {

bool smallEnoughToCompare(const BakedScene* s) {
  int64_t vectors = 2 * bakedFrameCount(s);
  for (int32_t i = 0; i < s->totallights; i++) vectors += 2 * bakedLightArrayCount(s, &s->lights[i]);
  for (int32_t i = 0; i < s->totalmeshs; i++) vectors += 3 * bakedMeshArrayCount(s, &s->meshes[i]);
  return static_cast<int64_t>(s->totallights) + s->totalmeshs <= 20000 && vectors * 12 <= (64 << 20);
}

void release(SceneHandle* h) {
  freeBakedScene(static_cast<BakedScene*>(h->model));
  freeSceneHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string text = scratchPath(".lws.ini");
  static const std::string cache = text + ".bin";
  if (!writeScratchFile(text, data, size)) return 0;

  SceneHandle* fromText;
  {
    QuietStderr quiet;
    fromText = createBakedSceneHandle(text.c_str());
  }
  if (!fromText) return 0;
  const BakedScene* scene = static_cast<const BakedScene*>(fromText->model);
  if (smallEnoughToCompare(scene)) {
    std::vector<uint32_t> samples = baked_samples::sampleEverything(fromText);
    if (writeBakedSceneBinary(scene, cache.c_str()) != 0) abort();
    SceneHandle* fromCache = createBakedSceneHandle(cache.c_str());
    if (!fromCache) abort();
    if (baked_samples::sampleEverything(fromCache) != samples) abort();
    release(fromCache);
    remove(cache.c_str());
  }
  release(fromText);
  return 0;
}
