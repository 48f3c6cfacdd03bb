// run_program: runs a program (the real `volq`, usually) from a test and reports how it ended,
// what it wrote on each stream and the most memory it held. In one go, with a time limit:
//
//   ProgramRun run = runProgram({volqPath(), "d.demo.ini"}, demoDirectory, 30);
//   EXPECT_EQ(run.exitStatus, 0) << run.err;
//   EXPECT_LT(run.peakBytes, 2ull << 30);
//
// or started, acted on (a signal, a second program beside it) and then waited for:
//
//   StartedProgram copy = startProgram({"./out.exe"}, runDirectory);
//   signalProgram(&copy, SIGTERM);
//   EXPECT_EQ(waitProgram(&copy, 30).signal, SIGTERM);
#pragma once

#include <sys/types.h>

#include <chrono>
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

// A program running in a process group of its own, its two streams in pipes.
struct StartedProgram {
  pid_t pid = -1;  // -1 when it could not be started
  int out = -1;
  int err = -1;
  std::chrono::steady_clock::time_point start;
};

// Starts `arguments` (the program's path first, looked up on PATH when it has no '/') in
// `directory` with `environment` ("NAME=value") added to the test's own.
StartedProgram startProgram(const std::vector<std::string>& arguments, const std::string& directory,
                            const std::vector<std::string>& environment = {});

// Sends `signal` to the program; nothing when it was not started (kill(-1, ...) would reach every
// process the tests may signal).
void signalProgram(const StartedProgram* program, int signal);

// Reads what the program writes until it ends; `seconds` after it started, the program and
// everything it started are killed.
ProgramRun waitProgram(StartedProgram* program, double seconds);

// Starts the program and waits for it.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& directory, double seconds,
                      const std::vector<std::string>& environment = {});

// What the file a program writes held after each of a series of kills.
struct KillTally {
  int keptOld = 0;   // the older file, byte for byte
  int wroteNew = 0;  // the new file, whole
  int other = 0;     // anything else: cut, mixed, gone
};

// Starts `arguments` in `directory` `runs` times, with `older` written at `path` before each
// start, and kills each run with SIGKILL at moments spread evenly over `spanSeconds` after its
// start; then tallies what `path` holds against `older` and `newer`.
KillTally killWhileWriting(const std::vector<std::string>& arguments, const std::string& directory,
                           double spanSeconds, int runs, const std::string& path, const std::string& older,
                           const std::string& newer);

// How long the program went on after it wrote `text` on standard error (which it writes at
// once), or -1 when it never did.
double secondsAfterMessage(const ProgramRun& run, const std::string& text);

// How many times `text` stands in `output`.
int occurrences(const std::string& output, const std::string& text);

// The path of the built `volq`.
std::string volqPath();
