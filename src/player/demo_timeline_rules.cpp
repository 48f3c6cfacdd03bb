// demo_timeline_rules: windows are [time, time + length) on the part clock.
#include "player/demo_timeline_rules.h"

#include <cstdint>

int nextPartDue(const DemoScript* script, int32_t partIndex, int32_t t) {
  int32_t next = partIndex + 1;
  // With partIndex -1 the first part is checked; a part with no time key has time -1 and is due at
  // once.
  if (next < 0 || next >= script->partCount || next >= MAX_DEMO_PARTS) return 0;
  return t >= script->parts[next].time;
}

// Windows are summed in 64 bits: a huge length from the file must not wrap to the past.
static bool inWindow(int32_t time, int32_t length, int32_t t) {
  // Time 1000 and length 500 hold t from 1000 to 1499; at 1500 the window is past.
  return time <= t && static_cast<int64_t>(t) < static_cast<int64_t>(time) + length;
}
static bool pastWindow(int32_t time, int32_t length, int32_t t) {
  return static_cast<int64_t>(t) >= static_cast<int64_t>(time) + length;
}

int32_t localTime(int32_t t, int32_t base) {
  int64_t local = static_cast<int64_t>(t) - base;
  if (local > INT32_MAX) return INT32_MAX;
  if (local < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(local);
}

int extraActions(const DemoExtra* extra, int32_t t) {
  int actions = 0;
  bool visible = extra->visible != 0;
  // On the pass its window opens, the extra gets SHOW and EVALUATE together; before the window, an
  // unshown extra gets nothing.
  if (inWindow(extra->time, extra->length, t) && !visible) {
    actions |= EXTRA_SHOW;
    visible = true;
  }
  if (pastWindow(extra->time, extra->length, t)) {
    if (visible) actions |= EXTRA_HIDE;
  } else if (visible) {
    actions |= EXTRA_EVALUATE;
  }
  return actions;
}

int faderAction(const DemoFader* fader, int32_t t) {
  // `done` keeps a fader that ended or was cut off from starting again inside its window.
  if (inWindow(fader->time, fader->length, t) && !fader->active && !fader->done) return FADER_START;
  if (pastWindow(fader->time, fader->length, t) && fader->active) return FADER_END;
  return FADER_NONE;
}
