// wav_writer: writes short PCM WAV files (a sine tone, any 16-bit samples) for music tests and
// the sample demo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace volq_tools {

// A 16-bit mono WAV of `ms` milliseconds of a `hz` sine at `rate` samples per second.
std::string toneWav(int ms, int hz, int rate = 22050);

// A 16-bit mono WAV of the given samples at `rate` samples per second.
std::string pcm16MonoWav(const std::vector<int16_t>& samples, int rate);

}  // namespace volq_tools
