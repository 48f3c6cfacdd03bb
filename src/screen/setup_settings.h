// setup_settings: the display and camera settings handed from the setup to the device start.
#pragma once

#include <cstdint>

struct SetupSettings {
  float near;        // camera near plane
  float far;         // camera far plane
  int32_t width;     // -1: not given (640 at device start)
  int32_t height;    // -1: not given (480)
  int32_t bits;      // -1: not given (32)
  int32_t windowed;  // 1 windowed, 0 full screen, -1 not given (windowed)
  int32_t hideMouse; // cursor hidden when neither 0 nor -1
  int32_t ride;      // free-flying camera when neither 0 nor -1
};

// Defaults before any file or dialog: planes 0.01 and 3000, every integer field -1 but `ride`.
void defaultSetupSettings(SetupSettings* settings, int ride);
