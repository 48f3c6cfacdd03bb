// x_numbers: the out-of-line parts of reading text .x numbers (see x_numbers.h).
#include "engine/x_numbers.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace volq {


uint32_t readXIntTail(const char** at, const char* end, uint32_t magnitude) {
  const char* p = *at;
  while (p < end && isXDigit(*p)) {
    const uint64_t next = uint64_t(magnitude) * 10 + uint32_t(*p++ - '0');
    if (next > 2147483647u) {
      magnitude = 2147483647u;
      break;
    }
    magnitude = uint32_t(next);
  }
  *at = p;
  return magnitude;
}

float readXDigitsTail(const char** at, const char* end, uint32_t whole) {
  const uint32_t safe = UINT32_MAX / 10 - 10;
  const char* p = *at;
  while (p < end && isXDigit(*p) && whole < safe) whole = whole * 10 + uint32_t(*p++ - '0');
  float value = float(whole);
  while (p < end && isXDigit(*p)) {
    value = value * 10.f + float(*p++ - '0');
    if (value > FLT_MAX) break;
  }
  *at = p;
  return value;
}

float scaleByXExponent(float value, const char** at, const char* end) {
  // The engine's integer reader: a magnitude that sticks at 0xffffffff once an added digit
  // makes it smaller, clamped to the int range.
  const char* p = *at;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  uint32_t magnitude = 0;
  bool overflow = false;
  while (p < end && isXDigit(*p)) {
    const uint32_t next = magnitude * 10 + uint32_t(*p++ - '0');
    if (next < magnitude) {
      magnitude = 0xffffffffu;
      overflow = true;
    }
    if (!overflow) magnitude = next;
  }
  *at = p;
  int32_t exponent;
  if (magnitude > uint32_t(INT_MAX))
    exponent = negative ? INT_MIN : INT_MAX;
  else
    exponent = negative ? -int32_t(magnitude) : int32_t(magnitude);
  return value * float(std::pow(10.f, float(exponent)));
}

float xDecimalScale(size_t count) { return float(std::pow(10.f, -float(count))); }

}  // namespace volq
