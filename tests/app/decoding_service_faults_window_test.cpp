// When the decoding service itself fails, the demo still plays to its end and exits by itself,
// says what happened in words, and blames no file: the starter stopped right after the start or
// killed during the load (the spare takes over; with both gone, one message), too few
// descriptors, a survey that floods the program with notes or names one large file under many
// requests (what is held ahead stays within its budget and is let go when the load ends), and
// a task whose printing is escape sequences and NULs. Surveys and tasks misbehave through a
// preloaded library (tests/hostile_survey); the program is the one users run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "startup_demo.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

const char kServiceGone[] =
    "The decoding service has stopped: the images, meshes, music and shaders not loaded yet are left out.\n";

// The start-up demo of `parts` parts (20 JPEG textures and 20 HLSL shaders each), a part every
// `partMs` milliseconds.
void writeDemo(const std::string& dir, int parts, int partMs) {
  std::string error;
  ASSERT_TRUE(volq_tools::writeStartupDemo(dir, parts, &error)) << error;
  const std::string ini = readFile(dir + "/startup.demo.ini");
  std::regex time("time = (\\d+)");
  std::string shortened;
  auto at = ini.cbegin();
  for (std::sregex_iterator i(ini.begin(), ini.end(), time), end; i != end; ++i) {
    shortened.append(at, (*i)[0].first);
    shortened += "time = " + std::to_string(std::stoi((*i)[1].str()) / 1000 * partMs);
    at = (*i)[0].second;
  }
  shortened.append(at, ini.cend());
  writeTextFile(dir + "/startup.demo.ini", shortened);
}

// The children of process `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::istringstream in(readFile(task.path().string() + "/children"));
    for (pid_t child; in >> child;) children.push_back(child);
  }
  return children;
}

// Waits (at most 20 s) until `pid` has at least `count` children; them.
std::vector<pid_t> awaitChildren(pid_t pid, size_t count) {
  std::vector<pid_t> children;
  for (int wait = 0; wait < 20000 && (children = childrenOf(pid)).size() < count; ++wait) usleep(1000);
  return children;
}

ProgramRun playDemo(const std::string& dir, const std::vector<std::string>& environment = {}) {
  return runProgram({volqPath(), "startup.demo.ini"}, dir, 120, environment);
}

TEST(DecodingServiceFaultsProgram, AStarterStoppedOrKilledNeitherHangsTheDemoNorBlamesAFile) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("service_faults_starter");
  writeDemo(dir, 4, 300);
  const ProgramRun clean = playDemo(dir);
  ASSERT_EQ(clean.exitStatus, 0) << clean.err;
  const struct {
    const char* what;
    bool both;  // the spare too
    bool kill;  // killed once its first worker runs, else stopped right after the start
  } cases[] = {{"the starter stopped at the start", false, false},
               {"both starters stopped at the start", true, false},
               {"the starter killed during the load", false, true},
               {"both starters killed during the load", true, true}};
  for (const auto& c : cases) {
    StartedProgram program = startProgram({volqPath(), "startup.demo.ini"}, dir);
    ASSERT_GT(program.pid, 0);
    std::vector<pid_t> starters = awaitChildren(program.pid, c.both ? 2 : 1);
    ASSERT_GE(starters.size(), c.both ? 2u : 1u) << c.what;
    if (!c.both) starters.resize(1);
    if (c.kill) awaitChildren(starters[0], 1);
    for (pid_t starter : starters) kill(starter, c.kill ? SIGKILL : SIGSTOP);
    const ProgramRun run = waitProgram(&program, 120);
    EXPECT_FALSE(run.timedOut) << c.what;
    EXPECT_EQ(run.exitStatus, 0) << c.what << "\n" << run.err;
    // The spare decodes all; without it the one message, and no word of any file.
    EXPECT_EQ(run.err, c.both ? kServiceGone : clean.err) << c.what;
    if (!c.both) EXPECT_EQ(run.out, clean.out) << c.what;
  }
}

// With a limit of 12 descriptors the program has too few to hand every job over: those it
// cannot are said to be the service's, never a crash or a failure of the file.
TEST(DecodingServiceFaultsProgram, TooFewDescriptorsAreTheServicesFaultNotTheFiles) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("service_faults_descriptors");
  std::filesystem::copy(sourcePath("examples/sample"), dir, std::filesystem::copy_options::recursive);
  std::string ini = readFile(dir + "/sample.demo.ini");
  ini.replace(ini.find("time = 10000"), 12, "time = 400");
  ini.replace(ini.find("time = 14000"), 12, "time = 800");
  writeTextFile(dir + "/sample.demo.ini", ini);
  const ProgramRun run =
      runProgram({"sh", "-c", "ulimit -n 12 && exec \"$0\" sample.demo.ini", volqPath()}, dir, 120);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(occurrences(run.err, "crashed"), 0) << run.err;
  EXPECT_EQ(occurrences(run.err, "ran out of"), 0) << run.err;
  // Each job not run says why: the decoding service could not run it.
  EXPECT_EQ(occurrences(run.err, "Could not load "), occurrences(run.err, "could not be run by the decoding service"))
      << run.err;
}

// A survey that sends each note 5000 times: the load takes what it needs as before, says the
// same and plays to its end, in about the time it takes with a survey that sends nothing (the
// flood held the load up for as long as it went on: 2.4 million notes, several times as long).
TEST(DecodingServiceFaultsProgram, ASurveyFloodingTheProgramWithNotesChangesNothingTheUserSees) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("service_faults_flood");
  writeDemo(dir, 12, 150);
  const ProgramRun clean = playDemo(dir);
  const ProgramRun silent = playDemo(dir, {"LD_PRELOAD=" VOLQ_HOSTILE_SURVEY, "HOSTILE_SURVEY=silent"});
  const ProgramRun flooded = playDemo(dir, {"LD_PRELOAD=" VOLQ_HOSTILE_SURVEY, "HOSTILE_SURVEY=flood"});
  ASSERT_EQ(clean.exitStatus, 0) << clean.err;
  ASSERT_EQ(silent.exitStatus, 0) << silent.err;
  EXPECT_FALSE(flooded.timedOut);
  EXPECT_EQ(flooded.exitStatus, 0) << flooded.err;
  EXPECT_EQ(flooded.err, clean.err);
  EXPECT_EQ(flooded.out, clean.out);
  // Loose, for a busy machine: the figure itself is a benchmark's.
  EXPECT_LT(flooded.seconds, 2 * silent.seconds + 2);
}

// The bytes of sealed shared memory the process `pid` holds descriptors of (each once).
uint64_t sharedMemoryHeld(pid_t pid) {
  std::vector<ino_t> seen;
  uint64_t bytes = 0;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::filesystem::read_symlink(fd.path(), error).string().rfind("/memfd:", 0) != 0) continue;
    struct stat st;
    if (stat(fd.path().c_str(), &st) != 0 || std::find(seen.begin(), seen.end(), st.st_ino) != seen.end()) continue;
    seen.push_back(st.st_ino);
    bytes += (uint64_t)st.st_size;
  }
  return bytes;
}

// A survey whose every note is sent again 60 times naming one file of 24 MiB, each with a
// request of its own: the file is read once, what is held ahead stays under its budget of
// 256 MiB (60 copies would be 1.4 GiB), and nothing is held once the demo plays.
TEST(DecodingServiceFaultsProgram, NotesNamingOneLargeFileManyTimesHoldItOnceAndNotWhileTheDemoPlays) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("service_faults_large");
  writeDemo(dir, 4, 500);
  std::string large(24u << 20, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = (char)(i * 2654435761u >> 13);
  const std::string path = writeTextFile(dir + "/large.bin", large);
  StartedProgram program = startProgram({volqPath(), "startup.demo.ini"}, dir,
                                        {"LD_PRELOAD=" VOLQ_HOSTILE_SURVEY, "HOSTILE_SURVEY=large",
                                         "HOSTILE_SURVEY_FILE=" + path, "HOSTILE_SURVEY_COPIES=60"});
  ASSERT_GT(program.pid, 0);
  std::atomic<bool> ended(false);
  std::vector<uint64_t> held;  // every 10 ms
  std::thread watch([&] {
    while (!ended) {
      held.push_back(sharedMemoryHeld(program.pid));
      usleep(10000);
    }
  });
  const ProgramRun run = waitProgram(&program, 120);
  ended = true;
  watch.join();
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_GT(held.size(), 50u);
  EXPECT_LT(*std::max_element(held.begin(), held.end()), 256ull << 20);
  // The last part plays for half a second: no job is in flight then.
  const auto last = std::max_element(held.end() - 20, held.end());
  EXPECT_LT(*last, 4ull << 20);
}

// Tasks whose printing is terminal escape sequences, control bytes and a mebibyte of NULs:
// what reaches the user's output is text, the escapes shown as \xNN, the NULs gone.
TEST(DecodingServiceFaultsProgram, WhatATaskPrintsReachesTheUserAsPrintableText) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("service_faults_escapes");
  writeDemo(dir, 2, 300);
  const ProgramRun run = playDemo(dir, {"LD_PRELOAD=" VOLQ_HOSTILE_SURVEY, "HOSTILE_SURVEY=escapes"});
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  for (const std::string* stream : {&run.out, &run.err}) {
    for (char control : {'\x1b', '\x07', '\0', '\r', '\x9b'})
      EXPECT_EQ(stream->find(control), std::string::npos) << (int)control;
  }
  // 80 jobs: each one's printing, shown.
  EXPECT_EQ(occurrences(run.out, "\\x1b]0;taken over\\x07\\x1b[2J\\x1b[H\\x1b[31mred\\x1b[0m\\x0d\\x1b[1A\\x9b2J overwritten\n"),
            80);
  EXPECT_LT(run.err.size(), 80u * 128);
}

}  // namespace
