// iff_run_index: an index of the runs of every channel of an IFF scene, so that a channel's
// value at a frame is found in constant time wherever the frame lies in the scene, instead of
// by a walk from the channel's first run. A channel's runs are noted right after the reader
// has walked them (their bytes are at hand then), and the directory that finds a channel is made
// when the channels are bound. It gives the walk's values bit for bit (odd and foreign runs
// included). Reading a channel notes the run it came from, for the next frame's read.
// It takes no more bytes than the file image (or 64 KiB for smaller files): channels past that,
// and offsets that are no channel, keep the walk. Needs: iff_values, memory_stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/memory_stream.h"

struct IffRunIndex;

// An empty index for the scene whose image `stream` holds; nullptr when memory ran out (the
// scene's values are then walked to).
IffRunIndex* createIffRunIndex(const MemoryStream* stream);

// While the file is read: the reader comes to the "VALS" body at `valsOffset`. Its runs are
// noted after the reader has walked them (at the next body, or when the index is finished).
void iffRunIndexAddValues(IffRunIndex* index, uint32_t valsOffset);

// Makes the directory that finds each channel; the index answers only once this has run.
void finishIffRunIndex(IffRunIndex* index);

void freeIffRunIndex(IffRunIndex* index);

// Bytes the index holds.
size_t iffRunIndexBytes(const IffRunIndex* index);

// The values of frames k0 <= k1 of one channel (as iffValsPair on `stream`), through `index`
// (nullptr or unfinished: by the walk).
void iffIndexedPair(IffRunIndex* index, const MemoryStream* stream, uint32_t channel, int32_t k0, int32_t k1,
                    float* v0, float* v1);
