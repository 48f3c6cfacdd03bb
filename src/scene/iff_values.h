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

// The values of frames k0 <= k1 of one channel, found in one walk through its runs.
void iffValsPair(const MemoryStream* stream, uint32_t valsOffset, int32_t k0, int32_t k1, float* v0, float* v1);

// The value of frame k of the channel whose "VALS" body starts at `valsOffset` (0: none, 0.0).
float dumpvolq_ext_vals_get_value(const MemoryStream* stream, uint32_t valsOffset, int32_t k);
