// Arbitrary bytes as a baked scene cache: the reader must refuse or load them without reading
// past the file or allocating what it does not hold; a loaded scene is sampled through every
// baked entry and written back, and what is written must read again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "baked_samples.h"
#include "scene/baked_access.h"
#include "scene/baked_binary.h"
#include "scratch_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = scratchPath(".lws.ini.bin");
  static const std::string output = scratchPath("_out.lws.ini.bin");
  writeScratchFile(input, data, size);

  SceneHandle* h = createBakedSceneHandle(input.c_str());
  if (!h) return 0;
  baked_samples::sampleEverything(h);
  BakedScene* scene = static_cast<BakedScene*>(h->model);
  if (writeBakedSceneBinary(scene, output.c_str()) != 0) abort();
  BakedScene* again = readBakedSceneBinary(output.c_str());
  if (!again) abort();
  freeBakedScene(again);
  freeBakedScene(scene);
  freeSceneHandle(h);
  return 0;
}
