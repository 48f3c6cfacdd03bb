// overlay: the per-frame queue of overlay text lines.
#include "screen/overlay.h"

#include <cstring>

#include "common/engine_singletons.h"

char overlayText[OVERLAY_TEXT_SIZE];

struct OverlayLine {
  char text[OVERLAY_LINE_SIZE];
  int32_t x;
  int32_t y;
};

// One more buffer than is drawn: the fourth and later lines of a frame land there.
static OverlayLine overlayLines[OVERLAY_LINES_DRAWN + 1];
static int overlayCount;

void pushOverlayLine() {
  OverlayLine* line = &overlayLines[overlayCount];
  size_t length = strnlen(overlayText, OVERLAY_TEXT_SIZE - 1);
  memcpy(line->text, overlayText, length);
  line->text[length] = '\0';
  line->x = 0;
  line->y = 0;
  if (overlayCount < OVERLAY_LINES_DRAWN) overlayCount++;
}

void drawOverlayLines() {
  for (int i = 0; i < overlayCount; i++) {
    OverlayLine* line = &overlayLines[i];
    if (line->text[0] == '\0') continue;
    if (font) {
      irr::core::stringw wide;
      wide.reserve(static_cast<irr::u32>(strlen(line->text)) + 1);
      for (const unsigned char* c = reinterpret_cast<const unsigned char*>(line->text); *c; c++)
        wide.append(static_cast<wchar_t>(*c));
      font->draw(wide, irr::core::rect<irr::s32>(line->x, line->y, 512, 60),
                 irr::video::SColor(0xFFFFFFFF), false, false, nullptr);
    }
    line->text[0] = '\0';
  }
  overlayCount = 0;
}
