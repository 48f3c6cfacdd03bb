// data_file: scene-named files that the engine may open.
#include "runtime/data_file.h"

#include "platform/file_lookup.h"

int resolveDataFile(const char* name, char* out, size_t outSize) {
  if (!resolveDataPath(name, out, outSize)) return 0;
  return isRegularFile(out);
}
