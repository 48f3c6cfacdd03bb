// screen_mode_rules: retain, sort, label and select display modes.
#include "screen/screen_mode_rules.h"

#include <cstdio>
#include <cstdlib>

// Equality ignores `frequency`, so modes that differ only in refresh rate count as one entry, both
// when retaining and when matching the desktop mode.
static bool sameMode(const DisplayMode* a, const DisplayMode* b) {
  return a->width == b->width && a->height == b->height && a->bits == b->bits;
}

static bool isRecommended(const DisplayMode* mode) {
  return mode->width == 1280 && mode->height == 720 && mode->bits == 32;
}

int retainDisplayModes(const DisplayMode* enumerated, int count, DisplayMode* table, int capacity) {
  int kept = 0;
  for (int i = 0; i < count && kept < capacity; i++) {
    const DisplayMode* mode = &enumerated[i];
    if (mode->width < 720 || mode->bits < 16) continue;
    bool seen = false;
    // The duplicate check scans the kept entries linearly, so a later enumerated duplicate finds
    // the earlier one already in the table and is skipped.
    for (int j = 0; j < kept && !seen; j++) seen = sameMode(&table[j], mode);
    if (!seen) table[kept++] = *mode;
  }
  return kept;
}

static int compareInt(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compareDisplayModes(const void* a, const void* b) {
  const DisplayMode* x = static_cast<const DisplayMode*>(a);
  const DisplayMode* y = static_cast<const DisplayMode*>(b);
  if (int c = compareInt(x->width, y->width)) return c;
  if (int c = compareInt(x->height, y->height)) return c;
  if (int c = compareInt(x->bits, y->bits)) return c;
  return compareInt(x->frequency, y->frequency);
}

void formatScreenMode(const DisplayMode* mode, char* out, size_t size) {
  snprintf(out, size, "%4d x %4d %2d Bits%s", mode->width, mode->height, mode->bits,
           isRecommended(mode) ? " (recommended)" : "");
}

void buildScreenModeList(const DisplayMode* enumerated, int count, const DisplayMode* desktop,
                         ScreenModeList* list) {
  // Duplicates on width, height and bits are gone before sorting, so the refresh-rate tie-break in
  // compareDisplayModes never decides between two retained entries.
  list->count = retainDisplayModes(enumerated, count, list->modes, SCREEN_MODE_TABLE_SIZE);
  qsort(list->modes, list->count, sizeof(DisplayMode), compareDisplayModes);
  int recommended = -1, desktopEntry = -1;
  for (int i = 0; i < list->count; i++) {
    formatScreenMode(&list->modes[i], list->labels[i], SCREEN_MODE_LABEL_SIZE);
    if (isRecommended(&list->modes[i])) recommended = i;
    if (desktop && sameMode(&list->modes[i], desktop)) desktopEntry = i;
  }
  // Example: 1024x768x32 at index 2, 1280x720x32 at index 3, desktop 1024x768x32 gives 3; without
  // the 1280x720x32 entry it gives 2; with neither it gives -1.
  list->selected = recommended >= 0 ? recommended : desktopEntry;
}
