// data_file: scene-named files that the engine may open.
#include "runtime/data_file.h"

#include <sys/stat.h>

#include "platform/file_lookup.h"

int resolveDataFile(const char* name, char* out, size_t outSize) {
  if (!resolveDataPath(name, out, outSize)) return 0;
  struct stat st;
  return stat(out, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
