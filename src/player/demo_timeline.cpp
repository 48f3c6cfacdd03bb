// demo_timeline: part switches, extras, faders, evaluation, one frame per pass.
#include "player/demo_timeline.h"

#include "screen/clock.h"
#include "common/engine_singletons.h"
#include "screen/event_receiver.h"
#include "screen/fades.h"
#include "screen/frame_render.h"
#include "platform/stop_signals.h"
#include "player/demo_timeline_rules.h"
#include "player/music.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"

void beginDemoTimeline(DemoTimeline* timeline, uint32_t now) {
  timeline->partIndex = -1;
  timeline->curSlot = -1;
  timeline->curMusic = -1;
  timeline->activeFader = nullptr;
  timeline->partStart = now;
}

static bool hasSlot(int32_t slot) { return slot >= 0 && slot < SCENE_SLOT_COUNT; }

// The fade on screen leaves with its element; `done` says whether it may act again.
static void dropActiveFader(DemoTimeline* timeline, bool done) {
  removeFade();
  timeline->activeFader->active = 0;
  if (done) timeline->activeFader->done = 1;
  timeline->activeFader = nullptr;
}

// Returns 1 when the new part is the last one, which only ends the demo: a demo file's last
// part section says when the demo is over, and the Windows player never showed it.
static int switchPart(DemoTimeline* timeline, DemoScript* script, uint32_t now, int32_t* t) {
  const DemoPart* previous = timeline->partIndex >= 0 ? &script->parts[timeline->partIndex] : nullptr;
  timeline->partIndex++;
  if (timeline->partIndex >= script->partCount - 1) return 1;
  DemoPart* part = &script->parts[timeline->partIndex];

  if (part->musicId != -1 && timeline->curMusic != -1) stopMusic(timeline->curMusic);
  // Only a part with a scene of its own takes the previous one off, with its extras and fade:
  // a part without one goes on showing it, as on Windows.
  if (hasSlot(part->slot) && timeline->curSlot != -1) {
    hideSceneSlot(timeline->curSlot);
    if (previous) {
      for (int k = 0; k < previous->extraCount && k < MAX_PART_EXTRAS; k++) {
        const DemoExtra* extra = &previous->extras[k];
        if (!hasSlot(extra->slot)) continue;
        hideSceneSlot(extra->slot);
        if (extra->flushobjects) unloadSceneSlot(extra->slot);
      }
    }
    if (timeline->activeFader) dropActiveFader(timeline, false);
    if (previous && previous->flushobjects) unloadSceneSlot(timeline->curSlot);
  }
  if (part->musicId != -1) {
    timeline->curMusic = part->musicId;
    startMusic(part->musicId);
  }
  if (part->timereset) {
    timeline->partStart = now;
    *t = 0;
  }
  if (camera) {
    camera->setNearValue(part->near);
    camera->setFarValue(part->far);
  }
  // The extras are made ready only with the part's own scene, as on Windows: those of a part
  // without one show their emitters in their time, their objects stay hidden.
  if (hasSlot(part->slot)) {
    timeline->curSlot = part->slot;
    showSceneSlot(timeline->curSlot);
    for (int k = 0; k < part->extraCount && k < MAX_PART_EXTRAS; k++) {
      const DemoExtra* extra = &part->extras[k];
      if (!hasSlot(extra->slot)) continue;
      hideExtraSlot(extra->slot);
      showSceneSlot(extra->slot);
    }
  }
  return 0;
}

static void runExtras(DemoPart* part, int32_t t) {
  for (int k = 0; k < part->extraCount && k < MAX_PART_EXTRAS; k++) {
    DemoExtra* extra = &part->extras[k];
    if (!hasSlot(extra->slot)) continue;
    int actions = extraActions(extra, t);
    if (actions & EXTRA_SHOW) {
      showExtraEmitters(extra->slot);
      extra->visible = 1;
    }
    if (actions & EXTRA_HIDE) {
      hideExtraSlot(extra->slot);
      extra->visible = 0;
    }
    if (actions & EXTRA_EVALUATE) evaluateSceneSlot(extra->slot, localTime(t, extra->time));
  }
}

static void runFaders(DemoTimeline* timeline, DemoPart* part, int32_t t) {
  for (int n = 0; n < part->faderCount && n < MAX_PART_FADERS; n++) {
    DemoFader* f = &part->faders[n];
    int action = faderAction(f, t);
    if (action == FADER_START) {
      // A later fade cuts off the one still on screen.
      if (timeline->activeFader && timeline->activeFader->active) dropActiveFader(timeline, true);
      if (f->fadeOut == 1) fadeOut(static_cast<uint32_t>(f->fadelength), f->colour);
      else fadeIn(static_cast<uint32_t>(f->fadelength), f->colour);
      f->active = 1;
      timeline->activeFader = f;
    } else if (action == FADER_END) {
      removeFade();
      f->active = 0;
      f->done = 1;
      if (timeline->activeFader == f) timeline->activeFader = nullptr;
    }
  }
}

int stepDemoTimeline(DemoTimeline* timeline, DemoScript* script, uint32_t now) {
  int32_t t = static_cast<int32_t>(now - timeline->partStart);
  if (nextPartDue(script, timeline->partIndex, t) && switchPart(timeline, script, now, &t)) return 1;
  if (timeline->partIndex >= 0) {
    DemoPart* part = &script->parts[timeline->partIndex];
    runExtras(part, t);
    runFaders(timeline, part, t);
    if (hasSlot(timeline->curSlot)) evaluateSceneSlot(timeline->curSlot, localTime(t, part->timebase));
  }
  renderFrame();
  return 0;
}

int runDemoTimeline(DemoScript* script) {
  DemoTimeline timeline;
  beginDemoTimeline(&timeline, elapsedMs());
  while (device && device->run() && !eventReceiver.keyDown[irr::KEY_ESCAPE] && !stopSignalCaught()) {
    if (stepDemoTimeline(&timeline, script, elapsedMs())) break;
  }
  return 0;
}
