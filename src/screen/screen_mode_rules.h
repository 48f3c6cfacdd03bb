// screen_mode_rules: which display modes the screen-mode dialog lists, in what order, with
// what labels, and which one it preselects. Plain data, no window.
#pragma once

#include <cstddef>

#include "platform/display_modes.h"

#define SCREEN_MODE_TABLE_SIZE 200
#define SCREEN_MODE_LABEL_SIZE 48

struct ScreenModeList {
  int count;
  DisplayMode modes[SCREEN_MODE_TABLE_SIZE];  // retained and sorted
  char labels[SCREEN_MODE_TABLE_SIZE][SCREEN_MODE_LABEL_SIZE];
  int selected;  // index into `modes`, -1 for none
};

// Keeps modes at least 720 wide with at least 16 bits, the first of each width/height/bits
// (so of modes differing only in refresh rate the first enumerated); modes beyond the table
// are dropped. Returns the number kept.
int retainDisplayModes(const DisplayMode* enumerated, int count, DisplayMode* table, int capacity);

// qsort order: width, then height, then bits, then refresh rate, ascending.
int compareDisplayModes(const void* a, const void* b);

// "%4d x %4d %2d Bits", with " (recommended)" for 1280 x 720 x 32.
void formatScreenMode(const DisplayMode* mode, char* out, size_t size);

// Retains, sorts and labels the enumerated modes and selects the recommended entry, else the
// desktop's, else none.
void buildScreenModeList(const DisplayMode* enumerated, int count, const DisplayMode* desktop,
                         ScreenModeList* list);
