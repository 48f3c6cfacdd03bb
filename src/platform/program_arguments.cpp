// program_arguments: heap copies of the command line with the program's real path first.
#include "platform/program_arguments.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int programArgc;
char* programArgv[PROGRAM_ARGS_MAX];

static int mainArgc;
static char** mainArgv;
static int built;

void setProgramArguments(int argc, char** argv) {
  mainArgc = argc;
  mainArgv = argv;
}

// argv[0] may be a bare name found on PATH or a relative path; the running file is exact.
static char* ownExecutablePath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return mainArgc > 0 ? strdup(mainArgv[0]) : nullptr;
  path[n] = '\0';
  return strdup(path);
}

// Arguments past the 50th are dropped; the packager reads only argument 0.
void buildArgv() {
  if (built) return;
  int count = mainArgc < PROGRAM_ARGS_MAX ? mainArgc : PROGRAM_ARGS_MAX;
  if (count < 1) count = 1;
  programArgv[0] = ownExecutablePath();
  if (!programArgv[0]) return;
  for (int i = 1; i < count; i++) programArgv[i] = strdup(mainArgv[i]);
  programArgc = count;
  built = 1;
}

void forgetProgramArguments() {
  for (char*& argument : programArgv) {
    free(argument);
    argument = nullptr;
  }
  programArgc = 0;
  built = 0;
}

const char* programFileReadPath() {
  static std::string openedPath;
  static int fd = -1;
  static char readPath[64];
  buildArgv();
  const char* path = programArgc > 0 && programArgv[0] ? programArgv[0] : "";
  if (fd < 0 || openedPath != path) {  // tests stand another file in for the program's own
    if (fd >= 0) close(fd);
    fd = open(path, O_RDONLY | O_CLOEXEC);
    openedPath = path;
    snprintf(readPath, sizeof readPath, "/proc/self/fd/%d", fd);
  }
  return fd >= 0 ? readPath : path;
}
