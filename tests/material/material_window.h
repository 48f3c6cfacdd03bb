// material_window: a real window for the material tests: the program's device, a camera on
// the origin, the test's scratch directory as the current one, a cube object as the scene runtime keeps one, image files and frames.
#pragma once

#include <gtest/gtest.h>
#include <irrlicht/irrlicht.h>

#include <array>
#include <list>
#include <string>

#include "runtime/objects.h"
#include "scene/surface_records.h"
#include "support/window_harness.h"

// The window's edge in pixels and the clear colour around what is drawn.
const int kMaterialWindowSize = 128;
const uint32_t kMaterialBackground = 0xFFFF00FF;

// One frame of the window.
struct MaterialFrame {
  FrameImage image;
  std::array<int, 3> at(int x, int y) const;     // red, green, blue
  std::array<int, 3> centre() const { return at(kMaterialWindowSize / 2, kMaterialWindowSize / 2); }
  int covered() const;                            // pixels that are not background
};

class MaterialWindow : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Draws the scene and reads it back before it is shown.
  MaterialFrame draw();

  // A new static object on a cube mesh of edge 40, turned so three faces show, stored nowhere.
  ObjectRecord* cubeObject();

  // Writes a w x h image of one colour into the test's scratch directory; returns its path.
  std::string writeImage(const std::string& name, irr::video::SColor colour, int w = 8, int h = 8);

  // A path in the test's scratch directory.
  std::string scratch(const std::string& name) const { return directory_ + "/" + name; }

  std::list<ObjectRecord> objects_;
  std::string directory_;
};

// A record without shader, images or flags.
SurfaceRecord blankSurface();

// Expects each of red, green and blue within `tolerance`.
void expectColour(const std::array<int, 3>& pixel, int red, int green, int blue, int tolerance, const char* what);
