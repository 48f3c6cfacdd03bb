// scene_viewer: placeholder until scenes load.
#include "player/scene_viewer.h"

#include "app/unavailable.h"

int viewScene(const char* path, const ViewerOptions* options) {
  return reportUnavailable((options->flags & VIEWER_CONVERT_ONLY) ? "The scene conversion" : "The scene viewer");
}
