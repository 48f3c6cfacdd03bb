// run_command: runs a shell command from a test and collects what it writes to standard output.
// A program that a test starts, waits for or signals: run_program.
#pragma once

#include <string>

struct CommandResult {
  int status;          // exit status, -1 when the command did not exit normally
  std::string output;  // standard output (add 2>&1 to the command for standard error too)
};

CommandResult runCommand(const std::string& command);
