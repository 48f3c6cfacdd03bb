// setup: placeholder until the device start exists.
#include "app/setup.h"

#include "app/unavailable.h"

int readSetup(int isDemo, int ride) { return reportUnavailable("The 3D device"); }
