// Feeds arbitrary bytes to the setup-file reader through a file, as the program reads it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "screen/setup.h"
#include "scratch_root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = [] {
    return scratchRoot() + "/volq-fuzz-setup-" + std::to_string(getpid()) + ".ini";
  }();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  SetupSettings settings;
  defaultSetupSettings(&settings, -1);
  loadSetupFile(path.c_str(), &settings);
  unlink(path.c_str());
  return 0;
}
