// demo_timeline: the demo's main loop. Each pass reads the clock, switches to the next part
// when its time has come (scene, music, camera range), shows, moves and hides the current
// part's extras, starts and removes its fades, evaluates its scene and renders the frame.
// Nothing is loaded during playback: every scene and track was prepared before.
// Needs: demo_timeline_rules, music, runtime/scene_slots and scene_evaluation, app fades,
// clock, frame_render and the event receiver.
#pragma once

#include <cstdint>

#include "player/demo_script.h"

struct DemoTimeline {
  int32_t partIndex;       // current part, -1 before the first switch
  int32_t curSlot;         // slot shown and evaluated, -1 for none
  int32_t curMusic;        // music id last started, -1 for none
  DemoFader* activeFader;  // fade on screen, or none
  uint32_t partStart;      // clock value at which the part clock reads 0
};

// The loop state at clock `now`.
void beginDemoTimeline(DemoTimeline* timeline, uint32_t now);

// One pass at clock `now` (without the window and Escape checks); 1 when the last part's time
// was reached and the demo ends, else 0.
int stepDemoTimeline(DemoTimeline* timeline, DemoScript* script, uint32_t now);

// Runs the loop until Escape, window close or the last part's time; 0.
int runDemoTimeline(DemoScript* script);
