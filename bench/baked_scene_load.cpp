// Baked scene loading: a long text scene (40 animated meshes, 8 lights, 1,500 frames) against
// its binary cache. Prints both load times, the text load against its goal (under 300 ms),
// and how many times faster the cache loads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scene/baked_binary.h"
#include "scene/baked_scene.h"

namespace {

// The written scene's sizes: 40 meshes with three keys per frame and 8 lights with two, plus the
// camera's two. That makes 180,000 + 24,000 + 3,000 = 207,000 keyed lines.
const int MESHES = 40;
const int LIGHTS = 8;
const int FRAMES = 1500;

// main sets these before RunSpecifiedBenchmarks, and both benchmarks read them, so they must be
// filled before any benchmark runs.
std::string textPath;
std::string cachePath;
// RatioReporter fills these with seconds per load. They stay 0 for a benchmark that did not
// report, and main uses that to leave out the ratio line.
double textSeconds = 0;
double cacheSeconds = 0;

// Every mesh moves, turns and scales on every frame; every light moves and turns.
void writeTextScene(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return;
  // frameend is FRAMES - 1 because frames count from 0, so the keys pos.0 through pos.1499 cover
  // the range exactly.
  fprintf(f, "[Scene]\nname = Bench\nfps = 30\nframestart = 0\nframeend = %d\nframestep = 1\n", FRAMES - 1);
  fprintf(f, "totallights = %d\ntotalmeshs = %d\n[Camera]\nfovAngles.0 = 50 40\n", LIGHTS, MESHES);
  for (int k = 0; k < FRAMES; k++) fprintf(f, "pos.%d = %g 2 -3\nrot.%d = %g 10 0\n", k, k * 0.1, k, k * 0.5);
  for (int m = 0; m < MESHES; m++) {
    fprintf(f, "[Mesh.%d]\nname = mesh%d\nfilename = objects/mesh%d.lwo\nisanimated = 1\nisscalechange = 1\n", m, m, m);
    for (int k = 0; k < FRAMES; k++) {
      // Each mesh gets its own x offset m and z rotation 2m, so no two meshes write the same
      // values. Scale grows by 0.001 a frame, reaching 1 + 1499 × 0.001 = 2.499 at the last frame.
      fprintf(f, "pos.%d = %g %g 1\nrot.%d = %g 0 %g\nscale.%d = 1 %g 1\n", k, m + k * 0.01, k * 0.02, k, k * 0.3,
              m * 2.0, k, 1 + k * 0.001);
    }
  }
  for (int l = 0; l < LIGHTS; l++) {
    fprintf(f, "[Light.%d]\nname = light%d\ntype = 2\nflags = 1 1 1 1 1 1\nrange = 100\n", l, l);
    for (int k = 0; k < FRAMES; k++) fprintf(f, "pos.%d = %d %g 5\nrot.%d = 0 %g 0\n", k, l, k * 0.05, k, k * 0.2);
  }
  fclose(f);
}

void BM_LoadTextScene(benchmark::State& state) {
  for (auto _ : state) {
    BakedScene* scene = loadBakedScene(textPath.c_str());
    if (!scene) state.SkipWithError("the text scene did not load");
    freeBakedScene(scene);
  }
}

// The same loader is given the .bin path, so the two timings differ only in the file handed to it.
void BM_LoadCache(benchmark::State& state) {
  for (auto _ : state) {
    BakedScene* scene = loadBakedScene(cachePath.c_str());
    if (!scene) state.SkipWithError("the cache did not load");
    freeBakedScene(scene);
  }
}

// Keeps the real time per iteration of each benchmark for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Real time over iterations gives seconds per load; for example, 2.4 s over 12 iterations is
      // 0.2 s.
      double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (run.benchmark_name().find("LoadTextScene") != std::string::npos) textSeconds = seconds;
      if (run.benchmark_name().find("LoadCache") != std::string::npos) cacheSeconds = seconds;
    }
    // The figures are kept before the base class prints its table.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_LoadTextScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCache)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const char* tmp = getenv("TMPDIR");
  // One directory per process id, so runs at the same time do not share files. An unset or empty
  // TMPDIR falls back to /tmp.
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/volq_bench_baked_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  textPath = dir + "/bench.lws.ini";
  cachePath = textPath + ".bin";
  writeTextScene(textPath);
  // The cache is built once from a text load before any timing. If the text fails to load or the
  // binary write fails, nothing is timed and the program exits with 1.
  BakedScene* scene = loadBakedScene(textPath.c_str());
  if (!scene || writeBakedSceneBinary(scene, cachePath.c_str()) != 0) {
    fprintf(stderr, "could not build the benchmark scene in %s\n", dir.c_str());
    return 1;
  }
  freeBakedScene(scene);
  printf("text scene %ju bytes, cache %ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size(textPath)),
         static_cast<uintmax_t>(std::filesystem::file_size(cachePath)));
  // Flushed so the size line comes out ahead of the benchmark library's own output.
  fflush(stdout);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Both figures must be positive: one left at 0 would give no meaningful ratio, or a division by
  // zero.
  if (textSeconds > 0 && cacheSeconds > 0) {
    printf("text load %.1f ms (goal: under 300 ms), cache load %.3f ms: the cache loads %.0f times faster\n",
           textSeconds * 1e3, cacheSeconds * 1e3, textSeconds / cacheSeconds);
  }
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing at exit.
  std::filesystem::remove_all(dir, ec);
  return 0;
}
