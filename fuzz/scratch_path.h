// scratch_path: the file a fuzz target writes its input into, in its own scratch directory
// (removed at exit, see support/scratch_files.h).
#pragma once

#include <string>

#include "scratch_files.h"

// The name of the file, its end chosen by `suffix`.
inline std::string scratchPath(const char* suffix) {
  static const std::string directory = makeScratchDirectory("input");
  return directory + "/input" + suffix;
}
