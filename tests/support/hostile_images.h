// hostile_images: image files that the engine's own decoders cannot survive, for tests of
// what the program makes of them.
#pragma once

#include <string>

// 72 bytes that claim to be a 24-bit BMP: the engine's BMP loader reads past them and crashes.
std::string crashingBmp();
