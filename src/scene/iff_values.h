// iff_values: reads property values and channel frame values straight from an IFF scene's
// file image by offset, without moving the stream. Reads stay inside the chunk they belong to:
// a word the chunk does not hold reads as 0. Needs: memory_stream.
#pragma once

#include <cstdint>

#include "scene/memory_stream.h"

// Big-endian u16 / u32 / f32 at `offset`; 0 when the bytes are not all in the image.
uint32_t imageU16(const MemoryStream* stream, uint32_t offset);
uint32_t imageU32(const MemoryStream* stream, uint32_t offset);
float imageF32(const MemoryStream* stream, uint32_t offset);

// The string at `offset` when its terminator lies before `end` (and in the image), else nullptr.
const char* imageString(const MemoryStream* stream, uint32_t offset, uint32_t end);

// The k-th value word of the "PROP" chunk whose body starts at `propOffset`.
uint32_t propIntAt(const MemoryStream* stream, uint32_t propOffset, int k);
uint32_t propInt(const MemoryStream* stream, uint32_t propOffset);
float propFloatAt(const MemoryStream* stream, uint32_t propOffset, int k);
float propFloat(const MemoryStream* stream, uint32_t propOffset);

// The property's name, or nullptr when the chunk holds none.
const char* propName(const MemoryStream* stream, uint32_t propOffset);

// The value as a string in the image, or nullptr when the value bytes hold no terminated string.
const char* propValuePtr(const MemoryStream* stream, uint32_t propOffset);

// Big-endian u32 at `b`.
inline uint32_t iffBigU32(const uint8_t* b) {
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

// A run of a "VALS" body (a "VRUN", "VDAT" or chunk of another id) is read at its header `run`,
// with `left` bytes (at least its 6-byte header) from there to the end of the body.
// The frames it adds to the count: its first body word, when that lies inside the body.
inline uint32_t iffRunFrames(const uint8_t* run, uint32_t left) { return left - 6 >= 4 ? iffBigU32(run + 6) : 0; }
// The bits of a "VRUN"'s value: its second body word, when both the run and the body hold it.
inline uint32_t iffRunConstantBits(const uint8_t* run, uint32_t left) {
  const uint32_t size = (uint32_t(run[4]) << 8) | run[5];
  return size >= 8 && left - 6 >= 8 ? iffBigU32(run + 10) : 0;
}

// The value of frame k inside the run whose header is at `at`, in a body ending at `end`; a
// run of another id prints "Unknown Chunk" and reads 0.0.
float iffRunValue(const MemoryStream* stream, uint32_t at, uint32_t end, uint32_t base, int32_t k);

// The values of frames 0 <= k0 <= k1 of one channel, walking from the run whose header is at
// `at` (with `base` frames before it) to the end of the "VALS" body at `end`; the values stay
// as they are when the walk ends first. The walk stops at the first run where the frames
// counted so far, as a signed number, pass the frame.
void iffValsWalk(const MemoryStream* stream, uint32_t at, uint32_t end, uint32_t base, int32_t k0, int32_t k1,
                 float* v0, float* v1);

// The values of frames k0 <= k1 of one channel, found in one walk through its runs.
void iffValsPair(const MemoryStream* stream, uint32_t valsOffset, int32_t k0, int32_t k1, float* v0, float* v1);

// The value of frame k of the channel whose "VALS" body starts at `valsOffset` (0: none, 0.0).
float dumpvolq_ext_vals_get_value(const MemoryStream* stream, uint32_t valsOffset, int32_t k);
