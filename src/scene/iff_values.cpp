// iff_values: bounded big-endian reads of property and channel values from the file image.
#include "scene/iff_values.h"

#include <cstdio>
#include <cstring>

#include "scene/iff_reader.h"

namespace {

// True when the bytes offset..offset+bytes lie in the image; checking offset <= size first lets
// size - offset stand in for offset + bytes, which could wrap. With size 10, offset 8 and bytes 4:
// 2 >= 4 fails.
bool inImage(const MemoryStream* s, uint32_t offset, uint32_t bytes) {
  return offset <= s->state->size && s->state->size - offset >= bytes;
}

float asFloat(uint32_t word) {
  float f;
  // Copying the bits through memcpy gives the float whose bit pattern is the word, with no numeric
  // conversion.
  memcpy(&f, &word, 4);
  return f;
}

// Offset of the property's value and the end of its chunk; false when the chunk is unusable.
bool propValueRange(const MemoryStream* s, uint32_t propOffset, uint32_t* value, uint32_t* end) {
  // A "PROP" always sits below the top level, so its u16 size precedes the body.
  if (propOffset < 2 || !inImage(s, propOffset, 0)) return false;
  // The size is read before the body is known to hold it, so a size that runs past the image is
  // rejected on the next line.
  uint32_t size = imageU16(s, propOffset - 2);
  // Under 4 bytes there is no room for the four bytes that come before the name at propOffset + 4.
  if (!inImage(s, propOffset, size) || size < 4) return false;
  *end = propOffset + size;
  const uint8_t* name = s->state->image + propOffset + 4;
  // The search stops at the chunk end, so a name with no terminator inside the chunk makes the
  // whole chunk unusable.
  const void* nul = memchr(name, 0, *end - (propOffset + 4));
  if (!nul) return false;
  // The length counts the terminator.
  uint32_t length = uint32_t(static_cast<const uint8_t*>(nul) - name) + 1;
  *value = propOffset + 4 + length + (length & 1);
  return true;
}

}  // namespace

uint32_t imageU16(const MemoryStream* s, uint32_t offset) {
  // A read past the image gives 0, the same as a stored zero.
  if (!inImage(s, offset, 2)) return 0;
  const uint8_t* b = s->state->image + offset;
  return (uint32_t(b[0]) << 8) | b[1];
}

uint32_t imageU32(const MemoryStream* s, uint32_t offset) {
  if (!inImage(s, offset, 4)) return 0;
  const uint8_t* b = s->state->image + offset;
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

float imageF32(const MemoryStream* s, uint32_t offset) { return asFloat(imageU32(s, offset)); }

const char* imageString(const MemoryStream* s, uint32_t offset, uint32_t end) {
  // Clamping end to the image keeps the memchr below inside the image even when the chunk end is
  // wrong.
  if (end > s->state->size) end = s->state->size;
  if (offset >= end) return nullptr;
  const char* text = reinterpret_cast<const char*>(s->state->image + offset);
  return memchr(text, 0, end - offset) ? text : nullptr;
}

uint32_t propIntAt(const MemoryStream* s, uint32_t propOffset, int k) {
  uint32_t value, end;
  // A negative k or an unusable chunk reads as 0.
  if (k < 0 || !propValueRange(s, propOffset, &value, &end)) return 0;
  // 64-bit arithmetic keeps 4 * k from wrapping. With value 100 and end 112: k = 2 reads at 108
  // (108 + 4 <= 112), and k = 3 gives 116 > 112, so it reads 0.
  uint64_t at = uint64_t(value) + 4 * uint64_t(k);
  if (at + 4 > end) return 0;
  return imageU32(s, uint32_t(at));
}

uint32_t propInt(const MemoryStream* s, uint32_t propOffset) { return propIntAt(s, propOffset, 0); }

float propFloatAt(const MemoryStream* s, uint32_t propOffset, int k) { return asFloat(propIntAt(s, propOffset, k)); }

float propFloat(const MemoryStream* s, uint32_t propOffset) { return propFloatAt(s, propOffset, 0); }

const char* propName(const MemoryStream* s, uint32_t propOffset) {
  uint32_t value, end;
  if (!propValueRange(s, propOffset, &value, &end)) return nullptr;
  // propValueRange has already found this name's terminator before the chunk end.
  return reinterpret_cast<const char*>(s->state->image + propOffset + 4);
}

const char* propValuePtr(const MemoryStream* s, uint32_t propOffset) {
  uint32_t value, end;
  if (!propValueRange(s, propOffset, &value, &end)) return nullptr;
  // The value string must end before the chunk end.
  return imageString(s, value, end);
}

namespace {

// What a frame in a run of another id reads.
float foreignRunValue() {
  // This prints on every call that reaches a run of another id.
  fputs("dumpvolq_ext_vals_get_value: Unknown Chunk !\n", stdout);
  return 0.0f;
}

}  // namespace

float iffRunValue(const MemoryStream* s, uint32_t at, uint32_t end, uint32_t base, int32_t k) {
  const uint8_t* image = s->state->image;
  // The id and the two size bytes are read without a bounds check; iffValsWalk calls this only
  // while at least 6 bytes remain.
  uint32_t id = iffBigU32(image + at);
  uint32_t size = (uint32_t(image[at + 4]) << 8) | image[at + 5];
  if (id == iffId("VDAT")) {
    // The header is 6 bytes, then the frame-count word, then one word per frame. k - base is taken
    // unsigned, so a k below base becomes a huge index and fails the check. With at 0, base 10 and
    // k 12: word = 6 + 4 + 8 = 18.
    uint64_t word = uint64_t(at) + 6 + 4 + 4 * uint64_t(uint32_t(k) - base);
    // The word must lie inside both the run's own size and the body.
    if (word + 4 > at + 6 + uint64_t(size) || word + 4 > end) return 0.0f;
    return asFloat(iffBigU32(image + word));
  }
  // A "VRUN" gives one value to every frame it covers, whatever k is.
  if (id == iffId("VRUN")) return asFloat(iffRunConstantBits(image + at, end - at));
  return foreignRunValue();
}

void iffValsWalk(const MemoryStream* s, uint32_t at, uint32_t end, uint32_t base, int32_t k0, int32_t k1, float* v0,
                 float* v1) {
  const uint8_t* image = s->state->image;
  uint32_t total = base;
  bool first = true;  // still looking for k0
  for (;;) {
    // Fewer than 6 bytes cannot hold a run header, so the walk ends and the outputs keep their
    // values.
    if (end - at < 6) return;
    const uint32_t step = 6 + ((uint32_t(image[at + 4]) << 8) | image[at + 5]);
    // After this line, total is the number of frames through the end of this run. For runs of 3
    // and 5 frames with k0 = 4, the first run gives total 3, and the second gives 8 with base 3.
    total += iffRunFrames(image + at, end - at);
    if (first && k0 < int32_t(total)) {
      *v0 = iffRunValue(s, at, end, base, k0);
      first = false;
    }
    if (!first && k1 < int32_t(total)) {
      *v1 = k1 == k0 ? *v0 : iffRunValue(s, at, end, base, k1);
      return;
    }
    // The walk stops when the next header would start at or past the end.
    if (step >= end - at) return;
    at += step;
    base = total;
  }
}

void iffValsPair(const MemoryStream* s, uint32_t valsOffset, int32_t k0, int32_t k1, float* v0, float* v1) {
  *v0 = *v1 = 0.0f;
  // A negative k0 or k1 < k0 leaves both values at 0.0.
  if (valsOffset < 2 || k0 < 0 || k1 < k0) return;
  uint32_t n = imageU16(s, valsOffset - 2);
  // A zero-length body, or one that runs past the image, is not walked.
  if (n == 0 || !inImage(s, valsOffset, n)) return;
  iffValsWalk(s, valsOffset, valsOffset + n, 0, k0, k1, v0, v1);
}

float dumpvolq_ext_vals_get_value(const MemoryStream* s, uint32_t valsOffset, int32_t k) {
  float v0, v1;
  // Asking for the same frame twice takes the k1 == k0 path, so there is a single read.
  iffValsPair(s, valsOffset, k, k, &v0, &v1);
  return v0;
}
