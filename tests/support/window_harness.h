// window_harness: real-window tests under Xvfb (the test command runs ctest inside xvfb-run).
//
// Start the program's own device and singletons, draw frames, look at the pixels, post input:
//
//   ASSERT_EQ(startTestDevice(320, 240), 0);      // windowed engine start, as the program does
//   clearColor = 0xFF336699;
//   FrameImage frame;
//   captureFrame(&frame);                          // drawFrame + glReadPixels + endScene
//   EXPECT_EQ(framePixel(&frame, 10, 10), 0xFF336699u);
//   postKey(irr::KEY_KEY_A, true, false);           // reaches eventReceiver, GUI, camera
//   sendXKey(XK_Shift_L, true);                     // a real X key event, as a user's would be
//   stopTestDevice();                               // optional: the test environment stops it after each test
//
// Pixels are 0xAARRGGBB with (0, 0) at the window's top-left corner. The engine's own
// screenshot reads the front buffer, which is black under Xvfb: always read the back buffer
// before `endScene`, as captureFrame does. Tests call `skipWithoutDisplay()` first (via
// REQUIRE_DISPLAY) so that they are skipped, not failed, where no X server is running.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstdint>
#include <vector>

struct FrameImage {
  int width;
  int height;
  std::vector<uint32_t> pixels;  // row-major from the top row, 0xAARRGGBB
};

// True when an X display can be opened (DISPLAY set and the server answers).
bool haveDisplay();

// Skips the current test when there is no display.
#define REQUIRE_DISPLAY() \
  do { if (!haveDisplay()) GTEST_SKIP() << "no X display"; } while (0)

// Starts the program's device windowed at width x height x 32 through `startDevice`, so every
// singleton (driver, scene manager, camera, rig, lists, font) is set; 0 on success.
int startTestDevice(int width, int height);

// Drops the device, releases what the system made on it and forgets the singletons.
void stopTestDevice();

// Runs the device's message loop once: window events, and the engine timer moves on.
bool pumpDevice();

// Reads the current back buffer (call between beginScene and endScene).
void readBackBuffer(FrameImage* image);

// Draws one frame as `renderFrame` does, reads the back buffer into `image`, then presents it.
void captureFrame(FrameImage* image);

// The pixel at (x, y); 0 outside the image.
uint32_t framePixel(const FrameImage* image, int x, int y);

// Number of pixels in the rectangle [x0, x1) x [y0, y1) equal to `color` (alpha ignored).
int countPixels(const FrameImage* image, int x0, int y0, int x1, int y1, uint32_t color);

// Input goes to `target`, or to the program's device when it is nullptr (then it reaches
// `eventReceiver` first, as a real event would); dialogs with their own device pass theirs.

// Posts a key event.
void postKey(irr::EKEY_CODE key, bool pressedDown, bool shift, irr::IrrlichtDevice* target = nullptr);

// Posts a mouse event at (x, y) with the button-state bits and (for wheel events) a delta.
void postMouse(irr::EMOUSE_INPUT_EVENT kind, int x, int y, uint32_t buttonStates = 0,
               float wheel = 0.0f, irr::IrrlichtDevice* target = nullptr);

// Left click (move, press, release) at (x, y).
void postClick(int x, int y, irr::IrrlichtDevice* target = nullptr);

// Presses or releases the key of an X keysym (XK_Shift_L, XK_Right, ...) as the X server's own
// input (XTest) with the program's window focused, then runs the device until the event is in.
void sendXKey(unsigned long keysym, bool pressedDown);
