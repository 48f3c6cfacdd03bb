// run_program: runs a program (the real `volq`, usually) from a test with a time limit and
// reports how it ended, what it wrote on each stream and the most memory it held.
//
//   ProgramRun run = runProgram({volqPath(), "d.demo.ini"}, demoDirectory, 30);
//   EXPECT_EQ(run.exitStatus, 0) << run.err;
//   EXPECT_LT(run.peakBytes, 2ull << 30);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
  int exitStatus = -1;     // its exit code, -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, 0 when none did
  bool timedOut = false;   // it was still running at the time limit and was killed
  std::string out;         // standard output
  std::string err;         // standard error
  uint64_t peakBytes = 0;  // the largest resident size of the program or any child it waited for
  double seconds = 0;      // from the start to its end
  // When each piece of standard error came: its end in `err` and the seconds since the start.
  std::vector<std::pair<size_t, double>> errArrivals;
};

// Runs `arguments` (the program's path first, looked up on PATH when it has no '/') in
// `directory` with `environment` ("NAME=value") added to the test's own. After `seconds` the
// program and everything it started are killed.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& directory, double seconds,
                      const std::vector<std::string>& environment = {});

// How long the program went on after it wrote `text` on standard error (which it writes at
// once), or -1 when it never did.
double secondsAfterMessage(const ProgramRun& run, const std::string& text);

// The path of the built `volq`.
std::string volqPath();
