// stop_signals: SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT as a request to end,
// so that a program holding temporary files ends through its own clean-up. The handler
// records the first signal (little else is safe inside it); the main loops read the record
// and end as after Escape. A second signal ends the program at once, but first the handler
// removes the directory registered for that case, with calls that are safe there.
// Needs: POSIX signals and *at calls.
#pragma once

#define STOP_DIRECTORY_SIZE 4096

// Installs the handler for the four signals (one that the starter ignores stays ignored).
void catchStopSignals();

// The stop signal received since `catchStopSignals`, 0 when none.
int stopSignalCaught();

// The directory a second signal removes with everything in it before the program ends;
// "" for none. A path too long for STOP_DIRECTORY_SIZE registers none.
void setStopDirectory(const char* path);

// After the clean-up: ends the process by the caught signal, as the sender expects; returns
// when none was caught.
void endByCaughtSignal();
