// binary_conversion: load a scene, write the cache of a baked one, release it.
#include "platform/file_lookup.h"
#include "player/binary_conversion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "screen/open_file_dialog.h"
#include "player/viewer_options.h"
#include "player/scene_directory.h"
#include "scene/baked_binary.h"
#include "scene/scene_handle.h"
#include "scene/scene_open.h"

static const char CONVERT_FILTER[] = "Volq Scene (lws.ini)\0*.lws.ini\0All\0*.*\0";

int convertSceneToBinary(const char* path, uint32_t flags) {
  if (!path && (flags & VIEWER_WRITE_BINARY) && (flags & VIEWER_CONVERT_ONLY)) {
    path = openFileDialog(CONVERT_FILTER, "Open Volq scene for binary convert");
    if (!path) return -1;
  }
  // The conversion builds no engine nodes: the scene is read into its model, the cache of a
  // baked scene written, and the model released again. IFF scenes have no cache.
  int entered = path && enterSceneDirectory(path) == 0;
  SceneHandle* handle = entered ? openSceneHandle(sceneName) : nullptr;
  if (!handle) {
    messageBoxWithReason(fileOpenError(entered ? sceneName : path), "Failed to load scene");
    return -1;
  }
  int result = 0;
  if ((flags & VIEWER_WRITE_BINARY) && handle->format == SCENE_FORMAT_BAKED && !strstr(sceneName, "ini.bin")) {
    char cacheName[SCENE_NAME_SIZE + 4];
    snprintf(cacheName, sizeof cacheName, "%s.bin", sceneName);
    errno = 0;
    if (writeBakedSceneBinary(static_cast<const BakedScene*>(handle->model), cacheName) != 0) {
      messageBoxWithReason(errno, "Failed to save scene to binary %s", cacheName);
      result = -1;
    }
  }
  closeSceneHandle(handle);
  return result;
}
