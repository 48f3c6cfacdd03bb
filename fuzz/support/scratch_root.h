// scratch_root: where fuzz targets write their inputs: $TMPDIR, else /tmp (a tmpfs $TMPDIR keeps
// a long campaign from waiting on the disk).
#pragma once

#include <cstdlib>
#include <string>

inline std::string scratchRoot() {
  const char* dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}
