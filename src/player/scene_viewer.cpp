// scene_viewer: the "-binary" conversion and the interactive view of one scene in slot 1.
#include "platform/file_lookup.h"
#include "player/scene_viewer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "screen/clock.h"
#include "common/engine_singletons.h"
#include "screen/event_receiver.h"
#include "screen/frame_render.h"
#include "common/messages.h"
#include "screen/overlay.h"
#include "player/binary_conversion.h"
#include "player/scene_directory.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"
#include "scene/scene_handle.h"

static SceneViewState view;

const SceneViewState* sceneViewState() { return &view; }

int openSceneView(const char* path, const ViewerOptions* options, uint32_t now) {
  if (!path || enterSceneDirectory(path) != 0) {
    messageBoxWithReason(fileOpenError(path), "Failed to load scene");
    return -1;
  }
  verboseSceneLoad = 1;
  // Slot 1, objects from 1, lights and emitters from 0: as the Windows viewer loaded its scene.
  if (loadSceneSlot(sceneName, 1, 1, 0, 0, 0, sceneDirectory, 0) != 0) {
    messageBoxWithReason(fileOpenError(sceneName), "Failed to load scene");
    return -1;
  }
  // Every view of a baked text scene writes its cache beside it, as the Windows viewer did: the
  // cache is what a packaged demo carries of such a scene, and viewing keeps it up to date.
  if ((options->flags & VIEWER_WRITE_BINARY) && !strstr(sceneName, "ini.bin")) {
    char cacheName[SCENE_NAME_SIZE + 4];
    snprintf(cacheName, sizeof cacheName, "%s.bin", sceneName);
    errno = 0;
    if (saveSlotBinary(1, cacheName) != 0) messageBoxWithReason(errno, "Failed to save scene to binary %s", cacheName);
  }
  showSceneSlot(1);
  const SceneHandle* scene = sceneSlots[1].scene;
  beginSceneViewState(&view, now, options, scene->sceneInfoTable->frameStart(scene),
                      scene->sceneInfoTable->framesPerSecond(scene), sceneLengthMs());
  return 0;
}

int stepSceneView(uint32_t now) {
  if (!device || !device->run() || eventReceiver.keyDown[irr::KEY_ESCAPE]) return 1;
  SceneViewKeys keys;
  keys.enter = eventReceiver.keyDown[irr::KEY_RETURN];
  keys.space = eventReceiver.keyDown[irr::KEY_SPACE];
  keys.shift = eventReceiver.keyDown[irr::KEY_SHIFT];
  keys.left = eventReceiver.keyDown[irr::KEY_LEFT];
  keys.right = eventReceiver.keyDown[irr::KEY_RIGHT];
  int evaluate = 0;
  int32_t t = stepSceneViewState(&view, &keys, now, &evaluate);
  if (evaluate) evaluateSceneSlot(1, t);
  formatSceneViewLine(&view, t, overlayText, sizeof overlayText);
  pushOverlayLine();
  renderFrame();
  if (view.paused && !device->isWindowActive()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return 0;
}

// Two frames after the unload, as the Windows viewer drew them: both of the window's buffers
// then show the emptied scene.
void closeSceneView() {
  unloadSceneSlot(1);
  renderFrame();
  renderFrame();
}

int viewScene(const char* path, const ViewerOptions* options) {
  if (options->flags & VIEWER_CONVERT_ONLY) return convertSceneToBinary(path, options->flags);
  if (openSceneView(path, options, elapsedMs()) != 0) return -1;
  while (stepSceneView(elapsedMs()) == 0) {
  }
  closeSceneView();
  return 0;
}
