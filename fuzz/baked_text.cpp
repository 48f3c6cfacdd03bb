// Arbitrary bytes as a baked text scene (".lws.ini") through the loader itself: refused, or
// loaded within its memory limit and sampled through every baked entry. The scene's cache is
// then written and read back, and the cache's model must sample exactly as the text's did.
// A few bytes can declare a model of a gigabyte, which takes seconds to make and release under
// the sanitizers: inputs that might make the loader hold more than 256 MB or 200,000 records
// are skipped unless their records and camera alone pass its limit (those it must refuse,
// and quickly); scenes whose cache would pass 64 MB are loaded and released only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baked_samples.h"
#include "platform/ini_file.h"
#include "quiet_stderr.h"
#include "scene/baked_access.h"
#include "scene/baked_binary.h"
#include "scratch_path.h"

namespace {

bool mightBeSlow(const uint8_t* data, size_t size) {
  IniFile* ini = iniParse("input", reinterpret_cast<const char*>(data), size, INI_DEFAULT_MAX_BYTES);
  if (!ini) return false;
  int64_t start = iniGetInt(ini, "scene:framestart", 0), end = iniGetInt(ini, "scene:frameend", 0);
  int64_t step = iniGetInt(ini, "scene:framestep", 1);
  int64_t lights = iniGetInt(ini, "scene:totallights", 0), meshes = iniGetInt(ini, "scene:totalmeshs", 0);
  iniFree(ini);
  if (step < 1 || end < start || lights < 0 || meshes < 0) return false;
  int64_t frames = (end - start) / step + 1;
  int64_t records = lights * static_cast<int64_t>(sizeof(BakedLight)) + meshes * static_cast<int64_t>(sizeof(BakedMesh));
  if (records + 24 * frames > BAKED_SCENE_MAX_BYTES) return false;
  return lights + meshes > 200000 || records + 12 * frames * (2 + 2 * lights + 3 * meshes) > (256 << 20);
}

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
  writeScratchFile(text, data, size);

  SceneHandle* fromText;
  {
    QuietStderr quiet;
    if (mightBeSlow(data, size)) return 0;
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
