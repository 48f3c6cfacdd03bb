// wav_writer: writes short PCM WAV files (a sine tone) for music tests and the sample demo.
#pragma once

#include <string>

namespace volq_tools {

// A 16-bit mono WAV of `ms` milliseconds of a `hz` sine at `rate` samples per second.
std::string toneWav(int ms, int hz, int rate = 22050);

}  // namespace volq_tools
