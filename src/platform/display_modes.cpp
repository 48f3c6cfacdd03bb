// display_modes: XRandR output modes at the screen's bits per pixel.
#include "platform/display_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// Depth and storage size differ (a depth of 24 is often stored in 32 bits), so the pixmap format
// with the screen's depth gives the size. The last such format wins, and the depth itself is used
// when none matches.
static int screenBitsPerPixel(Display* display, int screen) {
  int depth = DefaultDepth(display, screen);
  int bits = depth;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  for (int i = 0; formats && i < count; i++)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

// Hz is dotClock / (hTotal × lines), rounded: 148500000 / (2200 × 1125) = 60. Double scan draws
// each line twice and interlace half the lines per field, hence the adjustments. A zero total
// gives 0, meaning unknown.
static int refreshRate(const XRRModeInfo* info) {
  double lines = info->vTotal;
  if (info->modeFlags & RR_DoubleScan) lines *= 2;
  if (info->modeFlags & RR_Interlace) lines /= 2;
  if (info->hTotal == 0 || lines == 0) return 0;
  return static_cast<int>(info->dotClock / (info->hTotal * lines) + 0.5);
}

static const XRRModeInfo* findMode(const XRRScreenResources* res, RRMode id) {
  for (int i = 0; i < res->nmode; i++)
    if (res->modes[i].id == id) return &res->modes[i];
  return nullptr;
}

// 0 when there is no primary output and no output is connected with at least one mode.
static RROutput chooseOutput(Display* display, Window root, XRRScreenResources* res) {
  RROutput primary = XRRGetOutputPrimary(display, root);
  if (primary) return primary;
  for (int i = 0; i < res->noutput; i++) {
    XRROutputInfo* info = XRRGetOutputInfo(display, res, res->outputs[i]);
    bool connected = info && info->connection == RR_Connected && info->nmode > 0;
    if (info) XRRFreeOutputInfo(info);
    if (connected) return res->outputs[i];
  }
  return 0;
}

// 0 without the extension, the screen resources or a chosen output. Modes past `capacity` are
// dropped, and mode ids the resources do not list are skipped.
static int outputModes(Display* display, Window root, int bits, DisplayMode* modes, int capacity) {
  int event = 0, error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return 0;
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root);
  if (!res) return 0;
  int count = 0;
  RROutput output = chooseOutput(display, root, res);
  XRROutputInfo* info = output ? XRRGetOutputInfo(display, res, output) : nullptr;
  if (info) {
    for (int i = 0; i < info->nmode && count < capacity; i++) {
      const XRRModeInfo* mode = findMode(res, info->modes[i]);
      if (!mode) continue;
      modes[count++] = {static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height), bits,
                        refreshRate(mode)};
    }
    XRRFreeOutputInfo(info);
  }
  XRRFreeScreenResources(res);
  return count;
}

int listDisplayModes(DisplayMode* modes, int capacity, DisplayMode* desktop) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  int screen = DefaultScreen(display);
  int bits = screenBitsPerPixel(display, screen);
  *desktop = {DisplayWidth(display, screen), DisplayHeight(display, screen), bits, 0};
  int count = outputModes(display, RootWindow(display, screen), bits, modes, capacity);
  // Without XRandR the desktop's own mode is the one mode there is.
  if (count == 0 && capacity > 0) modes[count++] = *desktop;
  XCloseDisplay(display);
  return count;
}
