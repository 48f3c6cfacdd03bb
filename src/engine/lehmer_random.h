// lehmer_random: the system's one pseudo-random sequence, the minimal-standard Lehmer
// generator (multiplier 16807, modulus 2^31 - 1) from seed 0x0f0f0f0f, the sequence of the
// engine version the demos were made with. The installed engine's randomizer is another
// one (multiplier 40692, modulus 2147483399: 632802407, 1669591634, 1237959964, ... from
// the same seed); the particle emitters keep this sequence of their own so that they
// scatter particles as the original did. Needs nothing.
#pragma once

#include <cstdint>

// The seed the sequence starts from in a fresh process.
constexpr int32_t LEHMER_DEFAULT_SEED = 0x0f0f0f0f;

// Restarts the sequence; a seed that is not in 1 .. 2^31 - 2 is taken modulo the modulus,
// and 0 (which would repeat for ever) becomes the default seed.
void lehmerReset(int32_t seed = LEHMER_DEFAULT_SEED);

// The next number of the sequence, in 1 .. 2^31 - 2.
int32_t lehmerRandom();
