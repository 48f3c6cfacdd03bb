// scene_viewer: the "-binary" conversion; the interactive view is not built yet.
#include "player/scene_viewer.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/paths.h"
#include "app/unavailable.h"
#include "player/binary_conversion.h"

char sceneName[SCENE_NAME_SIZE];
char sceneDirectory[SCENE_NAME_SIZE];

// A part cut to its buffer would name another file, so a part that does not fit is refused.
int enterSceneDirectory(const char* path) {
  const char* name = fileNamePart(path);
  if (strlen(name) >= SCENE_NAME_SIZE) return -1;
  snprintf(sceneName, sizeof sceneName, "%s", name);
  const char* directory = dirPart(path);
  if (strlen(directory) >= SCENE_NAME_SIZE) return -1;
  snprintf(sceneDirectory, sizeof sceneDirectory, "%s", directory);
  if (sceneDirectory[0] && chdir(sceneDirectory) != 0) return -1;
  return 0;
}

int viewScene(const char* path, const ViewerOptions* options) {
  if (options->flags & VIEWER_CONVERT_ONLY) return convertSceneToBinary(path, options->flags);
  return reportUnavailable("The scene viewer");
}
