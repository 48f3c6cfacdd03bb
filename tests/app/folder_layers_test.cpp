// The folders of src/ stand in layers: a file includes only its own folder and the folders
// below it, so that no folder depends, directly or through others, on itself. Within a folder,
// no two modules include each other, directly or through others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// From the ground up. A new folder of src/ takes its place here.
const std::vector<std::string> kLayers = {
    "platform",            // the Linux stand-ins of Windows facilities
    "contained",           // the decoding service: third-party decoders in worker processes
    "common",              // messages, paths, id-indexed lists, engine handles, shared records
    "scene",               // the scene formats
    "shader_translation",  // Direct3D 9 shaders on OpenGL
    "engine",              // what the system adds to the engine, and the engine's decoders
    "material",            // surface materials and shader materials
    "screen",              // device start, setup, input, clock, camera rig, frame drawing
    "runtime",             // scene slots and what they hold
    "player",              // the demo player, the viewers, "-binary"
    "packaging",           // "-demoexe" and the packaged copy
    "app",                 // the program's entry and mode choice
};

struct Include {
  std::string file;  // relative to src/
  int line;
  std::string from;  // folder of the file
  std::string to;    // folder named by the include
  std::string toModule;  // the included header's base name
};

// Every `#include "folder/..."` of the files in src/'s folders.
std::vector<Include> folderIncludes(const fs::path& src) {
  std::vector<Include> includes;
  for (const fs::directory_entry& folder : fs::directory_iterator(src)) {
    if (!folder.is_directory()) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".h" && extension != ".cpp" && extension != ".c") continue;
      std::ifstream in(entry.path());
      std::string text;
      for (int line = 1; std::getline(in, text); ++line) {
        const std::string directive = "#include \"";
        if (text.compare(0, directive.size(), directive) != 0) continue;
        const size_t slash = text.find('/', directive.size());
        const size_t quote = text.find('"', directive.size());
        if (slash == std::string::npos || slash > quote) continue;
        const std::string header = text.substr(slash + 1, quote - slash - 1);
        includes.push_back({fs::relative(entry.path(), src).string(), line, folder.path().filename().string(),
                            text.substr(directive.size(), slash - directive.size()),
                            header.substr(0, header.rfind('.'))});
      }
    }
  }
  return includes;
}

// A path of nodes (folders or modules) that leads from `folder` back to itself, or none.
std::vector<std::string> cycleThrough(const std::map<std::string, std::set<std::string>>& graph,
                                      const std::string& folder) {
  std::vector<std::vector<std::string>> paths = {{folder}};
  std::set<std::string> seen;
  while (!paths.empty()) {
    std::vector<std::string> path = paths.back();
    paths.pop_back();
    auto next = graph.find(path.back());
    if (next == graph.end()) continue;
    for (const std::string& to : next->second) {
      std::vector<std::string> longer = path;
      longer.push_back(to);
      if (to == folder) return longer;
      if (seen.insert(to).second) paths.push_back(longer);
    }
  }
  return {};
}

TEST(FolderLayers, EveryIncludeGoesToTheFilesOwnFolderOrBelow) {
  const fs::path src = fs::path(VOLQ_SOURCE_DIR) / "src";
  for (const fs::directory_entry& folder : fs::directory_iterator(src))
    if (folder.is_directory())
      EXPECT_NE(std::find(kLayers.begin(), kLayers.end(), folder.path().filename().string()), kLayers.end())
          << "src/" << folder.path().filename().string() << " has no place among the layers";

  const std::vector<Include> includes = folderIncludes(src);
  ASSERT_GT(includes.size(), 100u);
  auto layerOf = [](const std::string& folder) {
    return std::find(kLayers.begin(), kLayers.end(), folder) - kLayers.begin();
  };
  for (const Include& include : includes)
    EXPECT_LE(layerOf(include.to), layerOf(include.from))
        << "src/" << include.file << ":" << include.line << " (" << include.from << ") includes "
        << include.to << "/, a folder above its own";
}

TEST(FolderLayers, NoFolderDependsOnItselfThroughOthers) {
  const fs::path src = fs::path(VOLQ_SOURCE_DIR) / "src";
  std::map<std::string, std::set<std::string>> graph;
  for (const Include& include : folderIncludes(src))
    if (include.from != include.to) graph[include.from].insert(include.to);
  for (const auto& node : graph) {
    const std::vector<std::string> cycle = cycleThrough(graph, node.first);
    std::string shown;
    for (const std::string& folder : cycle) shown += (shown.empty() ? "" : " -> ") + folder;
    EXPECT_TRUE(cycle.empty()) << "a cycle of folders: " << shown;
  }
}

// A module is a .h/.cpp pair by base name; it depends on another module of its folder when
// one of its files includes that module's header.
TEST(FolderLayers, NoModuleOfAFolderDependsOnItselfThroughOthers) {
  const fs::path src = fs::path(VOLQ_SOURCE_DIR) / "src";
  std::map<std::string, std::set<std::string>> graph;  // "folder/module" -> those it includes
  int edges = 0;
  for (const Include& include : folderIncludes(src)) {
    if (include.from != include.to) continue;
    const std::string file = fs::path(include.file).stem().string();
    if (file == include.toModule) continue;
    graph[include.from + "/" + file].insert(include.to + "/" + include.toModule);
    edges++;
  }
  ASSERT_GT(edges, 100);
  for (const auto& node : graph) {
    const std::vector<std::string> cycle = cycleThrough(graph, node.first);
    std::string shown;
    for (const std::string& module : cycle) shown += (shown.empty() ? "" : " -> ") + module;
    EXPECT_TRUE(cycle.empty()) << "a cycle of modules: " << shown;
  }
}

}  // namespace
