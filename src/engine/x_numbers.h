// x_numbers: the numbers of a text .x file, read in place and bounded by the end of the data.
// Floats come out bit for bit as the engine's core::fast_atof_move makes them (its float
// arithmetic, not a correctly rounded conversion), so that meshes match the engine's own loader
// exactly. Measured on every number d.dddddd of either sign (2 x 10^7): all equal to the
// engine's fast_atof; 5.73% (1 in 17.5) differ from strtof, each by exactly 1 ulp, 56% of
// those below it and 44% above, the same for both signs. The common short numbers are read in
// line; long digit runs and exponents out of line. Needs: the engine's fast_atof table.
#pragma once

#include <irrlicht/irrlicht.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace volq {

inline bool isXDigit(char c) { return uint8_t(c - '0') < 10; }

// What a character means to the number search: 0 passed over, 1 starts a number (a digit,
// "-" or "."), 2 may start a comment ("#", "/").
constexpr std::array<uint8_t, 256> makeXNumberSearch() {
  std::array<uint8_t, 256> kinds{};
  for (int c = '0'; c <= '9'; ++c) kinds[c] = 1;
  kinds['-'] = kinds['.'] = 1;
  kinds['#'] = kinds['/'] = 2;
  return kinds;
}
inline constexpr std::array<uint8_t, 256> xNumberSearch = makeXNumberSearch();

// Passes over everything that cannot start a number (separators, words, line ends) and over
// "//" and "#" comments to their line end; stops at a digit, "-" or ".", or at `end`.
__attribute__((always_inline)) inline const char* skipToXNumber(const char* p, const char* end) {
  // In lists one separator stands between two numbers.
  if (end - p >= 2 && xNumberSearch[uint8_t(p[0])] == 0 && xNumberSearch[uint8_t(p[1])] == 1) return p + 1;
  while (p < end) {
    const uint8_t kind = xNumberSearch[uint8_t(*p)];
    if (kind == 0) {
      ++p;
    } else if (kind == 1) {
      return p;
    } else if (*p == '#' || (end - p > 1 && p[1] == '/')) {
      while (p < end && *p != '\n' && *p != '\r') ++p;
    } else {
      ++p;
    }
  }
  return p;
}

// How many of the eight characters in `chunk` (in memory order) are leading digits, 0 to 8;
// `digits` gets each byte minus '0'.
inline int xLeadingDigits(uint64_t chunk, uint64_t* digits) {
  // A byte that is no digit gets its top bit set by one of the two tests (a borrow or carry
  // only disturbs the bytes after it).
  *digits = chunk - 0x3030303030303030ull;
  const uint64_t others = (*digits | (*digits + 0x7676767676767676ull)) & 0x8080808080808080ull;
  return others ? __builtin_ctzll(others) >> 3 : 8;
}

// The value of the first `count` (1 to 8) digits of `digits` (see xLeadingDigits).
inline uint32_t xDigitsValue(uint64_t digits, int count) {
  // The digits moved to the high end, zeros before them, then added up in pairs, fours, eights.
  uint64_t v = (digits << (8 * (8 - count))) & 0x0F0F0F0F0F0F0F0Full;
  v = (v * 2561) >> 8 & 0x00FF00FF00FF00FFull;
  v = (v * 6553601) >> 16 & 0x0000FFFF0000FFFFull;
  return uint32_t((v * 42949672960001ull) >> 32);
}

// `p + count` for a count of 0 to 8, by a jump per count: the processor goes on at the count it
// predicts (the numbers of a list mostly have the same length) instead of waiting for the bytes
// that give it, which would chain each number's reading to the one before.
inline const char* xAdvance(const char* p, int count) {
  switch (count) {
    case 1: return p + 1;
    case 2: return p + 2;
    case 3: return p + 3;
    case 4: return p + 4;
    case 5: return p + 5;
    case 6: return p + 6;
    case 7: return p + 7;
    default: return p + count;
  }
}

// Up to nine digits at `p` as a number, and where they end: eight at once when eight bytes
// are there to look at, which covers the numbers of a mesh file.
__attribute__((always_inline)) inline const char* xNineDigits(const char* p, const char* end, uint32_t* value) {
  // One digit alone (counts, small indices, the whole part of most floats) is the common case.
  if (end - p >= 2 && isXDigit(p[0]) && !isXDigit(p[1])) {
    *value = uint32_t(p[0] - '0');
    return p + 1;
  }
  uint32_t number = 0;
  const char* nine = end - p > 9 ? p + 9 : end;
  if (end - p >= 8) {
    uint64_t chunk, digits;
    memcpy(&chunk, p, 8);
    const int count = xLeadingDigits(chunk, &digits);
    if (count > 0) {
      number = xDigitsValue(digits, count);
      p = xAdvance(p, count);
    }
    if (count < 8) {
      *value = number;
      return p;
    }
  }
  while (p < nine && isXDigit(*p)) number = number * 10 + uint32_t(*p++ - '0');
  *value = number;
  return p;
}

// The digits after the first nine of an integer (see readXInt); `magnitude` holds the nine.
// Returns the new magnitude, `*at` moved past what was read.
uint32_t readXIntTail(const char** at, const char* end, uint32_t magnitude);

// The integer at `p`: an optional sign and decimal digits, whose magnitude stops growing at
// 2147483647, the reading stopping just after the digit that passed it; negative values wrap
// round the u32 range. Returns where the reading stopped, never past `end`.
__attribute__((always_inline)) inline const char* readXInt(const char* p, const char* end, uint32_t* value) {
  // One to seven digits and no sign (the indices and counts of a file) read at once.
  if (end - p >= 8) {
    uint64_t chunk, digits;
    memcpy(&chunk, p, 8);
    const int count = xLeadingDigits(chunk, &digits);
    if (count == 1) {
      *value = uint32_t(digits & 0xFF);
      return p + 1;
    }
    if (count > 1 && count < 8) {
      *value = xDigitsValue(digits, count);
      return xAdvance(p, count);
    }
  }
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // Nine digits cannot pass 2147483647.
  const char* digits = p;
  uint32_t magnitude;
  p = xNineDigits(p, end, &magnitude);
  if (p - digits == 9 && p < end && isXDigit(*p)) magnitude = readXIntTail(&p, end, magnitude);
  *value = negative ? 0u - magnitude : magnitude;
  return p;
}

// The digits after the first nine of a run that the engine's float reader adds up (see
// xDigits); `whole` holds the nine.
float readXDigitsTail(const char** at, const char* end, uint32_t whole);

// A run of digits as the engine's float reader adds it up: in 32 bits while that is safe (the
// first nine digits always are), then in float, giving up once the float overflows.
__attribute__((always_inline)) inline float xDigits(const char** at, const char* end) {
  const char* digits = *at;
  uint32_t whole;
  const char* p = xNineDigits(digits, end, &whole);
  *at = p;
  if (p - digits == 9 && p < end && isXDigit(*p)) return readXDigitsTail(at, end, whole);
  return float(whole);
}

// `value` scaled by the signed exponent at `*at` (just after the "e"), as the engine does.
float scaleByXExponent(float value, const char** at, const char* end);

// The scale of `count` decimals past the engine's table: 10^-count in float.
float xDecimalScale(size_t count);

// The float at `p` as fast_atof_move reads it (a sign, digits, a "." and digits, an "e" and a
// signed exponent); returns where the reading stopped, never past `end`.
__attribute__((always_inline)) inline const char* readXFloat(const char* p, const char* end, float* value) {
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  float result;
  bool read = false;
  // One digit, a point and six decimals, as exporters mostly write: the point taken for a digit,
  // the eight bytes are tested at once, and the reading ends at a known place, so that the next
  // number can be started before this one's digits are added up.
  if (end - p >= 16 && p[1] == '.' && !isXDigit(p[8])) {
    uint64_t chunk, digits;
    memcpy(&chunk, p, 8);
    chunk = (chunk & ~0xFF00ull) | 0x3000ull;
    if (xLeadingDigits(chunk, &digits) == 8) {
      result = float(uint32_t(digits & 0xFF));
      result += float(xDigitsValue(digits >> 16, 6)) * irr::core::fast_atof_table[6];
      p += 8;
      read = true;
    }
  }
  // Fewer than eight digits on each side of the point (most floats of a file) are read eight
  // bytes at a time, with the same arithmetic as below.
  if (end - p >= 16) {
    uint64_t chunk, whole, fraction;
    memcpy(&chunk, p, 8);
    const int wholeCount = xLeadingDigits(chunk, &whole);
    if (wholeCount > 0 && wholeCount < 8 && p[wholeCount] == '.') {
      const char* decimals = xAdvance(p, wholeCount) + 1;
      memcpy(&chunk, decimals, 8);
      const int count = xLeadingDigits(chunk, &fraction);
      if (count < 8) {
        result = float(xDigitsValue(whole, wholeCount));
        result += float(count > 0 ? xDigitsValue(fraction, count) : 0u) * irr::core::fast_atof_table[count];
        p = xAdvance(decimals, count);
        read = true;
      }
    }
  }
  if (!read) {
    result = xDigits(&p, end);
    if (p < end && *p == '.') {
      const char* decimals = ++p;
      const float fraction = xDigits(&p, end);
      const size_t count = size_t(p - decimals);
      result += fraction * (count < IRR_ATOF_TABLE_SIZE ? irr::core::fast_atof_table[count] : xDecimalScale(count));
    }
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    result = scaleByXExponent(result, &p, end);
  }
  *value = negative ? -result : result;
  return p;
}

// The next `count` integers of a list from `p` (each after the separators before it); returns
// where the reading stopped.
__attribute__((always_inline)) inline const char* readXInts(const char* p, const char* end, uint32_t* out,
                                                            uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) p = readXInt(skipToXNumber(p, end), end, &out[i]);
  return p;
}

// The next `count` floats of a list from `p`; returns where the reading stopped.
__attribute__((always_inline)) inline const char* readXFloats(const char* p, const char* end, float* out,
                                                              uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) p = readXFloat(skipToXNumber(p, end), end, &out[i]);
  return p;
}

}  // namespace volq
