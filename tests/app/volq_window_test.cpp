// The program itself: a path of no known kind opens the window and closes it again; a demo
// plays although its description and the setup file each hold a line without "=".
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "demo_fixture.h"
#include "iff_writer.h"
#include "support/run_command.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

struct RunResult {
  int status;
  std::string output;  // standard output and error together
};

// Runs build/volq with `arguments` in `dir` through the shell.
RunResult runVolq(const std::string& dir, const std::string& environment, const std::string& arguments) {
  std::string command = "cd '" + dir + "' && " + environment + " '" + VOLQ_BINARY_DIR "/volq' " +
                        arguments + " 2>&1";
  CommandResult run = runCommand(command);
  return RunResult{run.status, run.output};
}

TEST(VolqProgram, UnknownKindOfPathOpensTheWindowAndReturnsZero) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("volq_notes");
  writeTextFile(dir + "/notes.txt", "not a scene\n");
  RunResult run = runVolq(dir, "", "notes.txt");
  EXPECT_EQ(run.status, 0) << run.output;
}

// A demo, scene or mesh that does not load is a failure a script can see: the program says
// why and ends with -1 (255), after its window was open.
TEST(VolqProgram, ContentThatDoesNotLoadEndsWithAFailureStatus) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("volq_not_loaded");
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  writeTextFile(dir + "/broken.volq", "FORM");
  writeTextFile(dir + "/empty.x", "");
  writeTextFile(dir + "/d.demo.ini", "[part.a]\ntime = 0\nfilename = missing.volq\n[part.end]\ntime = 300\n");
  struct Case {
    const char* path;
    const char* said;
  } cases[] = {
      {"missing.volq", "Failed to load scene"},
      {"broken.volq", "Failed to load scene"},
      {"missing.lws.ini", "Failed to load scene"},
      {"empty.x", "Failed to load object empty.x"},
      {"missing.demo.ini", "Fail to parse ini"},
      {"d.demo.ini", "Fail to load scene missing.volq"},
  };
  for (const Case& c : cases) {
    RunResult run = runVolq(dir, "timeout 60", c.path);
    EXPECT_EQ(run.status, 255) << c.path << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.path << "\n" << run.output;
  }
}

TEST(VolqProgram, WithoutDisplayTheDeviceFailsAndReturnsMinusOne) {
  std::string dir = scratchDirectory("volq_no_display");
  writeTextFile(dir + "/notes.txt", "not a scene\n");
  RunResult run = runVolq(dir, "env -u DISPLAY", "notes.txt");
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("fails to createDevice"), std::string::npos) << run.output;
}

// Each bad line is reported and costs only itself. Losing the whole setup file would open the
// screen-mode dialog, which waits (the timeout ends it); losing the demo description would
// end the program with -1 after "Fail to parse ini".
TEST(VolqProgram, BadLinesInTheSetupFileAndTheDemoAreReportedAndTheDemoPlays) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("volq_bad_lines");
  volq_tools::DemoScene scene;
  volq_tools::DemoSquare square;
  square.source = "square";
  scene.squares.push_back(square);
  ASSERT_EQ(iffWriteFile(dir + "/red.volq", volq_tools::demoSceneIff(scene)), 0);
  writeTextFile(dir + "/square.layer1.x", volq_tools::glowingSquareX(1.0f, 1, 0, 0));
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nsmall window please\nwindowed = yes\n");
  writeTextFile(dir + "/t.demo.ini", "[part.a]\ntime = 0\nfilename = red.volq\nplay it\n[part.end]\ntime = 300\n");
  RunResult run = runVolq(dir, "timeout 20", "t.demo.ini");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("iniparser: syntax error in volq-setup.ini (3):\n-> small window please\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("t.demo.ini (4):\n-> play it\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Fail to parse ini"), std::string::npos) << run.output;
}

// The sample demo's first part in `dir` as "NAME.demo.ini", ending at `endMs`.
void writeSamplePart(const std::string& dir, const std::string& name, int endMs) {
  std::string sample = readFile(dir + "/sample.demo.ini");
  writeTextFile(dir + "/" + name + ".demo.ini",
                sample.substr(0, sample.find("[part.fountain]")) + "[part.end]\ntime = " + std::to_string(endMs) + "\n");
}

// Trace lines reach a pipe (or file) as they are written, whatever signal ends the program,
// and a stop signal ends a demo at once: the lines of the sample's first part, as a run that
// ends by itself writes them, all come before a kill, Ctrl+C (SIGINT), SIGTERM or SIGHUP sent
// while it plays, each of which ends it.
TEST(VolqProgram, TraceLinesReachAPipeWhateverSignalEndsTheProgram) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("volq_trace_signals");
  std::filesystem::copy(sourcePath("examples/sample"), dir, std::filesystem::copy_options::recursive);
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  writeSamplePart(dir, "short", 2000);
  writeSamplePart(dir, "long", 120000);
  ProgramRun ended = runProgram({volqPath(), "short.demo.ini"}, dir, 120, {"SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(ended.exitStatus, 0) << ended.err;
  ASSERT_GE(std::count(ended.out.begin(), ended.out.end(), '\n'), 10) << ended.out;
  for (int signal : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
    StartedProgram program = startProgram({volqPath(), "long.demo.ini"}, dir, {"SDL_AUDIODRIVER=dummy"});
    std::this_thread::sleep_for(std::chrono::seconds(5));  // it plays
    signalProgram(&program, signal);
    auto sent = std::chrono::steady_clock::now();
    ProgramRun run = waitProgram(&program, 120);
    EXPECT_EQ(run.signal, signal) << strsignal(signal);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5)) << strsignal(signal);
    EXPECT_EQ(run.out.substr(0, ended.out.size()), ended.out) << strsignal(signal);
  }
}

// A demo with music on a machine where the audio device does not open (here: SDL's ALSA
// driver without a sound card) says so in one line of its own, without the sound library's
// lines; where it opens, nothing is said.
TEST(VolqProgram, NoSoundDeviceIsSaidInOneLine) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("volq_no_sound");
  std::filesystem::copy(sourcePath("examples/sample"), dir, std::filesystem::copy_options::recursive);
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  writeTextFile(dir + "/short.demo.ini", "[setup]\nmusicdirectory = music\n[part.a]\ntime = 0\n"
                                         "music = sample-tune.mp3\ndirectory = scenes\nfilename = badge.volq\n"
                                         "[part.end]\ntime = 500\n");
  ProgramRun run = runProgram({volqPath(), "short.demo.ini"}, dir, 120, {"SDL_AUDIODRIVER=alsa"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
  size_t said = run.err.find("No sound: the audio device could not be opened (");
  if (said == std::string::npos) {
    EXPECT_EQ(run.err, "");  // a machine with a sound card
    return;
  }
  EXPECT_EQ(said, 0u) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("); the demo plays silently.\n"), std::string::npos) << run.err;
}

}  // namespace
