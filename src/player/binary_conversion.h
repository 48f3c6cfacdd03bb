// binary_conversion: "-binary": reads a baked text scene and writes its binary cache next to
// it, without any window or engine device. An IFF scene is only loaded.
// Needs: scene/baked_* for the scene and cache, screen/open_file_dialog when no path is given,
// scene_directory for the scene's name and directory.
#pragma once

#include <cstdint>

// Converts the scene at `path` (nullptr asks in the open-file dialog when `flags` hold both
// the write and convert-only flags). 0 when the scene loaded and its cache, if it has one, was
// written; -1 when the dialog was cancelled, the scene did not load or the cache was not
// written (an older cache then stays as it was).
int convertSceneToBinary(const char* path, uint32_t flags);
