// contained_run: fork, limits, a framed answer through a pipe, a watch on time and memory.
#include "platform/contained_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

// A sanitizer's allocator pads every block and keeps freed ones aside for a while: the same
// work takes several times the memory under it.
#if defined(__SANITIZE_ADDRESS__)
#define CONTAINED_MEMORY_FACTOR 4
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONTAINED_MEMORY_FACTOR 4
#endif
#endif
#ifndef CONTAINED_MEMORY_FACTOR
#define CONTAINED_MEMORY_FACTOR 1
#endif
#if CONTAINED_MEMORY_FACTOR > 1
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Exit codes of the child besides 0 (answered).
const int kExitOutOfMemory = 101;
const int kExitFailed = 102;

// How often the parent looks at the child's memory while it waits for the answer.
const int kWatchIntervalMs = 5;

uint64_t nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint64_t)t.tv_sec * 1000 + (uint64_t)t.tv_nsec / 1000000;
}

// Address space and resident size of a process in bytes from /proc/<pid>/statm; false when gone.
bool processMemory(pid_t pid, uint64_t* size, uint64_t* resident) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/statm", (int)pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[128];
  ssize_t n;
  do n = read(fd, text, sizeof text - 1);
  while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  unsigned long long pages = 0, residentPages = 0;
  if (sscanf(text, "%llu %llu", &pages, &residentPages) != 2) return false;
  uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  *size = pages * page;
  *resident = residentPages * page;
  return true;
}

// Writes all of `size` bytes, going on after interruptions; false on any other failure.
bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= (size_t)n;
  }
  return true;
}

[[noreturn]] void outOfMemory() { _exit(kExitOutOfMemory); }

#if CONTAINED_MEMORY_FACTOR > 1
// A sanitizer's report of the work's failure (an allocation it could not make, most often) is
// the outcome's to tell: it is written nowhere and ends the child as a crash, not through a
// fuzzer's handler, which would take it for a finding of its own.
void sanitizerDeath() { _exit(kExitFailed); }

void quietSanitizer() {
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(null)));
  __sanitizer_set_death_callback(sanitizerDeath);
}
#else
void quietSanitizer() {}
#endif

// Lowers one limit of the child (never raises the hard one).
void limitResource(int resource, rlim_t value) {
  rlimit current;
  if (getrlimit(resource, &current) != 0) return;
  if (current.rlim_max != RLIM_INFINITY && value > current.rlim_max) value = current.rlim_max;
  rlimit lowered = {value, current.rlim_max};
  setrlimit(resource, &lowered);
}

// The child: quiet default signal handling, limits, the work, the framed answer, _exit.
[[noreturn]] void runChild(ContainedWork work, void* context, const ContainmentLimits& limits, uint64_t baseSize,
                           pid_t parent, int replyFd) {
  // A crash ends the child by its signal, without the program's handlers or a core file.
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGPIPE, SIGXCPU}) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
  }
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_UNBLOCK, &all, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(kExitFailed);
  limitResource(RLIMIT_CORE, 0);
  // The address-space limit stops large allocations at once; small ones under a sanitizer's
  // allocator, which reserves its space up front, are left to the parent's watch.
  limitResource(RLIMIT_AS, (rlim_t)(baseSize + limits.memoryBytes));
  limitResource(RLIMIT_CPU, (rlim_t)(limits.milliseconds / 1000 + 2));
  std::set_new_handler(outOfMemory);
  quietSanitizer();

  std::string reply;
  try {
    work(context, &reply);
  } catch (const std::bad_alloc&) {
    _exit(kExitOutOfMemory);
  } catch (...) {
    _exit(kExitFailed);
  }
  fflush(stdout);
  uint64_t length = reply.size();
  unsigned char header[8];
  for (int i = 0; i < 8; ++i) header[i] = (unsigned char)(length >> (8 * i));
  if (!writeAll(replyFd, (const char*)header, sizeof header) || !writeAll(replyFd, reply.data(), reply.size()))
    _exit(kExitFailed);
  _exit(0);
}

// The announced length of a framed answer; false while fewer than 8 bytes came.
bool announcedLength(const std::string& received, uint64_t* length) {
  if (received.size() < 8) return false;
  *length = 0;
  for (int i = 7; i >= 0; --i) *length = (*length << 8) | (unsigned char)received[i];
  return true;
}

// Reads the framed answer, watching time, memory and size: CONTAINED_DONE as soon as it is
// whole, CONTAINED_CRASHED when the child closed the pipe before (its status may tell more).
ContainedOutcome collectReply(int fd, pid_t child, const ContainmentLimits& limits, uint64_t baseResident,
                              std::string* received) {
  uint64_t deadline = nowMs() + limits.milliseconds;
  char buffer[65536];
  for (;;) {
    uint64_t now = nowMs();
    if (now >= deadline) return CONTAINED_TIMED_OUT;
    uint64_t wait = deadline - now < (uint64_t)kWatchIntervalMs ? deadline - now : (uint64_t)kWatchIntervalMs;
    pollfd entry = {fd, POLLIN, 0};
    int ready = poll(&entry, 1, (int)wait);
    if (ready < 0 && errno != EINTR) return CONTAINED_CRASHED;
    if (ready > 0) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno != EINTR && errno != EAGAIN) return CONTAINED_CRASHED;
      if (n == 0) return CONTAINED_CRASHED;
      if (n > 0) {
        received->append(buffer, (size_t)n);
        uint64_t length;
        if (received->size() > limits.replyBytes + 8 ||
            (announcedLength(*received, &length) && length > limits.replyBytes))
          return CONTAINED_REPLY_TOO_LARGE;
        if (announcedLength(*received, &length) && received->size() >= length + 8)
          return received->size() == length + 8 ? CONTAINED_DONE : CONTAINED_CRASHED;
      }
    }
    uint64_t size, resident;
    if (processMemory(child, &size, &resident) && resident > baseResident + limits.memoryBytes)
      return CONTAINED_OUT_OF_MEMORY;
  }
}

// Waits for the child to end; its status, or -1 when it cannot be had.
int reap(pid_t child) {
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, 0) == child) return status;
    if (errno != EINTR) return -1;
  }
}

// Children that answered and are leaving. Giving back their copy of the program's memory
// takes about as long as making it did, so they are reaped later instead of waited for.
std::vector<pid_t> leaving;

// Reaps the children in `leaving` that have ended.
void reapLeft() {
  for (size_t i = 0; i < leaving.size();) {
    int status;
    pid_t ended = waitpid(leaving[i], &status, WNOHANG);
    if (ended == 0 || (ended < 0 && errno == EINTR)) {
      ++i;
    } else {
      leaving[i] = leaving.back();
      leaving.pop_back();
    }
  }
}

}  // namespace

ContainedOutcome runContained(ContainedWork work, void* context, const ContainmentLimits& limits, std::string* reply) {
  reply->clear();
  reapLeft();
  ContainmentLimits allowed = limits;
  allowed.memoryBytes *= CONTAINED_MEMORY_FACTOR;
  uint64_t baseSize = 0, baseResident = 0;
  processMemory(getpid(), &baseSize, &baseResident);
  fflush(stdout);  // else the child would write the program's pending output once more
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return CONTAINED_NOT_STARTED;
  pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return CONTAINED_NOT_STARTED;
  }
  if (child == 0) {
    close(fds[0]);
    runChild(work, context, allowed, baseSize, parent, fds[1]);
  }
  close(fds[1]);
  std::string received;
  ContainedOutcome outcome = collectReply(fds[0], child, allowed, baseResident, &received);
  close(fds[0]);
  if (outcome == CONTAINED_DONE) {
    leaving.push_back(child);
    reply->assign(received, 8, std::string::npos);
    return CONTAINED_DONE;
  }
  if (outcome != CONTAINED_CRASHED) kill(child, SIGKILL);
  int status = reap(child);
  if (outcome != CONTAINED_CRASHED || status == -1) return outcome;
  // The child left without a whole answer: its status says why.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return CONTAINED_TIMED_OUT;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kExitOutOfMemory) return CONTAINED_OUT_OF_MEMORY;
  return CONTAINED_CRASHED;
}

const char* containedOutcomeText(ContainedOutcome outcome) {
  switch (outcome) {
    case CONTAINED_DONE: return "finished";
    case CONTAINED_CRASHED: return "crashed";
    case CONTAINED_TIMED_OUT: return "ran out of time";
    case CONTAINED_OUT_OF_MEMORY: return "ran out of memory";
    case CONTAINED_REPLY_TOO_LARGE: return "answered with more than it may";
    case CONTAINED_NOT_STARTED: return "could not be started";
  }
  return "failed";
}
