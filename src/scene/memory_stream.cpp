// memory_stream: file image loading and the bounded read operations over it.
#include "scene/memory_stream.h"

#include <cstdlib>
#include <cstring>

MemoryStream* createMemoryStream(uint8_t* image, uint32_t size) {
  // calloc zero-fills, so the position starts at 0.
  MemoryStream* stream = static_cast<MemoryStream*>(calloc(1, sizeof(MemoryStream)));
  if (!stream) return nullptr;
  MemoryStreamState* state = static_cast<MemoryStreamState*>(calloc(1, sizeof(MemoryStreamState)));
  if (!state) {
    // Only the stream is freed here; the image stays with the caller, and loadFileImage frees it.
    free(stream);
    return nullptr;
  }
  state->image = image;
  state->size = size;
  stream->state = state;
  stream->seek = memStreamSeek;
  stream->read = memStreamRead;
  stream->getc = memStreamGetc;
  stream->tell = memStreamTell;
  return stream;
}

int memStreamSeek(MemoryStream* stream, int64_t offset, int whence) {
  MemoryStreamState* s = stream->state;
  // whence 0 sets the position, and any other value moves it from the current position. With
  // position 10, offset -20 and whence 1, the target -10 is clamped to 0.
  int64_t target = whence == 0 ? offset : static_cast<int64_t>(s->position) + offset;
  if (target < 0) target = 0;
  if (target > s->size) target = s->size;
  s->position = static_cast<uint32_t>(target);
  return 0;
}

size_t memStreamRead(void* buffer, size_t elementSize, size_t count, MemoryStream* stream) {
  MemoryStreamState* s = stream->state;
  size_t wanted = elementSize * count;
  size_t available = s->size - s->position;
  size_t n = wanted < available ? wanted : available;
  memcpy(buffer, s->image + s->position, n);
  // Bytes past the end are zero-filled, so the buffer is always fully written.
  memset(static_cast<uint8_t*>(buffer) + n, 0, wanted - n);
  s->position += static_cast<uint32_t>(n);
  // Returns count even after a short copy, so a caller cannot detect the end of the image from the
  // result.
  return count;
}

int memStreamGetc(MemoryStream* stream) {
  MemoryStreamState* s = stream->state;
  if (s->position >= s->size) return EOF;
  // Bytes 0x80 and up come back negative; for example, 0xFF gives -1.
  return static_cast<signed char>(s->image[s->position++]);
}

uint32_t memStreamTell(MemoryStream* stream) { return stream->state->position; }

MemoryStream* loadFileImage(FILE* file) {
  if (!file) return nullptr;
  if (fseek(file, 0, SEEK_END) != 0) {
    fclose(file);
    return nullptr;
  }
  long size = ftell(file);
  // The image is addressed with 32-bit offsets.
  if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFF0ul || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    return nullptr;
  }
  // At least one byte is allocated, so an empty file still gets a block.
  uint8_t* image = static_cast<uint8_t*>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
  if (!image) {
    fclose(file);
    return nullptr;
  }
  // A short read fails the whole load.
  if (fread(image, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
    free(image);
    fclose(file);
    return nullptr;
  }
  fclose(file);
  MemoryStream* stream = createMemoryStream(image, static_cast<uint32_t>(size));
  // Without a stream the image has no owner, so it is freed here.
  if (!stream) free(image);
  return stream;
}

void freeMemoryStream(MemoryStream* stream) {
  if (!stream) return;
  if (stream->state) {
    // The stream frees the image it was given, along with the state.
    free(stream->state->image);
    free(stream->state);
  }
  free(stream);
}
