// stop_signals: SIGINT and SIGTERM as a request to end, so that a program holding temporary
// files ends through its own clean-up. The handler only records the signal (nothing else is
// safe inside it); the main loops read the record and end as after Escape. A second signal
// ends the program at once.
// Needs: POSIX signals.
#pragma once

// Installs the handler for SIGINT and SIGTERM.
void catchStopSignals();

// The stop signal received since `catchStopSignals`, 0 when none.
int stopSignalCaught();

// After the clean-up: ends the process by the caught signal, as the sender expects; returns
// when none was caught.
void endByCaughtSignal();
