// window_harness: device start, frame capture and input for window tests.
#include "support/window_harness.h"

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

#include "common/engine_singletons.h"
#include "screen/engine_start.h"
#include "screen/frame_render.h"
#include "screen/loading_image.h"

bool haveDisplay() {
  // -1 until the first call, then 0 or 1; that first answer is kept for the rest of the process.
  static int known = -1;
  if (known < 0) {
    const char* name = getenv("DISPLAY");
    // An unset or empty DISPLAY skips the connection attempt; XOpenDisplay(nullptr) itself reads
    // DISPLAY.
    Display* display = (name && *name) ? XOpenDisplay(nullptr) : nullptr;
    known = display != nullptr;
    if (display) XCloseDisplay(display);
  }
  return known == 1;
}

int startTestDevice(int width, int height) {
  SetupSettings settings;
  defaultSetupSettings(&settings, -1);
  settings.width = width;
  settings.height = height;
  settings.bits = 32;
  settings.windowed = 1;
  if (startDevice(&settings) != 0) return -1;
  // Let the window map so that the first frames reach a real surface.
  for (int i = 0; i < 3; i++) device->run();
  return 0;
}

void stopTestDevice() {
  hideLoadingImage();  // an element of the device's GUI
  if (device) {
    device->closeDevice();
    // One more pass lets the device handle the close request before the engine is stopped.
    device->run();
  }
  // Runs whether or not a device existed.
  stopEngine();
}

// False when there is no device or the device has closed.
bool pumpDevice() { return device && device->run(); }

void readBackBuffer(FrameImage* image) {
  irr::core::dimension2d<irr::u32> size = driver->getScreenSize();
  image->width = static_cast<int>(size.Width);
  image->height = static_cast<int>(size.Height);
  std::vector<uint8_t> rgba(static_cast<size_t>(image->width) * image->height * 4);
  glReadBuffer(GL_BACK);
  // Alignment 1 makes rows tightly packed, so row r starts at r * width * 4.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  image->pixels.assign(rgba.size() / 4, 0);
  for (int y = 0; y < image->height; y++) {
    // OpenGL returns the bottom row first, so output row y reads GL row height - 1 - y; with
    // height 240, row 0 comes from GL row 239.
    const uint8_t* row = &rgba[static_cast<size_t>(image->height - 1 - y) * image->width * 4];
    for (int x = 0; x < image->width; x++) {
      const uint8_t* p = row + x * 4;
      // RGBA bytes become 0xAARRGGBB: bytes 0x33 0x66 0x99 0xFF give 0xFF336699.
      image->pixels[static_cast<size_t>(y) * image->width + x] =
          (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  }
}

void captureFrame(FrameImage* image) {
  // The back buffer is read after drawing and before endScene, because endScene presents the frame
  // and the back buffer's contents are then no longer the drawn frame.
  drawFrame();
  readBackBuffer(image);
  driver->endScene();
}

uint32_t framePixel(const FrameImage* image, int x, int y) {
  // Outside the image this gives 0, the same value as a fully transparent black pixel.
  if (x < 0 || y < 0 || x >= image->width || y >= image->height) return 0;
  return image->pixels[static_cast<size_t>(y) * image->width + x];
}

int countPixels(const FrameImage* image, int x0, int y0, int x1, int y1, uint32_t color) {
  int count = 0;
  // The rectangle is half-open and clipped to the image; x1 <= x0 or y1 <= y0 counts 0. Only the
  // low 24 bits are compared, so 0xFF336699 matches 0x00336699.
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (x >= 0 && y >= 0 && x < image->width && y < image->height &&
          (framePixel(image, x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
        count++;
  return count;
}

void postKey(irr::EKEY_CODE key, bool pressedDown, bool shift, irr::IrrlichtDevice* target) {
  // Value-initialised, so every field not set below is zero.
  irr::SEvent event{};
  event.EventType = irr::EET_KEY_INPUT_EVENT;
  event.KeyInput.Key = key;
  event.KeyInput.PressedDown = pressedDown;
  event.KeyInput.Shift = shift;
  event.KeyInput.Control = false;
  event.KeyInput.Char = 0;
  (target ? target : device)->postEventFromUser(event);
}

void postMouse(irr::EMOUSE_INPUT_EVENT kind, int x, int y, uint32_t buttonStates, float wheel,
               irr::IrrlichtDevice* target) {
  irr::SEvent event{};
  event.EventType = irr::EET_MOUSE_INPUT_EVENT;
  event.MouseInput.Event = kind;
  event.MouseInput.X = x;
  event.MouseInput.Y = y;
  event.MouseInput.Wheel = wheel;
  event.MouseInput.ButtonStates = buttonStates;
  (target ? target : device)->postEventFromUser(event);
}

void postClick(int x, int y, irr::IrrlichtDevice* target) {
  // The pointer first moves to (x, y), the press carries the left-button bit, and the release
  // carries no buttons.
  postMouse(irr::EMIE_MOUSE_MOVED, x, y, 0, 0.0f, target);
  postMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, x, y, irr::EMBSM_LEFT, 0.0f, target);
  postMouse(irr::EMIE_LMOUSE_LEFT_UP, x, y, 0, 0.0f, target);
}

void sendXKey(unsigned long keysym, bool pressedDown) {
  // The X display and window come from the driver's OpenGL data for Linux, so this needs the
  // program's device to be running.
  irr::video::SExposedVideoData data = driver->getExposedVideoData();
  Display* display = static_cast<Display*>(data.OpenGLLinux.X11Display);
  Window window = static_cast<Window>(data.OpenGLLinux.X11Window);
  // Xvfb runs no window manager: the keyboard goes where it is sent.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  // The keysym is mapped to this server's keycode before the fake event is sent.
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), pressedDown, CurrentTime);
  // The server handles the fake input before it answers the sync, so the event is queued here.
  XSync(display, False);
  // One pass of the device's loop reads the queued event into the engine.
  device->run();
}
