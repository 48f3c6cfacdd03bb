// demo_tree: a small demo of loose files for the packager and the embedded demo, and helpers
// to read what a packaged file carries.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "support/test_paths.h"

// Writes a playable demo of 400 ms under `base`: "d.demo.ini" naming scenes (also as SCENES
// for an extra), other, music and shaders, the files of each (square scenes, a tone), files
// that must not be packed, and "loading.png". Returns the description's path.
std::string writeDemoTree(const std::string& base);


// Adds "CAB" resources (id, bytes) to the file at `path`; 0 or -1.
int addCabResources(const std::string& path, std::initializer_list<std::pair<uint32_t, std::string>> resources);

// The bytes of "CAB" resource `id` of the file at `path` ("" when it has none).
std::string cabResource(const std::string& path, uint32_t id);

// The cabinet gcab makes of `patterns` in `directory`.
std::string makeCabinetOf(const std::string& directory, const std::string& patterns);

// Points the program's own file, where the embedded demo looks, at `path`.
void useAsOwnProgramFile(const std::string& path);
