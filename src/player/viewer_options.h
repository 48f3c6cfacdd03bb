// viewer_options: command-line options handed from the entry to the scene viewer.
#pragma once

#include <cstdint>

enum ViewerFlag : uint32_t {
  VIEWER_WRITE_BINARY = 1,  // write the binary cache after loading a baked text scene
  VIEWER_CONVERT_ONLY = 2,  // "-binary": convert, do not view
  VIEWER_PAUSED = 4,        // "-paused"
  VIEWER_FRAMESTART = 8,    // "-framestart N" was given
  VIEWER_RIDE = 16,         // "-ride": free camera
};

struct ViewerOptions {
  uint32_t flags;
  int32_t framestart;
};
