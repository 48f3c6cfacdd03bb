// stop_signals: SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT as a request to end,
// so that a program holding temporary files ends through its own clean-up. The handler
// records the first signal (little else is safe inside it); the main loops read the record
// and end as after Escape. A second signal ends the program at once, but first the handler
// removes the folder registered for that case, through its descriptor, with calls that are safe
// there.
// Needs: POSIX signals, tree_removal.
#pragma once

#define STOP_NAME_SIZE 256

// Installs the handler for the four signals (one that the starter ignores stays ignored).
void catchStopSignals();

// The stop signal received since `catchStopSignals`, 0 when none.
int stopSignalCaught();

// The folder a second signal removes with everything in it before the program ends: open as
// `folder`, named `name` in the open directory `parent` (its name is removed only while it
// leads to that folder). "" for none; a name too long for STOP_NAME_SIZE registers none.
void setStopDirectory(int parent, const char* name, int folder);

// After the clean-up: ends the process by the caught signal, as the sender expects; returns
// when none was caught.
void endByCaughtSignal();
