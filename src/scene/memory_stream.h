// memory_stream: a read stream over a whole file image held in memory, with the four
// operations (seek, read, getc, tell) called through the stream record. Reads never pass the
// end of the image. Needs: the C library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The image and the read position.
struct MemoryStreamState {
  uint8_t* image;     // one heap block holding the whole file
  uint32_t size;      // bytes in the image
  uint32_t position;  // next byte to read
};

// The stream record: its state and the operations, in this order.
struct MemoryStream {
  MemoryStreamState* state;
  int (*seek)(MemoryStream* stream, int64_t offset, int whence);
  size_t (*read)(void* buffer, size_t elementSize, size_t count, MemoryStream* stream);
  int (*getc)(MemoryStream* stream);
  uint32_t (*tell)(MemoryStream* stream);
};

// A new stream over `image` (not copied, not freed by the stream) at position 0, or nullptr.
MemoryStream* createMemoryStream(uint8_t* image, uint32_t size);

// whence 0 sets the position to `offset`, 1 moves it by `offset`; kept within the image. 0.
int memStreamSeek(MemoryStream* stream, int64_t offset, int whence);

// Copies elementSize * count bytes into `buffer`; bytes past the image end read as 0. count.
size_t memStreamRead(void* buffer, size_t elementSize, size_t count, MemoryStream* stream);

// The byte at the position as a signed char value, or EOF past the end.
int memStreamGetc(MemoryStream* stream);

// The read position.
uint32_t memStreamTell(MemoryStream* stream);

// Reads the whole open file into a new image and returns a stream over it, or nullptr.
// Closes the file in every case.
MemoryStream* loadFileImage(FILE* file);

// Frees the image, the state and the stream record, in that order.
void freeMemoryStream(MemoryStream* stream);
