// frame_probe: a library preloaded into a program (LD_PRELOAD) that watches its frames from
// outside, as a viewer would see them, without the program's help. Set in the environment:
//
//   FRAME_PROBE_LOG=FILE          one line per event of the main thread, times in ms on the
//                                 monotonic clock: "swap T" when a buffer swap returned,
//                                 "sleep T" when a sleep of 50 ms or more ended, "finish T"
//                                 when glFinish returned
//   FRAME_PROBE_STEP_MS=N         the main thread's gettimeofday (the engine's clock) moves by
//                                 N ms at each swap and stands still in between, so that every
//                                 frame shows a fixed time however long it took
//   FRAME_PROBE_CAPTURE_DIR=DIR   with FRAME_PROBE_CAPTURE_EVERY=K: the back buffer of every
//   FRAME_PROBE_CAPTURE_EVERY=K   K-th swap (0, K, 2K, ...) is read just before it is shown
//                                 and written to DIR/frame-INDEX.rgba, rows from the bottom
//
// Needs: the GL and GLX of the program it is loaded into, found with dlsym.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

unsigned long swapCount = 0;
long long clockBaseMs = -1;

bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

double monotonicMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

long environmentNumber(const char* name) {
  const char* text = getenv(name);
  return text ? strtol(text, nullptr, 10) : 0;
}

void logEvent(const char* what) {
  const char* path = getenv("FRAME_PROBE_LOG");
  if (!path || !onMainThread()) return;
  FILE* log = fopen(path, "a");
  if (!log) return;
  fprintf(log, "%s %.3f\n", what, monotonicMs());
  fclose(log);
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Reads the back buffer into DIR/frame-INDEX.rgba, leaving the read state as it was.
void captureBackBuffer(Display* display, GLXDrawable drawable) {
  const char* dir = getenv("FRAME_PROBE_CAPTURE_DIR");
  long every = environmentNumber("FRAME_PROBE_CAPTURE_EVERY");
  if (!dir || every <= 0 || swapCount % every != 0) return;
  unsigned width = 0, height = 0;
  glXQueryDrawable(display, drawable, GLX_WIDTH, &width);
  glXQueryDrawable(display, drawable, GLX_HEIGHT, &height);
  if (width == 0 || height == 0) return;
  GLint readBuffer = 0, alignment = 0;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  std::vector<unsigned char> pixels(size_t(width) * height * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glReadBuffer(readBuffer);
  char path[4096];
  snprintf(path, sizeof path, "%s/frame-%lu.rgba", dir, swapCount);
  if (FILE* out = fopen(path, "wb")) {
    fwrite(pixels.data(), 1, pixels.size(), out);
    fclose(out);
  }
}

}  // namespace

extern "C" {

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  static auto real = next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
  captureBackBuffer(display, drawable);
  real(display, drawable);
  logEvent("swap");
  swapCount++;
}

void glFinish() {
  static auto real = next<void (*)()>("glFinish");
  real();
  logEvent("finish");
}

int gettimeofday(struct timeval* __restrict tv, void* __restrict tz) noexcept {
  static auto real = next<int (*)(struct timeval*, void*)>("gettimeofday");
  long step = environmentNumber("FRAME_PROBE_STEP_MS");
  if (step <= 0 || !tv || !onMainThread()) return real(tv, tz);
  if (clockBaseMs < 0) {
    timeval now;
    real(&now, tz);
    clockBaseMs = now.tv_sec * 1000LL + now.tv_usec / 1000;
  }
  long long ms = clockBaseMs + (long long)swapCount * step;
  tv->tv_sec = ms / 1000;
  tv->tv_usec = (ms % 1000) * 1000;
  return 0;
}

int nanosleep(const struct timespec* request, struct timespec* remaining) {
  static auto real = next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
  int result = real(request, remaining);
  if (request && request->tv_sec * 1000 + request->tv_nsec / 1000000 >= 50) logEvent("sleep");
  return result;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining) {
  static auto real =
      next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep");
  timespec before;
  clock_gettime(clock, &before);
  int result = real(clock, flags, request, remaining);
  if (request) {
    double ms = request->tv_sec * 1000.0 + request->tv_nsec / 1e6;
    if (flags & TIMER_ABSTIME) ms -= before.tv_sec * 1000.0 + before.tv_nsec / 1e6;
    if (ms >= 50) logEvent("sleep");
  }
  return result;
}

}  // extern "C"
