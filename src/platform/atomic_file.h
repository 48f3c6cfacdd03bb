// atomic_file: a file that appears at its name whole or not at all.
// The new content goes into a file of its own in the same directory: unnamed where the file
// system allows it (a killed writer then leaves nothing behind), else under a new name that no
// one else uses. Every write, the flush to disk and the close are checked; only then is the file
// renamed onto its name, so an older file there stays as it was until the new one is complete,
// and of two writers of one name the last to finish wins with a whole file. A link at the name
// is replaced, never written through; a folder, device, pipe or socket at the name is refused.
// On failure errno says why (ENOSPC: the disk is full).
// Needs: POSIX *at calls, /proc/self/fd for naming an unnamed file.
#pragma once

#include <sys/types.h>

#include <cstddef>

#define ATOMIC_FILE_NAME_SIZE 256

struct AtomicFile {
  int directory;                           // the directory holding the file, -1 when closed
  int fd;                                  // the new content, -1 when closed
  int error;                               // errno of the first failure, 0 while all went well
  int unnamed;                             // 1 while the new content has no name yet
  char name[ATOMIC_FILE_NAME_SIZE];        // the name it goes to, inside `directory`
  char tempName[ATOMIC_FILE_NAME_SIZE];    // its name until then, "" while unnamed
};

// Starts a new file for `path` with permissions `mode` (less the umask); 0, or -1 with errno.
int atomicFileBegin(AtomicFile* file, const char* path, mode_t mode);

// The same for `name` (one path component) inside the open directory `directory`, which the
// file dups and so does not keep.
int atomicFileBeginAt(AtomicFile* file, int directory, const char* name, mode_t mode);

// Sets the new file's permissions exactly, without the umask; 0 or -1.
int atomicFileSetMode(AtomicFile* file, mode_t mode);

// Appends `size` bytes; 0, or -1 once any write has failed (later writes do nothing).
int atomicFileWrite(AtomicFile* file, const void* data, size_t size);

// Flushes and closes the new file and puts it at its name; 0, or -1 with errno when anything
// failed, in which case the new file is removed and the name keeps what it had.
int atomicFileCommit(AtomicFile* file);

// Drops the new file; the name keeps what it had.
void atomicFileAbandon(AtomicFile* file);

// Writes `size` bytes of `data` as the whole new content of `path`; 0 or -1 with errno.
int writeFileAtomically(const char* path, const void* data, size_t size, mode_t mode);
