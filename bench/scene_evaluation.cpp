// Scene evaluation: the cost of bringing one loaded slot to a new time, as every frame of a
// demo does for the current part, with many moving objects, lights and emitters. Runs on the
// engine's null driver, so the figures are the runtime's and the scene sampling's alone.
#include <benchmark/benchmark.h>

#include <irrlicht/irrlicht.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "iff_writer.h"
#include "null_engine.h"
#include "runtime/scene_evaluation.h"
#include "runtime/scene_slots.h"

using namespace irr;

namespace {

// 600 frames at 30 fps is 20,000 ms of scene time.
const int FRAMES = 600;

// Values repeat every 97 frames, so frame 100 gives base + 3 × step. Every channel keeps changing
// throughout the 600 frames.
std::vector<float> wave(float base, float step) {
  std::vector<float> v;
  for (int f = 0; f < FRAMES; f++) v.push_back(base + step * float(f % 97));
  return v;
}

// One group per item, named after the item's NAME chunk. Position and rotation start at seed and
// scale at 1. Channel c steps by 0.01 × (c + 1), so Scale.Z steps by 0.09.
void item(IffWriter* w, const std::string& name, float seed) {
  iffOpenGroup(w, "Volq.World:" + name);
  const char* channels[] = {"Position.X", "Position.Y", "Position.Z", "Rotation.H", "Rotation.P",
                            "Rotation.B", "Scale.X",    "Scale.Y",    "Scale.Z"};
  for (int c = 0; c < 9; c++) iffChannel(w, channels[c], wave(c >= 6 ? 1.0f : seed, 0.01f * float(c + 1)));
  iffCloseChunk(w);
}

// A scene of `objects` boxes, 8 lights and 4 emitters, all moving, in a scratch directory.
std::string writeScene(int objects) {
  std::string dir = (std::filesystem::temp_directory_path() / "volq_bench_evaluation").string();
  std::filesystem::create_directories(dir);
  // The mesh file holds one triangle: three points and one polygon, the counts each object record
  // declares below.
  FILE* x = fopen((dir + "/box.layer1.x").c_str(), "w");
  fputs("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n", x);
  fclose(x);
  IffWriter w;
  iffBeginForm(&w);
  iffOpenChunk(&w, "SCEN");
  iffOpenChunk(&w, "PRPS");
  iffPropInt(&w, "frameEnd", FRAMES - 1);
  iffPropFloat(&w, "framesPerSecond", 30.0f);
  iffCloseChunk(&w);
  iffCloseChunk(&w);
  for (int i = 0; i < objects; i++) {
    iffOpenChunk(&w, "OBJE");
    iffStringChunk(&w, "NAME", "box:Layer1 " + std::to_string(i));
    iffStringChunk(&w, "FNAM", "box.lwo");
    iffOpenChunk(&w, "PRPS");
    iffPropInt(&w, "numPoints", 3);
    iffPropInt(&w, "numPolygons", 1);
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }
  for (int i = 0; i < 8; i++) {
    iffOpenChunk(&w, "LIGH");
    iffStringChunk(&w, "NAME", "L" + std::to_string(i));
    iffOpenChunk(&w, "PRPS");
    iffPropInt(&w, "type", i % 3);
    iffPropInt(&w, "falloff", 1);
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }
  iffOpenChunk(&w, "CAME");
  iffStringChunk(&w, "NAME", "C");
  iffCloseChunk(&w);
  for (int i = 0; i < 4; i++) {
    iffOpenChunk(&w, "FXEM");
    iffStringChunk(&w, "NAME", "E" + std::to_string(i));
    iffOpenChunk(&w, "PRPS");
    iffPropString(&w, "HyperVoxelImage", "spark.bmp");
    iffPropFloat(&w, "BirthRate", 50);
    iffCloseChunk(&w);
    iffCloseChunk(&w);
  }
  // The channel groups come after all the records and use the same names, so every object, light
  // and emitter and the camera is animated.
  for (int i = 0; i < objects; i++) item(&w, "box:Layer1 " + std::to_string(i), float(i));
  for (int i = 0; i < 8; i++) item(&w, "L" + std::to_string(i), float(i));
  for (int i = 0; i < 4; i++) item(&w, "E" + std::to_string(i), float(i));
  item(&w, "C", 0);
  std::vector<uint8_t> bytes = iffEndForm(&w);
  iffWriteFile(dir + "/scene.volq", bytes);
  return dir;
}

// The program's singletons on a null-driver device, and the emitters' particle image.
void startEngineWithSpark() {
  startNullEngine();
  // A 4 × 4 white image saved as spark.bmp in the current directory, the name the emitters give as
  // HyperVoxelImage.
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
  image->fill(video::SColor(255, 255, 255, 255));
  driver->writeImageToFile(image, "spark.bmp");
  image->drop();
}

}  // namespace

static void BM_EvaluateSlot(benchmark::State& state) {
  std::string dir = writeScene(static_cast<int>(state.range(0)));
  // The move into the scratch directory comes first, so that spark.bmp is written beside
  // scene.volq and the relative "scene.volq" below is found.
  if (chdir(dir.c_str()) != 0) {
    state.SkipWithError("no scratch directory");
    return;
  }
  startEngineWithSpark();
  if (loadSceneSlot("scene.volq", 0, 1, 0, 0, 0, dir.c_str(), 0) != 0) {
    state.SkipWithError("scene did not load");
    return;
  }
  // The slot is shown before the first evaluation.
  showSceneSlot(0);
  int32_t t = 0;
  for (auto _ : state) {
    // Time wraps at 20,000 ms, so one pass of 16 ms steps takes 1,250 iterations before starting
    // again at the scene's beginning.
    t = (t + 16) % (FRAMES * 1000 / 30);
    evaluateSceneSlot(0, t);
  }
  state.counters["objects"] = double(state.range(0));
  // The slot is unloaded while the engine is still running, and the engine is stopped after it.
  unloadSceneSlot(0);
  stopNullEngine();
}
BENCHMARK(BM_EvaluateSlot)->Arg(10)->Arg(200)->Arg(900)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
