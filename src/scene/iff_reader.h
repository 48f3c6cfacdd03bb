// iff_reader: walks an IFF scene file image ("FORM" ... "VOLQ") and reports every chunk to a
// process-wide callback before its body is read. Name, file-name and property chunks must hold
// exactly the bytes their size says, or the process ends with "Error: ..." and exit code 1.
// Every size is checked against its container and the image: a file whose chunks reach past
// their container, whose "TYPE"/"VRUN"/"VDAT" bodies differ from their size, whose strings have
// no terminator in the image or that nests deeper than 10 levels is refused (message on
// standard error, result -1). Needs: memory_stream.
#pragma once

#include <cstdint>

#include "scene/memory_stream.h"

// A chunk id as one number, first character in the most significant byte.
constexpr uint32_t iffId(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Chunks nest at most this deep (top level is depth 0).
#define IFF_MAX_DEPTH 10

// Called for every chunk below the "FORM" header before its body is read; the body lies
// within the image. Its result is ignored.
typedef int (*IffChunkCallback)(MemoryStream* stream, int depth, uint32_t parentId, uint32_t chunkId,
                                uint32_t bodyOffset, uint32_t size);

// The process-wide callback slot, empty at start.
extern IffChunkCallback iffChunkCallback;

// Where the exit of fatalError goes. Unset: the process ends with exit code 1. A handler that
// returns makes the walk that met the error stop and fail like a refused file.
typedef void (*IffFatalHandler)(const char* message);
void setIffFatalHandler(IffFatalHandler handler);

// Writes "Error: <message>\n" to standard error and ends the process with exit code 1.
void fatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Walks the image from the stream's position: 0 when the walk ends, -1 when the file lacks
// the "FORM" tag or the "VOLQ" form type, or is refused.
int readIffScene(MemoryStream* stream);

// The chunk readers: each returns the bytes it accounted for, or -1 when the walk must stop.
int64_t read_name(MemoryStream* stream, uint32_t expected);
int64_t read_fnam(MemoryStream* stream, uint32_t expected);
int64_t read_prop(MemoryStream* stream, uint32_t expected);
int64_t readScen(MemoryStream* stream, uint32_t size);
int64_t readBkdr(MemoryStream* stream, uint32_t size);
int64_t readObje(MemoryStream* stream, uint32_t size);
int64_t readLigh(MemoryStream* stream, uint32_t size);
int64_t readCame(MemoryStream* stream, uint32_t size);
int64_t readFxem(MemoryStream* stream, uint32_t size);
int64_t readSobj(MemoryStream* stream, uint32_t size);
int64_t readSurf(MemoryStream* stream, uint32_t size);
int64_t readCgrp(int depth, uint32_t size, MemoryStream* stream);
int64_t readChan(MemoryStream* stream, int depth, uint32_t size);
int64_t readVals(MemoryStream* stream, int depth, uint32_t size);
int64_t readPrps(MemoryStream* stream, int depth, uint32_t size);
int64_t readType(MemoryStream* stream);
int64_t readVrun(MemoryStream* stream);
int64_t readVdat(MemoryStream* stream);

// Reads a NUL-terminated string (at most 255 characters kept, always terminated) into a
// 256-byte buffer; returns the bytes it takes in the file, padding included, or -1 when no
// terminator lies before the end of the image.
int64_t readPaddedString(MemoryStream* stream, char* buffer);

// Reads n big-endian 32-bit words into native order; returns 4n.
int64_t readSwapped32(MemoryStream* stream, void* buffer, int n);

// Reverses the byte order of n 32-bit words in place; returns 4n.
int64_t swapWords32(int n, void* buffer);
