// program_demo: the setup file, the demo description, the scene built from its description and
// the square mesh.
#include "support/program_demo.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "demo_fixture.h"
#include "iff_description.h"
#include "support/test_paths.h"

bool writeOnePartDemo(const std::string& dir, const std::string& sceneDescription, int partMs, std::string* error) {
  std::vector<uint8_t> scene;
  // When the description does not build, it returns before anything is written to `dir`, leaving
  // the message in `error`.
  if (!buildIffFromDescription(sceneDescription, &scene, error)) return false;
  std::filesystem::create_directories(dir + "/scenes");
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  // [part.end] starts at partMs, so the one part plays from 0 to partMs.
  writeTextFile(dir + "/d.demo.ini", "[part.one]\ntime = 0\ndirectory = scenes\nfilename = s.volq\n[part.end]\ntime = " +
                                         std::to_string(partMs) + "\n");
  writeTextFile(dir + "/scenes/s.volq", std::string(scene.begin(), scene.end()));
  // The file name matches what the program looks for from the scene's object; the arguments go
  // straight to glowingSquareX.
  writeTextFile(dir + "/scenes/square.layer1.x", volq_tools::glowingSquareX(2.0f, 1, 1, 1));
  return true;
}
