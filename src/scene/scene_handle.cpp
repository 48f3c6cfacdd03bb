// scene_handle: allocation of the handle shared by both scene formats.
#include "scene/scene_handle.h"

#include <cstdlib>

SceneHandle* allocateSceneHandle(const SceneAccessTable* table) {
  // calloc leaves format 0 (baked) until openSceneHandle records the real format.
  SceneHandle* handle = static_cast<SceneHandle*>(calloc(1, sizeof(SceneHandle)));
  if (!handle) return nullptr;
  // The sub-table pointers are copied, so the table record itself need not outlive the handle.
  handle->sceneInfoTable = table->sceneInfo;
  handle->backdropTable = table->backdrop;
  handle->objectTable = table->object;
  handle->lightTable = table->light;
  handle->cameraTable = table->camera;
  handle->emitterTable = table->emitter;
  return handle;
}

void freeSceneHandle(SceneHandle* handle) { free(handle); }
