// scene_view_state: scene time is the clock minus `start`, or `pausedTime` while paused.
#include "player/scene_view_state.h"

#include <cstdio>

void beginSceneViewState(SceneViewState* view, uint32_t now, const ViewerOptions* options, int32_t firstFrame,
                         int32_t fps, int32_t length) {
  *view = SceneViewState{};
  view->start = now;
  view->length = length;
  view->firstFrame = firstFrame;
  view->fps = fps;
  // The start frame is turned into ms as (framestart - firstFrame) * 1000 / fps, clamped to [0,
  // length]: framestart 75, firstFrame 0 and fps 25 give 3000, so start is set 3000 ms before now.
  if (options->flags & VIEWER_FRAMESTART) {
    // A scene without a frame rate has no time to start at but 0.
    float tf = 0.0f;
    // The subtraction is done in 64 bits, so a large framestart cannot overflow.
    if (fps != 0) tf = static_cast<float>(static_cast<int64_t>(options->framestart) - firstFrame) * 1000.0f / fps;
    if (tf < 0.0f) tf = 0.0f;
    if (tf > static_cast<float>(length)) tf = static_cast<float>(length);
    view->start = static_cast<int64_t>(now) - static_cast<int64_t>(tf);
  }
  if (options->flags & VIEWER_PAUSED) {
    view->paused = 1;
    // A paused start holds at the start time, which is now - start, the clamped value above.
    view->pausedTime = static_cast<int32_t>(now - view->start);
  }
}

static int32_t clampTime(int64_t t, int32_t length) {
  if (t < 0) return 0;
  return t > length ? length : static_cast<int32_t>(t);
}

int32_t stepSceneViewState(SceneViewState* view, const SceneViewKeys* keys, uint32_t now, int* evaluate) {
  int64_t clock = now;
  // The time shown this pass is taken before the keys are applied, so keys take effect from the
  // next pass.
  int64_t running = view->paused ? view->pausedTime : clock - view->start;
  int32_t t = running >= view->length ? view->length : static_cast<int32_t>(running);

  *evaluate = !view->evaluatedOnce || !view->paused || view->pausedTime != view->pausedTimeAtEvaluation;
  if (*evaluate) {
    view->evaluatedOnce = 1;
    view->pausedTimeAtEvaluation = view->pausedTime;
  }

  // Enter and Space act only when pressed down, so holding a key toggles once.
  if (keys->enter && !view->enterWasDown) view->looping = !view->looping;
  view->enterWasDown = keys->enter;
  if (keys->space && !view->spaceWasDown) {
    if (!view->paused) {
      view->paused = 1;
      view->pausedTime = t;
    } else {
      view->paused = 0;
      // Resuming from the very end restarts at 0; any other pausedTime is kept by setting start
      // that far before the clock.
      view->start = view->pausedTime == view->length ? clock : clock - view->pausedTime;
    }
  }
  view->spaceWasDown = keys->space;

  // Shift multiplies each step by ten: paused, Right adds 5 ms (50 with Shift); running, it moves
  // start back 10 ms (100).
  int32_t step = keys->shift ? 10 : 1;
  if (keys->right) {
    if (view->paused) view->pausedTime += 5 * step;
    else view->start -= 10 * step;
  }
  if (keys->left) {
    if (view->paused) view->pausedTime -= 5 * step;
    else view->start += 10 * step;
  }
  // pausedTime is kept within [0, length] after any stepping.
  view->pausedTime = clampTime(view->pausedTime, view->length);

  if (!view->paused) {
    // Winding back past scene time 0 pauses there.
    if (view->start > clock) {  // wound back past 0
      view->start = clock;
      view->pausedTime = 0;
      view->paused = 1;
    }
    // At the end, a looping view adds one length to start: with length 10000, start 0 and clock
    // 10005, start becomes 10000 and the next pass shows 5. Otherwise the view pauses at the end.
    if (!view->paused && clock - view->start >= view->length) {
      if (view->looping) {
        view->start += view->length;
      } else {
        view->start = clock - view->length;
        view->pausedTime = view->length;
        view->paused = 1;
      }
    }
  }
  return t;
}

void formatSceneViewLine(const SceneViewState* view, int32_t t, char* out, size_t size) {
  // The frame is derived from time as firstFrame + fps * t / 1000: with fps 25 and t 2040 that is
  // firstFrame + 51.
  float frame = static_cast<float>(view->firstFrame) + static_cast<float>(view->fps) * static_cast<float>(t) / 1000.0f;
  // The third field is tenths of a second: t 2040 prints 0mn2sec0 millisec=2040.
  snprintf(out, size, "Frame=%4.2f time=%dmn%dsec%d millisec=%d", frame, (t / 1000) / 60, (t / 1000) % 60,
           (t / 100) % 10, t);
}
