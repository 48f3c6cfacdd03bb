// run_command: popen and collect.
#include "support/run_command.h"

#include <sys/wait.h>

#include <cstdio>

CommandResult runCommand(const std::string& command) {
  CommandResult result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  // A command ended by a signal reports -1, as does a failed popen above.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
