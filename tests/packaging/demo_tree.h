// demo_tree: a small demo of loose files for the packager and the embedded demo, and helpers
// to read what a packaged file carries.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/test_paths.h"

// The names a demo tree is written with; the defaults make the plain tree.
struct DemoTreeNames {
  std::string description = "d.demo.ini";
  std::string scenes = "scenes";  // the first part's scene directory
  std::string music = "music";    // "": the tune lies beside the description
  int endMs = 400;                // when the demo ends
  std::string tune;               // the bytes of "m.mp3"; "" for a 400 ms tone of 440 Hz as WAV
};

// Writes a playable demo under `base`: the description naming the scene directory (also in
// upper case, for an extra), "other", the music directory and "shaders", the files of each
// (square scenes, the tune as "m.mp3"), files that must not be packed, and "loading.png".
// Returns the description's path.
std::string writeDemoTree(const std::string& base, const DemoTreeNames& names = DemoTreeNames());

// The files of the plain tree's data cabinet, relative to its base.
std::vector<std::string> demoTreeDataFiles();


// Adds "CAB" resources (id, bytes) to the file at `path`; 0 or -1.
int addCabResources(const std::string& path, std::initializer_list<std::pair<uint32_t, std::string>> resources);

// The bytes of "CAB" resource `id` of the file at `path` ("" when it has none).
std::string cabResource(const std::string& path, uint32_t id);

// The cabinet gcab makes of the files `names` (relative to `directory`).
std::string makeCabinetOf(const std::string& directory, const std::vector<std::string>& names);

// Points the program's own file, where the embedded demo looks, at `path`.
void useAsOwnProgramFile(const std::string& path);
