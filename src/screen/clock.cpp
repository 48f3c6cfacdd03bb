// clock: engine real time relative to the first reading of the process.
#include "screen/clock.h"

#include "common/engine_singletons.h"

static uint32_t clockStart = 0xFFFFFFFFu;
static bool clockStarted = false;

uint32_t elapsedMs() {
  if (!device) return 0;  // no timer without the device
  uint32_t now = device->getTimer()->getRealTime();
  if (!clockStarted) {
    clockStart = now;
    clockStarted = true;
  }
  return now - clockStart;
}

void restartClock() {
  clockStart = 0xFFFFFFFFu;
  clockStarted = false;
}
