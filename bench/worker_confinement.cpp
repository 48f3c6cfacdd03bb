// What confining the contained service's processes costs: a worker's confinement before its
// first job (goal under 2 ms), timed inside a worker forked from a confined starter as the
// service forks them, and the starter's, taken once per run of the program. The last line
// gives the medians. The benchmark process stands for the starter: after the starter's
// measure it confines itself (it can write no file afterwards, --benchmark_out included).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "contained/worker_confinement.h"

namespace {

std::map<std::string, std::vector<double>> samples;

double nowSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// Seconds `confine` takes in a child forked now; -1 when the child could not tell.
double inChild(void (*confine)()) {
  int result[2];
  if (pipe(result) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    const double start = nowSeconds();
    if (confine) confine();
    const double seconds = nowSeconds() - start;
    _exit(write(result[1], &seconds, sizeof seconds) == sizeof seconds ? 0 : 1);
  }
  close(result[1]);
  double seconds = -1;
  if (child < 0 || read(result[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(result[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return seconds;
}

void measure(benchmark::State& state, const std::string& name, void (*confine)()) {
  for (auto _ : state) {
    const double seconds = inChild(confine);
    if (seconds < 0) {
      state.SkipWithError("the child did not answer");
      break;
    }
    state.SetIterationTime(seconds);
    samples[name].push_back(seconds);
  }
}

void BM_StarterConfinement(benchmark::State& state) { measure(state, "starter", confineContainedStarter); }

void BM_WorkerConfinement(benchmark::State& state) {
  static bool starter = false;
  if (!starter) {
    confineContainedStarter();
    starter = true;
  }
  measure(state, "worker", confineContainedWorker);
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

BENCHMARK(BM_StarterConfinement)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerConfinement)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("confinement, median: a worker %.3f ms (goal under 2 ms), the starter (once) %.3f ms\n",
              median(samples["worker"]) * 1e3, median(samples["starter"]) * 1e3);
  return 0;
}
