// fades: full-screen colour fades through the engine's in/out fader.
#pragma once

#include <cstdint>

// Starts covered by `color` (ARGB) and reveals the scene over `durationMs`.
void fadeIn(uint32_t durationMs, uint32_t color);

// Starts clear and ends covered by `color`, which stays until the fader is replaced.
void fadeOut(uint32_t durationMs, uint32_t color);

// Removes the fader element, uncovering the scene at once.
void removeFade();
