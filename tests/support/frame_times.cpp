// frame_times: the probe's log read line by line: "swap T", "sleep T", "finish T".
#include "support/frame_times.h"

#include <sstream>

#include "support/test_paths.h"

ProgramRun runWithFrameProbe(const std::vector<std::string>& arguments, const std::string& directory,
                             const std::string& log, double seconds) {
  // The cache folder is named from a hash of the log path, so runs that log to different files
  // normally get separate shader caches.
  std::string cache = scratchDirectory("shader_cache_" + std::to_string(std::hash<std::string>()(log)));
  // The log is emptied before the run so that probedFrames reads only this run's lines.
  writeTextFile(log, "");
  return runProgram(arguments, directory, seconds,
                    {"LD_PRELOAD=" VOLQ_FRAME_PROBE, "FRAME_PROBE_LOG=" + log, "MESA_SHADER_CACHE_DIR=" + cache,
                     "SDL_AUDIODRIVER=dummy"});
}

std::vector<FrameTime> probedFrames(const std::string& log, int skipped) {
  std::vector<FrameTime> frames;
  std::istringstream lines(readFile(log));
  std::string kind;
  double at = 0, lastShown = 0, lastMark = 0;
  int shown = 0;
  // Lines other than "swap" only record their time as lastMark. With `skipped` 1, the log "swap
  // 10, sleep 50, swap 60, swap 80" gives the frames {50, 60} and {60, 80}.
  while (lines >> kind >> at) {
    if (kind != "swap") {
      lastMark = at;
      continue;
    }
    // Only the first kept frame can start at a sleep or finish mark, and only when that mark is
    // later than the swap before it.
    if (shown == skipped) frames.push_back({lastMark > lastShown ? lastMark : lastShown, at});
    else if (shown > skipped) frames.push_back({lastShown, at});
    lastShown = at;
    shown++;
  }
  return frames;
}
