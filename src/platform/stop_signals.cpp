// stop_signals: a flag set by the handler; on a second signal the registered directory goes
// (getdents64 and unlinkat, which are safe in a handler), then the signal's default action.
#include "platform/stop_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>

// Deeper than any name a cabinet may hold, below the run folder and its slot folders.
#define REMOVE_DEPTH_MAX 128

static volatile sig_atomic_t caught;
// Atomic: the handler may run in two of the program's threads at once (the audio and driver
// threads do not block the stop signals), and only one may take the first signal.
static std::atomic<int> caughtCount;
static_assert(std::atomic<int>::is_always_lock_free, "the stop signal count is used in a handler");
static char stopDirectory[STOP_DIRECTORY_SIZE];

// The kernel's directory record, as getdents64 fills it.
struct DirectoryRecord {
  unsigned long long inode;
  long long offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

static int isDotName(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// Removes `name` in `parent` with everything below it, never following a link; 1 when it is gone.
static int removeTreeAt(int parent, const char* name, int depth) {
  if (unlinkat(parent, name, 0) == 0) return 1;
  if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
  int fd = depth < REMOVE_DEPTH_MAX ? openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (fd >= 0) {
    char buffer[4096];
    // Removing while reading may hide entries from the pass: read again while a pass removes
    // something, and stop at one that removes nothing, so that an entry that stays cannot keep
    // the handler going.
    for (int removed = 1; removed;) {
      removed = 0;
      lseek(fd, 0, SEEK_SET);
      for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < n;) {
          DirectoryRecord* record = reinterpret_cast<DirectoryRecord*>(buffer + at);
          at += record->length;
          if (isDotName(record->name)) continue;
          if (removeTreeAt(fd, record->name, depth + 1)) removed = 1;
        }
      }
    }
    close(fd);
  }
  return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// The signal's default action, now: the process ends as the sender meant.
static void endBySignal(int signal) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
}

static void recordSignal(int signal) {
  if (caughtCount.fetch_add(1) == 0) {
    caught = signal;
    return;
  }
  if (stopDirectory[0]) {
    int saved = errno;
    removeTreeAt(AT_FDCWD, stopDirectory, 0);
    errno = saved;
  }
  endBySignal(signal);
}

void catchStopSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  // One handler runs at a time: a second signal does not cut into the first one's record.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal the starter ignores (a background job's SIGINT, nohup's SIGHUP) stays ignored.
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int stopSignalCaught() { return caught; }

void setStopDirectory(const char* path) {
  stopDirectory[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_t length = strlen(path);
  if (length == 0 || length >= sizeof stopDirectory) return;
  memcpy(stopDirectory + 1, path + 1, length);  // the first byte last: a handler sees all of it or none
  std::atomic_signal_fence(std::memory_order_seq_cst);
  stopDirectory[0] = path[0];
}

void endByCaughtSignal() {
  if (caught) endBySignal(caught);
}
