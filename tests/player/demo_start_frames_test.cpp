// A demo's timeline does not stall where its music starts or its second part begins, even
// the first time it runs on a machine: the program plays the sample, from its demo file and as
// a packaged copy, with the graphics driver's shader cache empty, watched from outside by the
// frame probe. The first frame after the pause and the first frame of the second part each
// take at most two frames at 60 Hz (33.4 ms); the timeline starts at least 500 ms after the
// load, as it always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/frame_times.h"
#include "support/run_command.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

namespace fs = std::filesystem;

const double kFrameBoundMs = 33.4;
const int kLoadingFrames = 4;  // the loading picture, then once before each part's scenes
const int kSecondPartMs = 2000;

// The sample with shorter parts: the intro with its badge and fades for 2 s, then the fountain
// for 1 s. Returns the description's path.
std::string writeShortSample(const std::string& dir) {
  for (const char* sub : {"scenes", "shaders", "music"}) fs::copy(sourcePath(std::string("examples/sample/") + sub), dir + "/" + sub);
  fs::copy(sourcePath("examples/sample/loading.png"), dir + "/loading.png");
  return writeTextFile(dir + "/short.demo.ini",
                       "[setup]\nmusicdirectory = music\nshadersdirectory = shaders\n"
                       "[part.intro]\ntime = 0\ntimereset = 1\nmusic = sample-tune.mp3\ndirectory = scenes\n"
                       "filename = intro.volq\ncamerarange = 0.1 500\n"
                       "extra.0.directory = scenes\nextra.0.filename = badge.volq\nextra.0.time = 500\n"
                       "extra.0.length = 1000\n"
                       "fader.0.time = 0\nfader.0.length = 800\nfader.0.fadelength = 800\nfader.0.color = 0x000000\n"
                       "fader.0.fadein = 1\n"
                       "fader.1.time = 1600\nfader.1.length = 400\nfader.1.fadelength = 400\nfader.1.color = 0xFFFFFF\n"
                       "[part.fountain]\ntime = 2000\ntimereset = 1\ndirectory = scenes\nfilename = fountain.volq\n"
                       "camerarange = 0.1 500\n"
                       "fader.0.time = 0\nfader.0.length = 600\nfader.0.fadelength = 600\nfader.0.color = 0xFFFFFF\n"
                       "fader.0.fadein = 1\n"
                       "[part.end]\ntime = 1000\n");
}

struct StartFrames {
  double pauseMs = 0;       // from the last loading frame to the timeline's start
  double firstMs = 0;       // the first frame after the pause
  double secondPartMs = 0;  // the worst frame round the second part's first
  std::string said() const {
    std::ostringstream text;
    text << "pause " << pauseMs << " ms, first frame " << firstMs << " ms, second part's first " << secondPartMs
         << " ms";
    return text.str();
  }
};

// The frames that matter in a probe log; false when the timeline did not reach the second part.
bool readStartFrames(const std::string& log, StartFrames* start) {
  std::vector<FrameTime> loading = probedFrames(log, 0);
  std::vector<FrameTime> frames = probedFrames(log, kLoadingFrames);
  if (loading.size() < kLoadingFrames || frames.empty()) return false;
  start->pauseMs = frames[0].start - loading[kLoadingFrames - 1].end;
  start->firstMs = frames[0].end - frames[0].start;
  // The part switches in the first pass whose clock reads 2 s: the frame starting then, or
  // its neighbour when the clock was read a moment after the frame began.
  for (size_t k = 1; k + 1 < frames.size(); k++) {
    if (frames[k].start - frames[0].start < kSecondPartMs - 1) continue;
    for (size_t i = k - 1; i <= k + 1; i++) start->secondPartMs = std::max(start->secondPartMs, frames[i].end - frames[i].start);
    return true;
  }
  return false;
}

TEST(DemoStart, FirstFramesDoNotStallOnAFirstRun) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("player_demo_start_frames");
  std::string description = writeShortSample(dir);
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 800 600 32\nwindowed = 1\n");
  ProgramRun packed = runProgram({volqPath(), "-demoexe", "copy.exe", description}, dir, 120);
  ASSERT_EQ(packed.exitStatus, 0) << packed.out << packed.err;
  fs::create_directories(dir + "/temp");
  struct Case {
    const char* name;
    std::vector<std::string> command;
  } cases[] = {
      {"demo file", {volqPath(), description}},
      {"packaged copy", {"/usr/bin/env", "TMPDIR=" + dir + "/temp", dir + "/copy.exe"}},
  };
  for (const Case& c : cases) {
    // A busy machine can slow any one frame: a stall is a stall in every try.
    std::string tries;
    bool smooth = false;
    for (int attempt = 0; attempt < 3 && !smooth; attempt++) {
      std::string log = dir + "/swaps.log";
      ProgramRun run = runWithFrameProbe(c.command, dir, log);
      ASSERT_EQ(run.exitStatus, 0) << c.name << "\n" << run.err;
      StartFrames start;
      ASSERT_TRUE(readStartFrames(log, &start)) << c.name << "\n" << readFile(log);
      EXPECT_GE(start.pauseMs, 500.0) << c.name << ": " << start.said();
      smooth = start.firstMs <= kFrameBoundMs && start.secondPartMs <= kFrameBoundMs;
      tries += "\n  " + start.said();
    }
    EXPECT_TRUE(smooth) << c.name << ", with an empty shader cache:" << tries;
  }
}

}  // namespace
