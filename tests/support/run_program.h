// run_program: runs a program (the real `volq`, usually) from a test with a time limit and
// reports how it ended, what it wrote on each stream and the most memory it held.
//
//   ProgramRun run = runProgram({volqPath(), "d.demo.ini"}, demoDirectory, 30);
//   EXPECT_EQ(run.exitStatus, 0) << run.err;
//   EXPECT_LT(run.peakBytes, 2ull << 30);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProgramRun {
  int exitStatus = -1;     // its exit code, -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, 0 when none did
  bool timedOut = false;   // it was still running at the time limit and was killed
  std::string out;         // standard output
  std::string err;         // standard error
  uint64_t peakBytes = 0;  // the largest resident size of the program or any child it waited for
  double seconds = 0;      // from the start to its end
  double secondsAfterErr = 0;  // how long it went on after it last wrote to standard error
};

// Runs `arguments` (the program's path first, looked up on PATH when it has no '/') in
// `directory` with `environment` ("NAME=value") added to the test's own. After `seconds` the
// program and everything it started are killed.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& directory, double seconds,
                      const std::vector<std::string>& environment = {});

// The path of the built `volq`.
std::string volqPath();
