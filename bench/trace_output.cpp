// Trace output: a trace-heavy load (100,000 lines, as debugPrintf and as the engine's printf
// write them) into a file, with standard output buffered in blocks (the C library's default for
// a file) and by line (what the program sets, so that no line is lost to a signal). Prints the
// time per line of each on standard error.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "common/messages.h"

namespace {

const int LINES = 100000;

// Sends standard output to a fresh file with buffering `mode`.
void writeToFile(int mode) {
  std::string path = "/tmp/volq-bench-trace-" + std::to_string(getpid()) + ".txt";
  if (!freopen(path.c_str(), "w", stdout)) return;
  setvbuf(stdout, nullptr, mode, BUFSIZ);
  unlink(path.c_str());
}

void traceLines(benchmark::State& state) {
  writeToFile((int)state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < LINES; i++) {
      if (state.range(1)) printf("[Shader:shaders/pulse.hlsl] [0:float4x4] [1:World] [%d:vertex]\n", i);
      else debugPrintf("Scene slot %d: object id=%d 'square:Layer1' loaded", i % 60, i);
    }
  }
  fflush(stdout);
  state.SetItemsProcessed(state.iterations() * LINES);
  state.counters["ns_per_line"] = benchmark::Counter((double)state.iterations() * LINES,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Args: buffering (_IOFBF 0, _IOLBF 1), then 0 for debugPrintf lines, 1 for printf lines.
BENCHMARK(traceLines)->Args({_IOFBF, 0})->Args({_IOLBF, 0})->Args({_IOFBF, 1})->Args({_IOLBF, 1})
    ->Unit(benchmark::kMillisecond);

// The figures go to standard error: standard output is the file the lines are written to.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
