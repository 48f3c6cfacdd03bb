// sample_images: pictures computed pixel by pixel (see sample_images.h).
#include "sample_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace volq_tools {

namespace {

// Five columns by seven rows, where '1' marks a lit pixel.
struct Glyph {
  char letter;
  const char* rows[7];
};

const Glyph kGlyphs[] = {
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
    {'G', {"01110", "10001", "10000", "10111", "10001", "10001", "01111"}},
    {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
    {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
    {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'Q', {"01110", "10001", "10001", "10001", "10101", "10010", "01101"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
};

const Glyph* glyphOf(char letter) {
  for (const Glyph& g : kGlyphs)
    if (g.letter == letter) return &g;
  // Letters not in the table, such as a space, give null and draw as blank cells.
  return nullptr;
}

uint32_t argb(double a, double r, double g, double b) {
  // Clamps each channel to 0..1 and rounds it to 0..255: 0.5 gives 128.
  auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Whether the point (x, y), in letter pixels from the text's top-left corner, is inside a letter.
bool insideText(const std::string& text, double x, double y) {
  if (x < 0 || y < 0 || y >= 7) return false;
  // x = 13.5 falls in cell 2 at column 1. Column 5 is the gap and is never lit.
  size_t cell = size_t(x / 6.0);  // five pixels of letter and one of space
  if (cell >= text.size()) return false;
  int column = int(x - 6.0 * double(cell));
  const Glyph* g = glyphOf(text[cell]);
  return g && column < 5 && g->rows[int(y)][column] == '1';
}

// Within 0.4 letter pixels of a letter: the soft dark rim that keeps the letters readable on
// bright ground.
bool nearText(const std::string& text, double x, double y) {
  // Tries a 3 x 3 grid of offsets (-0.4, 0, 0.4). The 0.41 bound lets the last step through
  // despite rounding in the repeated addition.
  for (double ox = -0.4; ox <= 0.41; ox += 0.4)
    for (double oy = -0.4; oy <= 0.41; oy += 0.4)
      if (insideText(text, x + ox, y + oy)) return true;
  return false;
}

SampleImage checkerImage() {
  SampleImage image{"scenes/checker.jpg", 128, 128, {}};
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      bool dark = (x < 64) != (y < 64);
      double base = dark ? 0.22 : 0.42;
      // Distance to the nearest edge of the 64-pixel square; the two outermost pixels of each
      // square get a brighter, bluish line.
      int edge = std::min({x % 64, y % 64, 63 - x % 64, 63 - y % 64});
      double line = edge < 2 ? 0.25 : 0.0;
      image.pixels.push_back(argb(1, base + line * 0.6, base + line * 0.8, base + 0.05 + line));
    }
  return image;
}

SampleImage stripesImage() {
  SampleImage image{"scenes/stripes.jpg", 128, 128, {}};
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // Diagonal bands repeat every 32 pixels along x + y, and v stays between 0.55 and 1.
      double wave = 0.5 + 0.5 * std::sin((x + y) * 2.0 * M_PI / 32.0);
      double v = 0.55 + 0.45 * wave;
      image.pixels.push_back(argb(1, v, v, v));
    }
  return image;
}

SampleImage sparkImage() {
  SampleImage image{"scenes/spark.png", 64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Offsets of the pixel centre from the image centre, measured in radii of 32 pixels.
      double dx = (x + 0.5 - 32) / 32, dy = (y + 0.5 - 32) / 32;
      double d = std::sqrt(dx * dx + dy * dy);
      double glow = d >= 1 ? 0 : std::pow(1 - d, 2.2);
      double core = std::exp(-d * d * 40);
      // The glow fades to zero at the radius and the core adds a tight bright spot; argb clamps
      // sums above 1.
      image.pixels.push_back(argb(1, glow * 1.0 + core, glow * 0.75 + core, glow * 0.35 + core));
    }
  return image;
}

}  // namespace

SampleImage textImage(const std::string& file, const std::string& text, int scale, int margin) {
  // Each letter takes six letter pixels, minus the last gap, plus margins. "VOLQ" at scale 8 and
  // margin 8 gives 4*48 - 8 + 16 = 200 wide by 7*8 + 16 = 72 high.
  int width = int(text.size()) * 6 * scale - scale + 2 * margin;
  int height = 7 * scale + 2 * margin;
  SampleImage image{file, width, height, {}};
  // Samples each pixel 4 x 4 times for antialiasing.
  const int samples = 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int hits = 0, near = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          double px = (x - margin + (sx + 0.5) / samples) / scale;
          double py = (y - margin + (sy + 0.5) / samples) / scale;
          if (insideText(text, px, py)) ++hits;
          if (nearText(text, px, py)) ++near;
        }
      double inside = double(hits) / (samples * samples);
      double rim = double(near) / (samples * samples);
      // Coverage from the rim alone gives at most 0.6 alpha. Then light = inside / alpha is 1
      // inside a letter and 0 on pure rim, so letters come out white and the rim dark blue (0,
      // 0.05, 0.2).
      double alpha = std::max(inside, rim * 0.6);
      double light = alpha > 0 ? inside / alpha : 0;
      image.pixels.push_back(argb(alpha, light, light * 0.95 + 0.05, light * 0.8 + 0.2 * rim));
    }
  return image;
}

std::vector<SampleImage> sampleImages() {
  return {checkerImage(), stripesImage(), sparkImage(), textImage("scenes/badge.png", "VOLQ", 8, 8),
          textImage("loading.png", "LOADING", 4, 6)};
}

}  // namespace volq_tools
