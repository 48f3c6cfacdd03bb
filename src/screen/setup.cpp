// setup: the setup file's keys, the dialog for a demo without one, then the device.
#include "screen/setup.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <cstring>

#include "screen/engine_start.h"
#include "screen/screen_mode_dialog.h"
#include "platform/ini_file.h"

static bool isYes(const char* value) {
  return strcmp(value, "1") == 0 || strcasecmp(value, "yes") == 0 || strcasecmp(value, "y") == 0;
}

int loadSetupFile(const char* path, SetupSettings* settings) {
  // The reader complains on stderr about a missing file; a missing file is no error here.
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  IniFile* ini = iniLoad(path, INI_DEFAULT_MAX_BYTES);
  if (!ini) return -1;

  const char* value = iniGetString(ini, "setup:display", nullptr);
  if (value) sscanf(value, "%d %d %d", &settings->width, &settings->height, &settings->bits);

  value = iniGetString(ini, "setup:windowed", nullptr);
  settings->windowed = (!value || isYes(value)) ? 1 : 0;

  value = iniGetString(ini, "setup:hide_mouse", nullptr);
  settings->hideMouse = value ? static_cast<int32_t>(strtol(value, nullptr, 0)) : -1;

  // "-ride" on the command line wins over the file.
  if (settings->ride == -1) {
    value = iniGetString(ini, "setup:ride", nullptr);
    settings->ride = value ? static_cast<int32_t>(strtol(value, nullptr, 0)) : -1;
  }

  value = iniGetString(ini, "setup:camerarange", nullptr);
  if (value) sscanf(value, "%f %f", &settings->near, &settings->far);

  iniFree(ini);
  return 0;
}

int readSetup(int isDemo, int ride) {
  SetupSettings settings;
  defaultSetupSettings(&settings, ride);
  if (loadSetupFile("volq-setup.ini", &settings) != 0 && isDemo == 1) {
    int width = 0, height = 0, bits = 0, windowed = 0;
    if (runScreenModeDialog(&width, &height, &bits, &windowed) != 0) return -1;
    settings.width = width;
    settings.height = height;
    settings.bits = bits;
    settings.windowed = windowed;
    settings.hideMouse = windowed == 0 ? 1 : 0;  // full screen hides the cursor
  }
  return startDevice(&settings) != 0 ? -1 : 0;
}
