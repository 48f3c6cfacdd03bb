// setup: display settings from "volq-setup.ini" or the screen-mode dialog, then the device start.
#pragma once

// Decides the settings and starts the device; -1 when cancelled or the device failed.
int readSetup(int isDemo, int ride);
