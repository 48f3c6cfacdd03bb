// frame_times: a program's frames as the frame probe (tests/frame_probe) saw them, run with an
// empty graphics-driver cache, as on a machine where it never ran:
//
//   ProgramRun run = runWithFrameProbe({volqPath(), "d.demo.ini"}, dir, dir + "/swaps.log");
//   std::vector<FrameTime> frames = probedFrames(dir + "/swaps.log", 4);  // after 4 loading frames
//   EXPECT_LT(frames[0].end - frames[0].start, 33.4);
#pragma once

#include <string>
#include <vector>

#include "support/run_program.h"

struct FrameTime {
  double start;  // ms on the monotonic clock
  double end;    // when it was shown
};

// Runs the program with the frame probe logging to `log` and Mesa's shader cache in a new
// empty folder beside it.
ProgramRun runWithFrameProbe(const std::vector<std::string>& arguments, const std::string& directory,
                             const std::string& log, double seconds = 120);

// The frames shown after the first `skipped` ones. A frame starts when the one before it was
// shown; the first, when the program last slept or finished drawing unseen before it (the
// pause between load and timeline). Empty when the log holds no more frames.
std::vector<FrameTime> probedFrames(const std::string& log, int skipped);
