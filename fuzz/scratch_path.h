// scratch_path: files in $TMPDIR (else /tmp) that no other fuzzing process uses.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scratch_root.h"

// The name of the file, its end chosen by `suffix`.
inline std::string scratchPath(const char* suffix) {
  return scratchRoot() + "/volq_fuzz_" + std::to_string(getpid()) + suffix;
}

// Writes the fuzz input to `path`; false when the file cannot be made.
inline bool writeScratchFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(data, 1, size, f);
  return fclose(f) == 0;
}
