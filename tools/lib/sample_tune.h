// sample_tune: the sample demo's music, synthesised: 96 beats per minute, bars of 2.5 s over
// A minor, F, C and G; pad and arpeggio for the first four bars, then bass, kick and hi-hat
// join, and the last bars fade out. A 16-bit mono WAV, deterministic to the byte.
#pragma once

#include <string>

namespace volq_tools {

// The tune as a WAV file of `seconds` seconds at `rate` samples per second.
std::string sampleTuneWav(double seconds, int rate = 44100);

}  // namespace volq_tools
