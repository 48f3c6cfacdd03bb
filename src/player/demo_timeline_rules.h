// demo_timeline_rules: the timeline's decisions on the part clock, as plain functions over the
// demo record: when the next part is due, what an extra and a fader do at a time.
// Needs: demo_script for the records.
#pragma once

#include <cstdint>

#include "player/demo_script.h"

// 1 when the part after `partIndex` (-1 before the first) starts at or before part clock `t`.
int nextPartDue(const DemoScript* script, int32_t partIndex, int32_t t);

// `t` - `base`, held within the 32-bit range: times from a file may be anything.
int32_t localTime(int32_t t, int32_t base);

// What an extra of the current part does on a pass, in this order.
enum ExtraAction {
  EXTRA_SHOW = 1,      // its time window opened: show its emitters, mark it visible
  EXTRA_HIDE = 2,      // its window closed while visible: move it away, clear visible
  EXTRA_EVALUATE = 4,  // visible inside (or before) its window: evaluate at t - time
};

// The ExtraAction bits for `extra` at part clock `t`.
int extraActions(const DemoExtra* extra, int32_t t);

enum FaderAction {
  FADER_NONE = 0,
  FADER_START = 1,  // its window opened and it never acted: start its fade
  FADER_END = 2,    // its window closed while active: remove it
};

// The FaderAction for `fader` at part clock `t`.
int faderAction(const DemoFader* fader, int32_t t);
