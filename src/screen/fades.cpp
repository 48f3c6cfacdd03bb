// fades: one fader at a time; each fade replaces the previous one.
#include "screen/fades.h"

#include "common/engine_singletons.h"

void removeFade() {
  if (fader) {
    fader->remove();
    fader = nullptr;
  }
}

static void newFader(uint32_t color) {
  removeFade();
  fader = guiEnvironment->addInOutFader(nullptr, nullptr, -1);
  // The engine makes the colour opaque at one end and transparent at the other.
  fader->setColor(irr::video::SColor(color));
}

void fadeIn(uint32_t durationMs, uint32_t color) {
  if (!guiEnvironment) return;
  newFader(color);
  fader->fadeIn(durationMs);
}

void fadeOut(uint32_t durationMs, uint32_t color) {
  if (!guiEnvironment) return;
  newFader(color);
  fader->fadeOut(durationMs);
}
