// The program itself: a path of no known kind opens the window and closes it again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/run_command.h"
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

TEST(VolqProgram, WithoutDisplayTheDeviceFailsAndReturnsMinusOne) {
  std::string dir = scratchDirectory("volq_no_display");
  writeTextFile(dir + "/notes.txt", "not a scene\n");
  RunResult run = runVolq(dir, "env -u DISPLAY", "notes.txt");
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("fails to createDevice"), std::string::npos) << run.output;
}

}  // namespace
