// clock: the program clock every main loop reads.
#pragma once

#include <cstdint>

// Whole milliseconds of the engine timer since the process's first call (which returns 0).
uint32_t elapsedMs();

// Forgets the first reading: the next call returns 0 again (a device started anew).
void restartClock();
