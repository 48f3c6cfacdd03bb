// scratch_path: a file name in $TMPDIR (else /tmp) that no other fuzzing process uses.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string scratchPath(const char* suffix) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/volq_fuzz_" + std::to_string(getpid()) + suffix;
}
