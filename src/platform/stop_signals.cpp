// stop_signals: a flag set by the handler, the default action restored for the second signal.
#include "platform/stop_signals.h"

#include <signal.h>

#include <cstring>
#include <initializer_list>

static volatile sig_atomic_t caught;

static void recordSignal(int signal) { caught = signal; }

void catchStopSignals() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal the starter ignores (a background job's SIGINT) stays ignored.
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

int stopSignalCaught() { return caught; }

void endByCaughtSignal() {
  int signal = caught;
  if (!signal) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
  raise(signal);
}
