// scene_directory: the viewed scene's name and directory parts, its directory made current.
#include "player/scene_directory.h"

#include <cstdio>
#include <cstring>

#include "common/paths.h"
#include "platform/current_directory.h"

char sceneName[SCENE_NAME_SIZE];
char sceneDirectory[SCENE_NAME_SIZE];

// A part cut to its buffer would name another file, so a part that does not fit is refused.
int enterSceneDirectory(const char* path) {
  const char* name = fileNamePart(path);
  if (strlen(name) >= SCENE_NAME_SIZE) return -1;
  snprintf(sceneName, sizeof sceneName, "%s", name);
  if (dirPartLength(path) >= SCENE_NAME_SIZE) return -1;
  snprintf(sceneDirectory, sizeof sceneDirectory, "%s", dirPart(path));
  if (sceneDirectory[0] && setCurrentDirectory(sceneDirectory) != 0) return -1;
  return 0;
}
