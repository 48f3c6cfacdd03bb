// Start-up of the real program: from its start to the first frame of the demo's timeline, less
// the 500 ms pause before it, on generated demos of 2, 7 and 12 parts (tools/lib/startup_demo:
// 20 HLSL shaders, 20 JPEG textures of 512 x 512 and 5 meshes a part). Timed from outside:
// the program runs with a preloaded library that reports each buffer swap; the demo has no
// loading picture, so its first swap is the loading frame and its second the timeline's first.
// Needs a display (run under xvfb-run). Each measure is the fastest of its rounds, all of them
// taken in turn: 2, 7 and 12 parts on every core and 12 on one core (the one idle the longest
// just before). The last lines give the
// growth (the cost of a part among parts 8-12 over that of a part among parts 3-7, goal 1.1 at
// most) and the 12-part start-up on every core over that on one core (goal 0.35 at most).
// VOLQ_STARTUP_PROGRAM names another build of the program to measure (an older one, say).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "startup_demo.h"

namespace {

const int kRounds = 5;
const double kPauseSeconds = 0.5;
const double kGiveUpSeconds = 120;

// Fastest start-up of each measure, in seconds.
std::map<std::string, double> fastest;

double nowSeconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// The directory of the demo of `parts` parts, written on first use.
std::string demoDirectory(int parts) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("volq_bench_startup_" + std::to_string(parts))).string();
  if (!std::filesystem::exists(dir + "/startup.demo.ini")) {
    std::string error;
    if (!volq_tools::writeStartupDemo(dir, parts, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  }
  return dir;
}

// Idle time of each processor so far (/proc/stat), by number.
std::map<int, long long> idleTimes() {
  std::map<int, long long> idle;
  FILE* stat = fopen("/proc/stat", "r");
  char line[512];
  while (stat && fgets(line, sizeof line, stat)) {
    int cpu;
    long long user, nice, system, idleTime;
    if (sscanf(line, "cpu%d %lld %lld %lld %lld", &cpu, &user, &nice, &system, &idleTime) == 5) idle[cpu] = idleTime;
  }
  if (stat) fclose(stat);
  return idle;
}

// The processor this program may run on that was idle the longest over the last 200 ms: the
// machine may be shared, and a busy processor would measure its other work too.
int idlestProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::map<int, long long> before = idleTimes();
  usleep(200000);
  std::map<int, long long> after = idleTimes();
  int best = 0;
  long long most = -1;
  for (const auto& cpu : after)
    if (CPU_ISSET(cpu.first, &set) && cpu.second - before[cpu.first] > most) {
      most = cpu.second - before[cpu.first];
      best = cpu.first;
    }
  return best;
}

// Starts the program on the demo in `dir` (on one processor when `oneCore`) and waits for its
// second swap; the seconds from its start to that swap, less the pause, or -1.
double startUp(const std::string& dir, bool oneCore) {
  int trace[2];
  if (pipe(trace) != 0) return -1;
  const int processor = oneCore ? idlestProcessor() : -1;
  const double start = nowSeconds();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    if (oneCore) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(processor, &one);
      sched_setaffinity(0, sizeof one, &one);
    }
    close(trace[0]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("LD_PRELOAD", SWAP_TRACE_LIBRARY, 1);
    setenv("VOLQ_SWAP_TRACE_FD", std::to_string(trace[1]).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* program = getenv("VOLQ_STARTUP_PROGRAM") ? getenv("VOLQ_STARTUP_PROGRAM") : VOLQ_PROGRAM;
    execl(program, program, "startup.demo.ini", (char*)nullptr);
    _exit(127);
  }
  close(trace[1]);
  double second = -1;
  int swaps = 0;
  std::string pending;
  while (swaps < 2 && child > 0 && nowSeconds() - start < kGiveUpSeconds) {
    pollfd entry = {trace[0], POLLIN, 0};
    if (poll(&entry, 1, 1000) <= 0) continue;
    char buffer[256];
    ssize_t n = read(trace[0], buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, (size_t)n);
    size_t end;
    while (swaps < 2 && (end = pending.find('\n')) != std::string::npos) {
      if (++swaps == 2) second = std::atof(pending.substr(0, end).c_str()) * 1e-9;
      pending.erase(0, end + 1);
    }
  }
  close(trace[0]);
  if (child > 0) {
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return second < 0 ? -1 : second - start - kPauseSeconds;
}

void BM_StartUp(benchmark::State& state, int parts, bool oneCore) {
  const std::string dir = demoDirectory(parts);
  const std::string name = std::to_string(parts) + (oneCore ? " parts, one core" : " parts");
  for (auto _ : state) {
    const double seconds = startUp(dir, oneCore);
    if (seconds < 0) {
      state.SkipWithError("the program showed no timeline frame");
      break;
    }
    state.SetIterationTime(seconds);
    auto f = fastest.find(name);
    if (f == fastest.end() || seconds < f->second) fastest[name] = seconds;
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int round = 0; round < kRounds; ++round) {
    for (int parts : {2, 7, 12})
      benchmark::RegisterBenchmark(("StartUp/" + std::to_string(parts)).c_str(), BM_StartUp, parts, false)
          ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StartUp/12/one_core", BM_StartUp, 12, true)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double t2 = fastest["2 parts"], t7 = fastest["7 parts"], t12 = fastest["12 parts"];
  const double one = fastest["12 parts, one core"];
  std::printf("start-up (fastest of %d): 2 parts %.3f s, 7 parts %.3f s, 12 parts %.3f s, 12 parts on one core %.3f s\n",
              kRounds, t2, t7, t12, one);
  if (t7 > t2 && one > 0)
    std::printf("growth (a part among parts 8-12 / a part among parts 3-7, goal <= 1.1): %.2f; "
                "12 parts on every core / on one core (goal <= 0.35): %.2f\n",
                (t12 - t7) / (t7 - t2), t12 / one);
  return 0;
}
