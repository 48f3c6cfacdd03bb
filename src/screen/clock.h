// clock: the program clock every main loop reads.
#pragma once

#include <cstdint>

// Whole milliseconds of the engine timer since the process's first call (which returns 0).
uint32_t elapsedMs();
