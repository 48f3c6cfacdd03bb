// data_file: the file a scene names, found as the data's Windows tools named it, and only when
// it is a plain file: a directory or device handed to the engine's loaders would be read as
// if it were one (a directory reports a size of 2^63 bytes).
// Needs: platform/file_lookup.
#pragma once

#include <cstddef>

// Writes the path to open for `name` into `out`; 1 when that is a regular file, else 0.
int resolveDataFile(const char* name, char* out, size_t outSize);
