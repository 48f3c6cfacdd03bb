// demo_fixture: small demo content for tests: a flat glowing square mesh and IFF scenes with a
// backdrop colour, a camera and items that slide and spin frame by frame (by default one unit
// along X per frame, so that the time a scene was evaluated at can be read off a node's
// position).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace volq_tools {

// A text .x square of half size `half` in the XY plane, both sides drawn, black diffuse and
// emissive (r, g, b): it shows that colour with or without lights.
std::string glowingSquareX(float half, float r, float g, float b);

struct DemoSquare {
  std::string source;  // source object: mesh file source.layer1.x
  std::string name;    // item name, the source's when empty; items of one scene differ by name
  float x = 0, y = 0, z = 0;
  float slide[3] = {1, 0, 0};  // units per frame from (x, y, z)
  float spin = 0;              // degrees of heading per frame
  float tilt = 0;              // pitch in degrees, held
};

struct DemoScene {
  int frameEnd = 30;
  float fps = 30.0f;
  float backdrop[3] = {0, 0, 0};  // 0..1
  float cameraZ = -20.0f;         // the camera looks along +Z from (0, 0, cameraZ)
  float fovDegrees = 60.0f;
  std::vector<DemoSquare> squares;
};

// The IFF scene file bytes of `scene`.
std::vector<uint8_t> demoSceneIff(const DemoScene& scene);

}  // namespace volq_tools
