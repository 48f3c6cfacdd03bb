// scene_viewer: the interactive scene view and the "-binary" conversion.
#pragma once

#include "app/viewer_options.h"

// Views (or with VIEWER_CONVERT_ONLY converts) the scene at `path`; nullptr asks for one.
int viewScene(const char* path, const ViewerOptions* options);
