// IFF scene loading and one frame's sampling of a large scene: 300 object layers, 50 lights,
// 4 cameras, 20 emitters, channels of 3,000 frames in mixed runs. One frame's sampling takes
// every object's position, node rotation, scale and surfaces, and every light and camera.
// Two scenes: "moving" channels hold still and move in turns of 150 frames (20 runs over the
// scene), "dense" ones every 40 frames (150 runs), the worst case for the walk through the runs.
// The last line holds the goal figures: one frame's sampling in the last tenth of each scene
// (goal below 0.5 ms) and on average over the whole scene (below 0.3 ms), with the load times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "iff_sample_scene.h"
#include "iff_writer.h"
#include "run_times.h"
#include "scene/iff_access.h"
#include "scene/iff_model.h"
#include "scene/surface_records.h"

namespace {

const int FRAMES = 3000;

const std::string& scenePath(bool dense) {
  static std::string paths[2];
  std::string& path = paths[dense];
  if (path.empty()) {
    IffSampleSceneSize size;
    size.runPeriod = dense ? 40 : 300;
    size.moving = dense ? 20 : 150;
    size.objects = 300;
    size.lights = 50;
    size.cameras = 4;
    size.emitters = 20;
    size.frames = FRAMES;
    std::vector<uint8_t> bytes = writeIffSampleScene(size);
    const char* dir = getenv("TMPDIR");
    path = std::string(dir ? dir : "/tmp") + "/bench_iff_scene." + std::to_string(getpid()) + (dense ? ".dense" : "") +
           ".volq";
    if (bytes.empty() || iffWriteFile(path, bytes) != 0) {
      fprintf(stderr, "cannot write the benchmark scene\n");
      exit(1);
    }
    fprintf(stderr, "benchmark scene (%s): %zu bytes\n", dense ? "dense" : "moving", bytes.size());
  }
  return path;
}

void release(SceneHandle* h) {
  freeIffScene(static_cast<IffScene*>(h->model));
  freeSceneHandle(h);
}

void BM_LoadAndBind(benchmark::State& state) {
  const std::string& path = scenePath(state.range(0));
  for (auto _ : state) {
    SceneHandle* h = createIffSceneHandle(path.c_str());
    if (!h) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(h->model);
    release(h);
  }
}
BENCHMARK(BM_LoadAndBind)->ArgName("dense")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Everything the scene runtime samples for one frame at time t.
void sampleFrame(const SceneHandle* h, float t) {
  const ObjectAccess* o = h->objectTable;
  for (int32_t i = 0; i < o->objectCount(h); ++i) {
    benchmark::DoNotOptimize(o->objectParam(h, i, PARAM_POSITION, t));
    benchmark::DoNotOptimize(o->objectParam(h, i, PARAM_ROTATION_NODE, t));
    benchmark::DoNotOptimize(o->objectParam(h, i, PARAM_SCALE, t));
    o->objectSurfaces(h, i, surfaceFrameBuffer, t);
  }
  const LightAccess* l = h->lightTable;
  benchmark::DoNotOptimize(l->ambientColor(h, t));
  for (int32_t i = 0; i < l->lightCount(h); ++i) {
    float a, b;
    benchmark::DoNotOptimize(l->lightParam(h, i, PARAM_POSITION, t));
    benchmark::DoNotOptimize(l->lightParam(h, i, PARAM_ROTATION_NODE, t));
    benchmark::DoNotOptimize(l->lightColor(h, i, t));
    benchmark::DoNotOptimize(l->lightIntensity(h, i, t));
    benchmark::DoNotOptimize(l->lightRange(h, i, t));
    l->lightConeAngles(h, i, &a, &b, t);
    benchmark::DoNotOptimize(a + b);
  }
  const CameraAccess* c = h->cameraTable;
  benchmark::DoNotOptimize(h->sceneInfoTable->cameraIndexAt(h, t));
  for (int32_t i = 0; i < c->cameraCount(h); ++i) {
    float a, b;
    benchmark::DoNotOptimize(c->cameraParam(h, i, PARAM_POSITION, t));
    benchmark::DoNotOptimize(c->cameraParam(h, i, PARAM_ROTATION_NODE, t));
    c->cameraFov(h, i, &a, &b, t);
    benchmark::DoNotOptimize(a + b);
  }
  benchmark::ClobberMemory();
}

// range(0): the dense scene. Times move through the whole scene; range(1) = 1 keeps them in the
// last tenth, where every channel read walks the longest way through its runs.
void BM_OneFrameSampling(benchmark::State& state) {
  SceneHandle* h = createIffSceneHandle(scenePath(state.range(0)).c_str());
  if (!h) {
    state.SkipWithError("load failed");
    return;
  }
  const float length = FRAMES * 1000.0f / 30.0f;
  float start = state.range(1) ? length * 0.9f : 0.0f;
  float span = state.range(1) ? length * 0.1f : length;
  float t = 0.0f;
  for (auto _ : state) {
    sampleFrame(h, start + t);
    t += 16.67f;
    if (t >= span) t = 0.0f;
  }
  release(h);
}
BENCHMARK(BM_OneFrameSampling)
    ->ArgNames({"dense", "lastTenth"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printf("goal (ms; sampling goal: last tenth < 0.5, average < 0.3):");
  for (const char* scene : {"0", "1"}) {
    const std::string dense = std::string("dense:") + scene;
    printf(" %s scene: last tenth %.3f, average %.3f, load and bind %.2f;", *scene == '1' ? "dense" : "moving",
           reporter.seconds("BM_OneFrameSampling/" + dense + "/lastTenth:1") * 1e3,
           reporter.seconds("BM_OneFrameSampling/" + dense + "/lastTenth:0") * 1e3,
           reporter.seconds("BM_LoadAndBind/" + dense) * 1e3);
  }
  printf("\n");
  // The scenes are large; leave none behind.
  for (bool dense : {false, true}) remove(scenePath(dense).c_str());
  return 0;
}
