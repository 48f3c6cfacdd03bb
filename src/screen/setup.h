// setup: display settings from "volq-setup.ini" or the screen-mode dialog, then the device start.
// Needs: platform/ini_file, screen_mode_dialog, engine_start.
#pragma once

#include "screen/setup_settings.h"

// Decides the settings and starts the device; -1 when cancelled or the device failed.
int readSetup(int isDemo, int ride);

// Reads the [Setup] keys of the file at `path` over `settings` (whose `ride` is the command
// line's: -1 lets the file's "ride" count); 0 when the file loaded, -1 when it did not.
int loadSetupFile(const char* path, SetupSettings* settings);
