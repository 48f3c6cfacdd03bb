// engine_start: creates the engine device and the program-wide singletons.
// Needs: engine_singletons (where they live), event_receiver, engine additions.
#pragma once

#include "screen/setup_settings.h"

// What the device start asks of the engine for given settings.
struct DeviceRequest {
  int width, height, bits;
  bool fullscreen;
  bool vsync;
  bool fpsCamera;
};

// -1 fields take 640, 480 and 32; full screen only for `windowed` 0; vsync always.
void deviceRequestFor(const SetupSettings* settings, DeviceRequest* request);

// Starts the device from the settings (-1 fields take 640 x 480 x 32, windowed); 0 or -1.
int startDevice(const SetupSettings* settings);

// Device, driver, scene manager, GUI, font, camera, rig, fog and lists; 0, or 1 after reporting.
int createEngine(int width, int height, int bits, bool fullscreen, bool vsync, bool fpsCamera);

// The same on the engine's null driver, without a window or a font: an engine to load scenes
// on without drawing them (the survey of a demo's load); 0, or 1 after reporting.
int createNullEngine();

// Releases what the system made on the device, drops the device and forgets the singletons.
void stopEngine();
