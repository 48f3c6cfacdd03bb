// packager: placeholder until packaging exists.
#include "packaging/packager.h"

#include "app/unavailable.h"

int packageDemoExe(const char* demoScriptPath, const char* outputExePath) {
  return reportUnavailable("The demo packager");
}
