// startup_demo: a demo made to measure start-up, of N parts. Each part has a scene of its own
// with 5 meshes of 4 surfaces each; every surface runs an HLSL shader file of its own and
// every mesh material names a 512 x 512 JPEG of its own: 20 shaders, 20 textures and 5 meshes
// a part, nothing shared between parts. Parts last a second; there is no music and no
// loading picture.
#pragma once

#include <string>

namespace volq_tools {

// Writes "startup.demo.ini", "volq-setup.ini" (a 640 x 480 window), "scenes/" and "shaders/"
// into `directory`; false with `error` when a file cannot be written.
bool writeStartupDemo(const std::string& directory, int parts, std::string* error);

}  // namespace volq_tools
