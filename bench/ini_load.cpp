// Ini loading: a demo description of 60,000 keys (64 parts, each with every extra and fader
// key and the notes an authoring tool leaves) read into the demo record. Prints the load time
// against its goal of well under 100 ms on the last line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "player/demo_script.h"

namespace {

// The total number of keys, counting the two in [Setup]. The last part takes whatever remains, so
// the file holds exactly KEYS.
const int KEYS = 60000;
const int PARTS = 64;

std::string demoPath;
double demoSeconds = 0;

// Writes the description and returns how many keys it holds.
int writeDemo(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return 0;
  // Starts at 2 for musicdirectory and shadersdirectory.
  int keys = 2;
  fprintf(f, "; written for the benchmark\n[Setup]\nmusicdirectory = music\nshadersdirectory = shaders\n");
  // (60000 - 2) / 64 = 937 keys for each part but the last.
  const int perPart = (KEYS - keys) / PARTS;
  for (int p = 0; p < PARTS; p++) {
    int written = 0;
    fprintf(f, "\n[Part.%d]\ntime = %d\nmusic = track%d.ogg\ndirectory = scenes/part%d\n", p, p * 4000, p % 4, p);
    fprintf(f, "filename = part%d.lws.ini\ncamerarange = 0.1 5000\n", p);
    // The five part keys: time, music, directory, filename and camerarange.
    written += 5;
    for (int n = 0; n < 20; n++) {
      fprintf(f, "extra.%d.directory = overlays\nextra.%d.filename = overlay%d.volq\n", n, n, n);
      fprintf(f, "extra.%d.time = %d\nextra.%d.length = 500\nextra.%d.reuseobjects = 0\n", n, n * 100, n, n);
      fprintf(f, "extra.%d.flushobjects = 1\n", n);
      fprintf(f, "fader.%d.time = %d\nfader.%d.length = 300\nfader.%d.fadelength = 200\n", n, n * 150, n, n);
      // The value is followed by a ';' note on the same line, so the loader meets trailing notes
      // in its timed work.
      fprintf(f, "fader.%d.color = 0x%06X ; colour\nfader.%d.fadein = %d\n", n, n * 0x0A0B0C, n, n % 2);
      // Six extra keys and five fader keys for each n, so 20 × 11 + 5 = 225 keys per part.
      written += 11;
    }
    // An ordinary part gets 937 - 225 = 712 notes. The last gets what is left: keys is 2 + 63 ×
    // 937 = 59,033 by then, so 60,000 - 59,033 - 225 = 742.
    int notes = (p == PARTS - 1 ? KEYS - keys : perPart) - written;
    for (int k = 0; k < notes; k++) fprintf(f, "note.%d = \"edited in pass %d\"\n", k, k % 7);
    keys += written + notes;
  }
  fclose(f);
  return keys;
}

void BM_LoadDemoDescription(benchmark::State& state) {
  std::unique_ptr<DemoScript> script(new DemoScript{});
  for (auto _ : state) {
    // A load that reports success but finds a different number of parts also counts as a failure.
    if (loadDemoScript(script.get(), demoPath.c_str()) != 0 || script->partCount != PARTS) {
      state.SkipWithError("the demo description did not load");
      break;
    }
  }
}

// Records real seconds per iteration of the load for the closing line, then prints the table as
// usual.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.benchmark_name().find("LoadDemoDescription") != std::string::npos)
        demoSeconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_LoadDemoDescription)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const char* tmp = getenv("TMPDIR");
  // One directory per process id; an unset or empty TMPDIR falls back to /tmp.
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/volq_bench_ini_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  demoPath = dir + "/bench.demo.ini";
  int keys = writeDemo(demoPath);
  printf("demo description: %d keys, %ju bytes\n", keys,
         static_cast<uintmax_t>(std::filesystem::file_size(demoPath)));
  fflush(stdout);

  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  // Printed after the cleanup, and only when the benchmark reported a time.
  if (demoSeconds > 0) printf("demo description of %d keys: %.2f ms to load (goal: under 100 ms)\n", keys, demoSeconds * 1e3);
  return 0;
}
