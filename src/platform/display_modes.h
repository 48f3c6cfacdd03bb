// display_modes: the display modes the X server offers, through XRandR.
// Stands in for the Windows display-settings enumeration (the engine's own list is empty on
// servers without VidMode).
#pragma once

#include <cstdint>

struct DisplayMode {
  int32_t width;
  int32_t height;
  int32_t bits;       // bits per pixel of the screen's pixel format
  int32_t frequency;  // refresh rate in Hz, 0 when unknown
};

// Fills up to `capacity` modes of the primary (else first connected) output in the server's
// order and the desktop's current mode; the count, or -1 when no display can be opened.
int listDisplayModes(DisplayMode* modes, int capacity, DisplayMode* desktop);
