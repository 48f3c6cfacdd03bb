// file_bytes: a user's file read once, whole, into sealed shared memory, with the identity it
// had on disk (device, inode, size, modification time). The bytes can be handed to another
// process, which can neither change nor shrink them, and mapped again by the program, so what
// one process checked is what the other uses. Only plain files of bounded size are read: a
// device, pipe or folder is never opened for reading, and a file longer than the bound is
// refused, also when it grows while being read.
// Needs: Linux (memfd_create, file seals) and platform/file_lookup (PlainFileRead).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_lookup.h"

// What names one version of a file on disk: another file at the same path, or the same file
// written again, has another identity.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
  uint64_t size;
  int64_t modifiedNs;
};

// A file's bytes in sealed shared memory.
struct FileBytes {
  int fd;                 // the memory's descriptor, -1 when nothing was read
  uint64_t size;
  FileIdentity identity;  // of the file as it was read
};

// An empty record (fd -1).
FileBytes noFileBytes();

// The identity of the plain file at `path` now; false when there is none there.
bool fileIdentityAt(const char* path, FileIdentity* identity);

bool sameFileIdentity(const FileIdentity* a, const FileIdentity* b);

// Reads the plain file at `path` into `bytes` when it holds at most `maxBytes`;
// PLAIN_FILE_READ, or why not (then `bytes` is empty).
PlainFileRead readFileBytes(const char* path, uint64_t maxBytes, FileBytes* bytes);

// Bytes of the program's own (a file made in memory) as sealed shared memory; false when no
// memory could be had.
bool fileBytesOf(const void* data, uint64_t size, FileBytes* bytes);

// A sealed shared memory holding `size` bytes made by `fill` into the writable mapping it is
// given; -1 when it cannot be made. For answers made in another process.
int sealedMemoryOf(uint64_t size, void (*fill)(void* context, char* to), void* context);

// Shared memory to write into (with write) and seal afterwards; -1 when none can be had.
int newSealableMemory();

// Seals what was written: nobody can change, shrink or grow it any more. False on failure.
bool sealMemory(int fd);

// The bytes mapped read-only (a private copy-on-write mapping when `writable`); nullptr for
// none or an empty file. Unmap with unmapFileBytes.
char* mapFileBytes(const FileBytes* bytes, bool writable = false);
void unmapFileBytes(char* mapping, uint64_t size);

// Whether the descriptor is sealed shared memory of exactly `size` bytes that nobody can
// shrink or grow any more (as another process's answer must be before the program maps it).
bool isSealedMemory(int fd, uint64_t size);

// Closes the memory; the record is empty again.
void releaseFileBytes(FileBytes* bytes);
