// shader_demo_run: shader files played by the real program. A demo of one part shows a square
// (texture coordinates 0..1 across it) whose surface runs a shader; the frame
// probe reads back what the program shows, so a test compares the pixels of a shader with
// those of the same shader written another way.
//
//   ShaderDemo demo = playShaderDemo("case", "../shaders/a.vsh", {{"shaders/a.vsh", vsh}, {"shaders/a.psh", psh}});
//   EXPECT_EQ(demo.frame.pixels, reference.frame.pixels);
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/window_harness.h"

// Files of a demo folder: path in the folder and text.
using DemoFiles = std::vector<std::pair<std::string, std::string>>;

struct ShaderDemo {
  ProgramRun run;
  FrameImage frame;  // the last frame captured, rows from the top; no pixels when none was
  std::string directory;
};

// The window's size and the clear colour around the square.
const int kShaderDemoWidth = 160, kShaderDemoHeight = 120;

// Plays the demo `name` (a scratch folder of that name) whose square runs `shader` (named from
// the scenes folder, e.g. "../shaders/a.hlsl"), with `files` written into the demo folder and
// `setup` added to the description's [setup] section.
ShaderDemo playShaderDemo(const std::string& name, const std::string& shader, const DemoFiles& files,
                          const std::string& setup = "");

// Plays several demos at once, each as playShaderDemo; the results in the same order.
struct ShaderDemoCase {
  std::string name, shader;
  DemoFiles files;
  std::string setup;
};
std::vector<ShaderDemo> playShaderDemos(const std::vector<ShaderDemoCase>& cases);

// The pixel at (x, y) of the frame as red, green and blue 0..255.
void shaderDemoPixel(const ShaderDemo& demo, int x, int y, int rgb[3]);

// A w x h TGA picture (32 bits) whose red grows with x and green with y from 0 at the top-left
// pixel to 255 at the last; blue is `blue`.
std::string gradientPicture(int w, int h, int blue);
