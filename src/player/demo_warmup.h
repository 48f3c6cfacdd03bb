// demo_warmup: the pause between a demo's load and its timeline, used to pay the first-use
// costs of everything the timeline will draw. The OpenGL driver makes code at the first draw
// of each new combination of shader and state, and the engine computes a shadow mesh's
// adjacency at its first shadow: paid during playback, they stall the frame where the music
// starts, a part begins or something first appears. So every part is drawn once into the
// back buffer, which is never shown (the screen keeps the loading picture): each part with
// its extras and every object unculled, then each part as its first timeline frame draws it,
// in timeline order, under a fade. Emitters make no particle: their material is drawn by a
// stand-in. Afterwards every slot, light, emitter, the camera and the clear colour are as the
// load left them, so the timeline's pictures stay the same.
// Needs: demo_script, runtime scene_slots, scene_evaluation, objects and fx_emitters,
// engine/particle_stand_in, app frame_render and engine_singletons, OpenGL (glFinish).
#pragma once

#include "player/demo_script.h"

// How long a demo waits between its load and its timeline, in ms. The Windows player slept this
// half second there, the loading picture still on screen; kept, so that a demo starts as late
// after its load as it always did. The warm-up now spends it.
#define TIMELINE_PAUSE_MS 500

// Draws every part of the loaded demo once, unseen, and puts everything back as it was.
void warmUpDemo(const DemoScript* script);

// The pause before the timeline: warms the demo up, then waits what is left of
// TIMELINE_PAUSE_MS from the call (nothing when the warm-up took longer).
void pauseBeforeTimeline(const DemoScript* script);
