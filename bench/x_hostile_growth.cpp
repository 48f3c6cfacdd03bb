// Load times of generated .x files that grow one construct each, the kind a hostile file repeats
// to make a loader's work grow faster than the file: frames named once, shared frames, frames
// linked into a deep chain, frames that try to close a loop, a shared joint with weights,
// material references, keys out of order, animations and weight lists of one joint. Each is
// loaded by the system's loader (the engine's finalize included) at three sizes; the table at
// the end gives each size's bytes, milliseconds and milliseconds per 100 KB, which should stay
// level as the file grows (or the file is refused, marked so).
#include <benchmark/benchmark.h>
#include <irrlicht/irrlicht.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/x_mesh_file_loader.h"
#include "mesh_image_load.h"
#include "run_times.h"
#include "support/hostile_meshes.h"

using namespace irr;

namespace {

struct Construct {
  const char* name;
  std::function<std::string(int)> make;
  int sizes[3];
};

const Construct kConstructs[] = {
    {"frames named once", xFramesNamedOnce, {5000, 20000, 80000}},
    {"shared frame levels", [](int n) { return xSharedFrameLevels(n, false); }, {8, 16, 26}},
    {"the same, named once", [](int n) { return xSharedFrameLevels(n, true); }, {8, 16, 26}},
    {"frames linked deep", xFramesLinkedDeep, {250, 1000, 4000}},
    {"loop-closing frames", xLoopClosingFrames, {1000, 4000, 16000}},
    {"shared weighted joint", [](int n) { return xSharedWeightedJoint(6, n); }, {1000, 4000, 16000}},
    {"material references", xMaterialReferences, {1000, 4000, 16000}},
    {"keys out of order", xKeysOutOfOrder, {5000, 20000, 80000}},
    {"animations of one joint", xAnimationsOfOneJoint, {5000, 20000, 80000}},
    {"weight lists of one joint", xWeightListsOfOneJoint, {5000, 20000, 80000}},
};

struct Row {
  std::string name;  // as registered
  const Construct* construct;
  int size;
  size_t bytes;
  bool loaded;
};

std::vector<Row> rows;

IrrlichtDevice* device = nullptr;
volq::CXMeshFileLoader* loader = nullptr;

}  // namespace

int main(int argc, char** argv) {
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_NULL;
  params.LoggingLevel = ELL_NONE;
  device = createDeviceEx(params);
  loader = new volq::CXMeshFileLoader(device->getSceneManager(), device->getFileSystem(), nullptr);
  for (const Construct& construct : kConstructs) {
    for (int size : construct.sizes) {
      const std::string image = construct.make(size);
      Row row{std::string(construct.name) + "/" + std::to_string(size), &construct, size, image.size(),
              loadMeshImage(device, loader, image, "growth.x")};
      rows.push_back(row);
      benchmark::RegisterBenchmark(row.name.c_str(), [image](benchmark::State& state) {
        for (auto _ : state) loadMeshImage(device, loader, image, "growth.x");
      })->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-28s %9s %10s %10s %12s\n", "construct", "count", "KB", "ms", "ms per 100KB");
  for (const Row& row : rows) {
    const double ms = reporter.seconds(row.name) * 1e3;
    if (ms == 0) continue;
    std::printf("%-28s %9d %10.1f %10.3f %12.3f%s\n", row.construct->name, row.size, row.bytes / 1024.0, ms,
                ms / (row.bytes / 102400.0), row.loaded ? "" : "  (refused)");
  }
  loader->drop();
  device->drop();
  return 0;
}
