// Loads of real .x meshes whose textures the engine cannot decode, or that are not there, as
// the program loads a mesh (its .x reader, textures found as Windows found them and decoded in
// workers), against the engine's own getMesh on the same files: assimp's test.x and the
// engine's earth.x, each with its texture renamed to a DDS file beside it, and test.x naming a
// texture that is missing. Every load starts with empty mesh and texture caches, as the load of
// another scene naming the same files would. Prints each time and the ratio ours / engine's.
#include <benchmark/benchmark.h>
#include <irrlicht/irrlicht.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "contained/contained_service.h"
#include "engine/mesh_file_loading.h"
#include "null_engine.h"
#include "run_times.h"

using namespace irr;

namespace {

struct Case {
  std::string name;
  std::string path;  // the mesh, its textures beside it
};

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A DDS header (128 bytes) of a 4 x 4 texture and its 16 texels.
std::string ddsFile() {
  std::string bytes = "DDS ";
  const uint32_t words[] = {124, 0x100f, 4, 4, 16, 0, 1};
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back((char)(w >> (8 * i)));
  bytes.resize(128, '\0');
  return bytes + std::string(64, '\x7f');
}

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The files of the cases in a directory of their own.
std::vector<Case> writeCases() {
  const std::string dir = (std::filesystem::temp_directory_path() / "volq_bench_x_textures").string();
  std::filesystem::create_directories(dir);
  std::vector<Case> cases;
  std::string test = readWhole("/usr/share/assimp/models/X/test.x");
  if (!test.empty()) {
    std::string dds = test;
    dds.replace(dds.find("test.png"), 8, "test.dds");
    write(dir + "/test_dds.x", dds);
    write(dir + "/test.dds", ddsFile());
    cases.push_back({"test.x, DDS texture", dir + "/test_dds.x"});
    std::string missing = test;
    missing.replace(missing.find("test.png"), 8, "none.png");
    write(dir + "/test_missing.x", missing);
    cases.push_back({"test.x, missing texture", dir + "/test_missing.x"});
  }
  FILE* earth = popen("zcat /usr/share/doc/libirrlicht-dev/media/earth.x.gz 2>/dev/null", "r");
  std::string text;
  char buffer[65536];
  size_t n;
  while (earth && (n = fread(buffer, 1, sizeof buffer, earth)) > 0) text.append(buffer, n);
  if (earth) pclose(earth);
  if (text.find("earth.jpg") != std::string::npos) {
    text.replace(text.find("earth.jpg"), 9, "earth.dds");
    write(dir + "/earth_dds.x", text);
    write(dir + "/earth.dds", ddsFile());
    cases.push_back({"earth.x, DDS texture", dir + "/earth_dds.x"});
  }
  return cases;
}

// One load from empty caches; false when no mesh came.
bool loadOnce(IrrlichtDevice* on, const std::string& path, bool ours) {
  scene::ISceneManager* scenes = on->getSceneManager();
  scenes->getMeshCache()->clear();
  on->getVideoDriver()->removeAllTextures();
  scene::IAnimatedMesh* mesh = ours ? loadMeshFile(scenes, path.c_str()) : scenes->getMesh(path.c_str());
  benchmark::DoNotOptimize(mesh);
  return mesh != nullptr;
}

void BM_Load(benchmark::State& state, Case c, bool ours) {
  IrrlichtDevice* engineOnly = nullptr;
  if (!ours) {
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_NONE;
    engineOnly = createDeviceEx(params);
  }
  IrrlichtDevice* on = ours ? device : engineOnly;
  loadOnce(on, c.path, ours);  // untimed: the first touch of fresh memory
  for (auto _ : state)
    if (!loadOnce(on, c.path, ours)) state.SkipWithError("not loaded");
  if (engineOnly) engineOnly->drop();
}

}  // namespace

int main(int argc, char** argv) {
  startContainedService();  // as the program does first
  startNullEngine();
  device->getLogger()->setLogLevel(ELL_NONE);
  const std::vector<Case> cases = writeCases();
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("ours/" + c.name).c_str(), BM_Load, c, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("engine/" + c.name).c_str(), BM_Load, c, false)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("%-28s %10s %12s %8s\n", "file", "ours ms", "engine ms", "ratio");
  for (const Case& c : cases) {
    const double ours = reporter.seconds("ours/" + c.name) * 1e3, engine = reporter.seconds("engine/" + c.name) * 1e3;
    std::printf("%-28s %10.3f %12.3f %8.2f\n", c.name.c_str(), ours, engine, engine > 0 ? ours / engine : 0.0);
  }
  stopNullEngine();
  return 0;
}
