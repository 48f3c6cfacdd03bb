// stop_signals: a flag set by the handler; on a second signal the registered folder goes
// (through its descriptor: tree_removal is safe in a handler), then the signal's default action.
#include "platform/stop_signals.h"

#include "platform/tree_removal.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>

static volatile sig_atomic_t caught;
// Atomic: the handler may run in two of the program's threads at once (the audio and driver
// threads do not block the stop signals), and only one may take the first signal.
static std::atomic<int> caughtCount;
static_assert(std::atomic<int>::is_always_lock_free, "the stop signal count is used in a handler");
// The run folder a second signal removes: held open, and its name in the folder holding it.
static volatile int stopParent = -1, stopFolder = -1;
static char stopName[STOP_NAME_SIZE];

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
  if (stopName[0]) {
    int saved = errno;
    emptyDirectory(stopFolder);
    removeDirectoryIfSame(stopParent, stopName, stopFolder);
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

void setStopDirectory(int parent, const char* name, int folder) {
  stopName[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  size_t length = strlen(name);
  if (length == 0 || length >= sizeof stopName || parent < 0 || folder < 0) return;
  stopParent = parent;
  stopFolder = folder;
  memcpy(stopName + 1, name + 1, length);  // the first byte last: a handler sees all of it or none
  std::atomic_signal_fence(std::memory_order_seq_cst);
  stopName[0] = name[0];
}

void endByCaughtSignal() {
  if (caught) endBySignal(caught);
}
