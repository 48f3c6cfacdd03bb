// wav_writer: writes short PCM WAV files (a sine tone, a little tune) for music tests and the
// sample demo.
#pragma once

#include <string>
#include <vector>

namespace volq_tools {

// A 16-bit mono WAV of `ms` milliseconds of a `hz` sine at `rate` samples per second.
std::string toneWav(int ms, int hz, int rate = 22050);

// A tune of plucked notes (frequencies in Hz, 0 a rest), `noteMs` each, over a bass note that
// changes every four notes (`bass` in Hz, one per bar, repeated).
std::string tuneWav(const std::vector<double>& notes, const std::vector<double>& bass, int noteMs,
                    int rate = 22050);

}  // namespace volq_tools
