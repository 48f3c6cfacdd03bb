// run_command: runs a shell command from a test and collects what it writes to standard output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct CommandResult {
  int status;          // exit status, -1 when the command did not exit normally
  std::string output;  // standard output (add 2>&1 to the command for standard error too)
};

CommandResult runCommand(const std::string& command);

// Starts `argv` (argv[0] a full path) in `directory` with `environment` ("NAME=value") added to
// this process's own; its standard output and error go to the file `logPath`. -1 when it did
// not start.
pid_t startProgram(const std::vector<std::string>& argv, const std::string& directory,
                   const std::vector<std::string>& environment, const std::string& logPath);

// Waits for a started program: its exit status, or 128 + the signal that ended it.
int waitProgram(pid_t pid);
