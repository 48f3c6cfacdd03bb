// Demo playback: what loading a whole demo up front costs, and what one pass of the timeline
// costs while parts switch, extras come and go and fades start, with every part's scene
// resident. Runs on the engine's null driver, so the figures are the player's and the
// runtime's alone, without drawing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/engine_singletons.h"
#include "demo_fixture.h"
#include "iff_writer.h"
#include "null_engine.h"
#include "player/demo_player.h"
#include "player/demo_timeline.h"

namespace {

const int PARTS = 20;

// PARTS parts of `objects` sliding squares each, a part every 500 ms with an extra and a fade.
std::string writeDemo(int objects) {
  std::string dir = (std::filesystem::temp_directory_path() / "volq_bench_demo").string();
  std::filesystem::create_directories(dir);
  volq_tools::DemoScene scene;
  scene.frameEnd = 300;
  for (int i = 0; i < objects; i++) {
    volq_tools::DemoSquare square;
    square.source = "square";
    square.name = "square " + std::to_string(i);
    square.x = static_cast<float>(i);
    scene.squares.push_back(square);
  }
  iffWriteFile(dir + "/part.volq", volq_tools::demoSceneIff(scene));
  std::string mesh = volq_tools::glowingSquareX(1.0f, 1, 1, 1);
  iffWriteFile(dir + "/square.layer1.x", std::vector<uint8_t>(mesh.begin(), mesh.end()));
  std::string ini;
  for (int p = 0; p < PARTS; p++) {
    std::string t = std::to_string(p * 500);
    ini += "[part" + std::to_string(p) + "]\ntime = " + t + "\nfilename = part.volq\n" +
           "extra.0.directory = .\nextra.0.filename = part.volq\nextra.0.time = " + std::to_string(p * 500 + 100) +
           "\nextra.0.length = 300\nfader.0.time = " + t + "\nfader.0.length = 200\nfader.0.fadelength = 200\n";
  }
  ini += "[part.end]\ntime = " + std::to_string(PARTS * 500) + "\n";
  iffWriteFile(dir + "/bench.demo.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
  return dir + "/bench.demo.ini";
}

}  // namespace

static void BM_PrepareAndReleaseDemo(benchmark::State& state) {
  std::string path = writeDemo(static_cast<int>(state.range(0)));
  startNullEngine();
  std::unique_ptr<DemoScript> script(new DemoScript{});
  for (auto _ : state) {
    if (prepareDemo(script.get(), path.c_str()) != 0) {
      state.SkipWithError("demo did not load");
      break;
    }
    releaseDemo(script.get());
  }
  state.counters["scenes"] = 2 * PARTS;
  state.counters["objects"] = double(2 * PARTS * state.range(0));
  stopNullEngine();
}
BENCHMARK(BM_PrepareAndReleaseDemo)->Arg(10)->Arg(24)->Unit(benchmark::kMillisecond);

// One pass every 16 ms of demo time, through every part switch, extra and fade, and again.
static void BM_TimelinePass(benchmark::State& state) {
  std::string path = writeDemo(static_cast<int>(state.range(0)));
  startNullEngine();
  std::unique_ptr<DemoScript> script(new DemoScript{});
  if (prepareDemo(script.get(), path.c_str()) != 0) {
    state.SkipWithError("demo did not load");
    return;
  }
  DemoTimeline timeline;
  uint32_t now = 0;
  beginDemoTimeline(&timeline, now);
  for (auto _ : state) {
    now += 16;
    if (stepDemoTimeline(&timeline, script.get(), now)) {
      for (int p = 0; p < script->partCount; p++) {
        script->parts[p].faders[0].done = script->parts[p].faders[0].active = 0;
        script->parts[p].extras[0].visible = 0;
      }
      beginDemoTimeline(&timeline, now);
    }
  }
  state.counters["objects per part"] = double(state.range(0));
  releaseDemo(script.get());
  stopNullEngine();
}
BENCHMARK(BM_TimelinePass)->Arg(10)->Arg(24)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
