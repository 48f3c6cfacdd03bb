// scene_viewer: the interactive view of one scene (".volq", ".lws.ini" or its ".lws.ini.bin"
// cache) in scene slot 1, and the "-binary" conversion. Viewing a baked text scene writes its
// cache beside it. Space pauses, Return loops, the arrows step or wind (Shift: ten times), the
// overlay reads out frame and time; Escape or closing the window ends it.
// Needs: runtime/scene_slots and scene_evaluation, scene_view_state, scene_directory,
// binary_conversion, app clock, overlay, frame rendering and the event receiver.
#pragma once

#include <cstdint>

#include "player/viewer_options.h"
#include "player/scene_view_state.h"

// Views (or with VIEWER_CONVERT_ONLY converts) the scene at `path`; nullptr asks for one.
int viewScene(const char* path, const ViewerOptions* options);

// The viewer in steps, for a caller that drives it with events and its own clock.
// Loads the scene into slot 1, writes a baked scene's cache and shows it at clock `now`;
// 0, or -1 after "Failed to load scene".
int openSceneView(const char* path, const ViewerOptions* options, uint32_t now);
// One pass at clock `now`: 0 while it runs, 1 once the window closed or Escape is held.
int stepSceneView(uint32_t now);
// Unloads slot 1 and renders two frames.
void closeSceneView();
// The viewer's clock state.
const SceneViewState* sceneViewState();
