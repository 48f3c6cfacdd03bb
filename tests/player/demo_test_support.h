// demo_test_support: demo folders for the player's window tests: IFF scenes of sliding
// squares written with the demo fixture, their square meshes, and the ".demo.ini" beside them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "demo_fixture.h"
#include "iff_writer.h"
#include "support/test_paths.h"

// A scratch folder named after the current test.
inline std::string demoScratch() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  return scratchDirectory(std::string("player_") + info->test_suite_name() + "_" + info->name());
}

// Writes `scene` as `dir`/`file` with a white square mesh for each of its square sources.
inline void writeDemoScene(const std::string& dir, const std::string& file, const volq_tools::DemoScene& scene) {
  ASSERT_EQ(iffWriteFile(dir + "/" + file, volq_tools::demoSceneIff(scene)), 0);
  std::set<std::string> sources;
  for (const volq_tools::DemoSquare& s : scene.squares) sources.insert(s.source);
  for (const std::string& source : sources)
    writeTextFile(dir + "/" + source + ".layer1.x", volq_tools::glowingSquareX(2.0f, 1, 1, 1));
}

// A scene with a backdrop colour and `count` squares from one mesh, the first at x = `x0`.
inline volq_tools::DemoScene coloredScene(float r, float g, float b, int count = 1, float x0 = 0.0f) {
  volq_tools::DemoScene scene;
  scene.frameEnd = 300;
  scene.backdrop[0] = r;
  scene.backdrop[1] = g;
  scene.backdrop[2] = b;
  for (int i = 0; i < count; i++) {
    volq_tools::DemoSquare square;
    square.source = "square";
    square.name = "square " + std::to_string(i);
    square.x = x0 + 100.0f * static_cast<float>(i);
    scene.squares.push_back(square);
  }
  return scene;
}
