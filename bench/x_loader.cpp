// Load times of .x files: the system's loader against the engine's own, on Debian's assimp
// test models, on a binary mesh whose materials name textures that are not there, and on a
// generated mesh of 211,600 vertices in the text and binary encodings. Prints each time (the
// fastest of three interleaved rounds) and the ratio ours / engine's; the last line holds the
// goal figures: the worst ratio of the real files and the missing-texture mesh (goal 0.8 at
// most) and the text grid's (0.6 at most).
#include <benchmark/benchmark.h>
#include <irrlicht/irrlicht.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/x_mesh_file_loader.h"
#include "run_times.h"
#include "x_writer.h"

using namespace irr;

namespace {

struct Case {
  std::string name;
  std::string image;
  bool real;  // a file as users have them (not the large generated grids)
};

IrrlichtDevice* nullDevice() {
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_NULL;
  params.LoggingLevel = ELL_NONE;
  return createDeviceEx(params);
}

// The engine's own loader for ".x" on a device where nothing was added.
scene::IMeshLoader* enginesLoader(IrrlichtDevice* device) {
  scene::ISceneManager* smgr = device->getSceneManager();
  for (u32 i = 0; i < smgr->getMeshLoaderCount(); ++i)
    if (smgr->getMeshLoader(i)->isALoadableFileExtension("mesh.x")) return smgr->getMeshLoader(i);
  return nullptr;
}

// One load of `image` as the file `name`, the mesh dropped; false when it was not loaded.
bool loadImage(IrrlichtDevice* device, scene::IMeshLoader* loader, const std::string& image,
               const std::string& name) {
  io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
      (void*)image.data(), (s32)image.size(), name.c_str(), false);
  scene::IAnimatedMesh* mesh = loader->createMesh(file);
  benchmark::DoNotOptimize(mesh);
  const bool loaded = mesh != nullptr;
  if (mesh) mesh->drop();
  file->drop();
  return loaded;
}

void loadOnce(benchmark::State& state, IrrlichtDevice* device, scene::IMeshLoader* loader,
              const std::string& image, const std::string& name) {
  // One load first, untimed: the first touch of fresh memory can cost more than a load, and
  // alone it would make up a run of one iteration.
  loadImage(device, loader, image, name);
  for (auto _ : state)
    if (!loadImage(device, loader, image, name)) state.SkipWithError("not loaded");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Case> cases;
  const char* models[] = {"test.x", "test_cube_text.x", "test_cube_binary.x", "fromtruespace_bin32.x",
                          "kwxport_test_cubewithvcolors.x", "anim_test.x", "Testwuson.X",
                          "BCN_Epileptic.X"};
  for (const char* model : models) {
    std::ifstream in(std::string("/usr/share/assimp/models/X/") + model, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!bytes.str().empty()) cases.push_back({model, bytes.str(), true});
  }
  // Four materials, each naming a texture that is in no folder: every look-up fails.
  cases.push_back({"missing_textures_bin32.x",
                   volq_tools::xTextToBinary(volq_tools::xGridText(4, 32, "maps\\\\missing"), 4), true});
  const std::string gridText = volq_tools::xGridText(4, 230);
  const std::string textGrid = "grid_211600_text.x";
  cases.push_back({textGrid, gridText, false});
  cases.push_back({"grid_211600_bin32.x", volq_tools::xTextToBinary(gridText, 4), false});
  cases.push_back({"grid_211600_bin64.x", volq_tools::xTextToBinary(gridText, 8), false});

  IrrlichtDevice* device = nullDevice();
  scene::IMeshLoader* engine = enginesLoader(device);
  volq::CXMeshFileLoader* ours =
      new volq::CXMeshFileLoader(device->getSceneManager(), device->getFileSystem(), nullptr);
  // Textures named by the models are looked up beside them, as when they are loaded from disk.
  device->getFileSystem()->changeWorkingDirectoryTo("/usr/share/assimp/models/X");

  // Rounds of both loaders in turn, the fastest run of each kept: a slow spell of a shared
  // machine then falls on both alike instead of on one side of a ratio.
  const int rounds = 3;
  for (int round = 0; round < rounds; ++round) {
    for (const Case& c : cases) {
      benchmark::RegisterBenchmark(("ours/" + c.name).c_str(), [&, c](benchmark::State& s) {
        loadOnce(s, device, ours, c.image, c.name);
      })->Unit(benchmark::kMillisecond)->MinTime(0.2);
      benchmark::RegisterBenchmark(("engine/" + c.name).c_str(), [&, c](benchmark::State& s) {
        loadOnce(s, device, engine, c.image, c.name);
      })->Unit(benchmark::kMillisecond)->MinTime(0.2);
    }
  }
  benchmark::Initialize(&argc, argv);
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-32s %12s %12s %8s\n", "file", "ours ms", "engine ms", "ratio");
  double worstRatio = 0, textGridRatio = 0;
  std::string worstName = "-";
  for (const Case& c : cases) {
    const double a = reporter.fastest("ours/" + c.name), b = reporter.fastest("engine/" + c.name);
    if (a <= 0 || b <= 0) continue;
    std::printf("%-32s %12.3f %12.3f %8.3f\n", c.name.c_str(), a * 1e3, b * 1e3, a / b);
    if (c.real && a / b > worstRatio) {
      worstRatio = a / b;
      worstName = c.name;
    }
    if (c.name == textGrid) textGridRatio = a / b;
  }
  std::printf("goal: worst real-file ratio %.3f (%s), goal <= 0.8; text grid ratio %.3f, goal <= 0.6\n",
              worstRatio, worstName.c_str(), textGridRatio);
  ours->drop();
  device->drop();
  return 0;
}
