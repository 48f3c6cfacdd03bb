// quiet_stderr: while one lives, what the code under test writes to standard error goes
// nowhere (readers report every bad line there; the fuzzer's own reports must stay readable).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct QuietStderr {
  QuietStderr() {
    static const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    fflush(stderr);
    saved = dup(2);
    dup2(devNull, 2);
  }
  ~QuietStderr() {
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
  }
  int saved;
};
