// lehmer_random: minimal-standard Lehmer generator shared by the whole process.
#include "engine/lehmer_random.h"

namespace {
constexpr int64_t kModulus = 2147483647;  // 2^31 - 1
constexpr int64_t kMultiplier = 16807;
int64_t state = LEHMER_DEFAULT_SEED;
}  // namespace

// Restarts the sequence at `seed`.
void lehmerReset(int32_t seed) {
  int64_t s = static_cast<int64_t>(seed) % kModulus;
  if (s < 0) s += kModulus;
  state = s == 0 ? LEHMER_DEFAULT_SEED : s;
}

// One step: state = state * 16807 mod (2^31 - 1); 64-bit arithmetic makes it exact.
int32_t lehmerRandom() {
  state = (state * kMultiplier) % kModulus;
  return static_cast<int32_t>(state);
}
