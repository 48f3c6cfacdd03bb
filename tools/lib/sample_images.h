// sample_images: the pictures of the bundled sample demo as 32-bit ARGB pixels: the ground's
// checker, the stripes of the cube and gem (JPEG: opaque surfaces), the particle spark, the
// overlay badge and the loading picture. Writing them (PNG or JPEG by the file name) is left
// to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace volq_tools {

struct SampleImage {
  std::string file;  // name relative to the sample's directory
  int width;
  int height;
  std::vector<uint32_t> pixels;  // row-major from the top row, 0xAARRGGBB
};

// Text in the 5 x 7 letters that the sample needs (A D G I L N O Q V and blank), each letter
// pixel `scale` pixels wide, antialiased; white of the given alpha on transparent.
SampleImage textImage(const std::string& file, const std::string& text, int scale, int margin);

// Every picture of the sample, in a fixed order.
std::vector<SampleImage> sampleImages();

}  // namespace volq_tools
