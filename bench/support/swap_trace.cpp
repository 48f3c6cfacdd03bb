// swap_trace: preloaded into a program (LD_PRELOAD) to time its frames from outside: every
// glXSwapBuffers writes the moment it returned (CLOCK_MONOTONIC, nanoseconds, one decimal
// line) to the file descriptor named by VOLQ_SWAP_TRACE_FD.
#include <GL/glx.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  using Swap = void (*)(Display*, GLXDrawable);
  static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
  if (real) real(display, drawable);
  const char* fd = getenv("VOLQ_SWAP_TRACE_FD");
  if (!fd) return;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[32];
  const int length = snprintf(line, sizeof line, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  if (write(atoi(fd), line, (size_t)length) < 0) return;
}
