// scene_view_state: the scene viewer's clock rules as plain numbers: pause, stepping, fast
// winding, looping, the stop at the scene's ends, and the frame read-out line. No engine calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/viewer_options.h"

struct SceneViewKeys {
  bool enter, space, shift, left, right;
};

struct SceneViewState {
  int64_t start;       // clock value at which scene time 0 was (may lie before the clock's 0)
  int32_t paused;
  int32_t pausedTime;  // scene time while paused
  int32_t looping;
  int32_t enterWasDown, spaceWasDown;
  int32_t evaluatedOnce;
  int32_t pausedTimeAtEvaluation;
  int32_t length;      // scene length L in ms
  int32_t firstFrame;
  int32_t fps;
};

// Starts the view at clock `now` for a scene of `length` ms from `firstFrame` at `fps`, with
// the start frame and pause of `options`.
void beginSceneViewState(SceneViewState* view, uint32_t now, const ViewerOptions* options, int32_t firstFrame,
                         int32_t fps, int32_t length);

// One pass at clock `now` with the keys held: returns the scene time t to show and sets
// `*evaluate` when the scene must be evaluated at it, then applies the keys for the next pass.
int32_t stepSceneViewState(SceneViewState* view, const SceneViewKeys* keys, uint32_t now, int* evaluate);

// "Frame=%4.2f time=%dmn%dsec%d millisec=%d" for scene time `t`.
void formatSceneViewLine(const SceneViewState* view, int32_t t, char* out, size_t size);
