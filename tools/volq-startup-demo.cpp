// volq-startup-demo DIRECTORY PARTS: writes a demo of PARTS parts made to measure start-up
// (tools/lib/startup_demo.h: 20 HLSL shaders, 20 JPEG textures of 512 x 512 and 5 meshes a
// part) into DIRECTORY; play it with `volq DIRECTORY/startup.demo.ini`.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "startup_demo.h"

int main(int argc, char** argv) {
  const int parts = argc == 3 ? std::atoi(argv[2]) : 0;
  if (argc != 3 || parts < 1 || parts > 63) {
    std::fprintf(stderr, "usage: volq-startup-demo DIRECTORY PARTS (1 to 63)\n");
    return 1;
  }
  std::string error;
  if (!volq_tools::writeStartupDemo(argv[1], parts, &error)) {
    std::fprintf(stderr, "volq-startup-demo: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
