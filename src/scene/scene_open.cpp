// scene_open: choosing a scene's reader by its file name, and freeing what it made.
#include "scene/scene_open.h"

#include <cstring>

#include "scene/baked_access.h"
#include "scene/baked_model.h"
#include "scene/iff_access.h"
#include "scene/iff_model.h"
#include "scene/scene_handle.h"

SceneHandle* openSceneHandle(const char* path) {
  SceneHandle* handle = nullptr;
  // strstr matches anywhere in the path, so ".lws.ini.bin" also opens as baked. The baked test
  // runs first, so it wins when a path contains both extensions.
  if (strstr(path, ".lws.ini")) {
    handle = createBakedSceneHandle(path);
    if (handle) handle->format = SCENE_FORMAT_BAKED;
  } else if (strstr(path, ".volq")) {
    handle = createIffSceneHandle(path);
    if (handle) handle->format = SCENE_FORMAT_IFF;
  }
  return handle;
}

void closeSceneHandle(SceneHandle* handle) {
  // Every format other than IFF is freed as baked. The handle must not be null.
  if (handle->format == SCENE_FORMAT_IFF) {
    freeIffScene(static_cast<IffScene*>(handle->model));
  } else {
    freeBakedScene(static_cast<BakedScene*>(handle->model));
  }
  freeSceneHandle(handle);
}
