// file_bytes: memfd copies of plain files, sealed against change.
#include "contained/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The four seals together: no shrinking, growing or writing, and F_SEAL_SEAL so that the set
// itself can no longer change.
const unsigned kAllSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

FileIdentity identityOf(const struct stat& st) {
  // The modification time as one nanosecond count: tv_sec 2 and tv_nsec 5 give 2000000005, so two
  // writes within the same second still give different identities.
  return {(uint64_t)st.st_dev, (uint64_t)st.st_ino, (uint64_t)st.st_size,
          (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec};
}

// Copies what `from` holds, to its end, into `to`; the bytes copied, or -1 on a read failure or
// when there are more than `maxBytes`.
int64_t copyToEnd(int from, int to, uint64_t maxBytes) {
  uint64_t copied = 0;
  for (;;) {
    // One byte beyond the bound tells a file that grew past it.
    const uint64_t room = maxBytes + 1 - copied;
    // Each sendfile asks for at most 1 GiB and for no more than one byte past the bound. With
    // maxBytes 100, room starts at 101; a file that has grown to 101 bytes lets copied reach 101,
    // and the next line returns -1.
    ssize_t n = sendfile(to, from, nullptr, room < (1u << 30) ? (size_t)room : (size_t)1 << 30);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // A zero count is the end of the file, so everything read is within the bound.
    if (n == 0) return (int64_t)copied;
    copied += (uint64_t)n;
    if (copied > maxBytes) return -1;
  }
}

}  // namespace

// fd -1 marks the record as empty; mapFileBytes and releaseFileBytes both test for it.
FileBytes noFileBytes() { return {-1, 0, {0, 0, 0, 0}}; }

bool fileIdentityAt(const char* path, FileIdentity* identity) {
  struct stat st;
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *identity = identityOf(st);
  return true;
}

bool sameFileIdentity(const FileIdentity* a, const FileIdentity* b) {
  return a->device == b->device && a->inode == b->inode && a->size == b->size && a->modifiedNs == b->modifiedNs;
}

PlainFileRead readFileBytes(const char* path, uint64_t maxBytes, FileBytes* bytes) {
  *bytes = noFileBytes();
  // Looked at before opening: opening a device or a pipe can block or act.
  struct stat st;
  if (!path || stat(path, &st) != 0) return PLAIN_FILE_UNREADABLE;
  if (!S_ISREG(st.st_mode)) return PLAIN_FILE_NOT_PLAIN;
  // O_NONBLOCK keeps the open from waiting if the path was swapped for a pipe after the stat;
  // O_NOCTTY keeps a terminal from becoming this process's controlling terminal.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return PLAIN_FILE_UNREADABLE;
  PlainFileRead result = PLAIN_FILE_READ;
  // These checks and the identity stored later both use fstat on the opened descriptor, so they
  // describe the file actually read, not the earlier look at the path.
  if (fstat(fd, &st) != 0) result = PLAIN_FILE_UNREADABLE;
  else if (!S_ISREG(st.st_mode)) result = PLAIN_FILE_NOT_PLAIN;  // swapped since the look
  else if ((uint64_t)st.st_size > maxBytes) result = PLAIN_FILE_TOO_LARGE;
  int memory = result == PLAIN_FILE_READ ? newSealableMemory() : -1;
  if (result == PLAIN_FILE_READ && memory < 0) result = PLAIN_FILE_UNREADABLE;
  int64_t copied = result == PLAIN_FILE_READ ? copyToEnd(fd, memory, maxBytes) : -1;
  if (result == PLAIN_FILE_READ && copied < 0) {
    struct stat now;
    // After a failed copy, a second fstat tells a file that grew past the bound from one that
    // could not be read.
    result = fstat(fd, &now) == 0 && (uint64_t)now.st_size > maxBytes ? PLAIN_FILE_TOO_LARGE : PLAIN_FILE_UNREADABLE;
  }
  close(fd);
  // If anything fails, including sealing, the memory is closed and `bytes` stays as the empty
  // record set on entry.
  if (result != PLAIN_FILE_READ || !sealMemory(memory)) {
    if (memory >= 0) close(memory);
    return result == PLAIN_FILE_READ ? PLAIN_FILE_UNREADABLE : result;
  }
  bytes->fd = memory;
  // The size is the count copied, which can differ from st_size if the file changed length but
  // stayed within the bound.
  bytes->size = (uint64_t)copied;
  bytes->identity = identityOf(st);
  return PLAIN_FILE_READ;
}

namespace {

struct Block {
  const void* data;
  uint64_t size;
};

void copyBlock(void* context, char* to) {
  const Block* block = static_cast<const Block*>(context);
  memcpy(to, block->data, (size_t)block->size);
}

}  // namespace

bool fileBytesOf(const void* data, uint64_t size, FileBytes* bytes) {
  *bytes = noFileBytes();
  Block block = {data, size};
  // Bytes of the program's own get only identity.size; the device, inode and time stay 0.
  int fd = sealedMemoryOf(size, copyBlock, &block);
  if (fd < 0) return false;
  bytes->fd = fd;
  bytes->size = size;
  bytes->identity.size = size;
  return true;
}

int sealedMemoryOf(uint64_t size, void (*fill)(void* context, char* to), void* context) {
  int fd = newSealableMemory();
  if (fd < 0) return -1;
  // With size 0 there is no truncate and no mapping, so `fill` is never called, and the empty
  // memory is still sealed.
  if (size > 0) {
    void* mapping = MAP_FAILED;
    // The length is set before mapping, because touching a shared mapping beyond the file's end
    // raises SIGBUS.
    if (ftruncate(fd, (off_t)size) == 0)
      mapping = mmap(nullptr, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
      close(fd);
      return -1;
    }
    fill(context, static_cast<char*>(mapping));
    // The shared writable mapping is removed before sealing, because F_SEAL_WRITE fails with EBUSY
    // while such a mapping exists.
    munmap(mapping, (size_t)size);
  }
  if (!sealMemory(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

// Without MFD_ALLOW_SEALING the memory would start with F_SEAL_SEAL already set, and sealMemory
// would fail.
int newSealableMemory() { return memfd_create("volq", MFD_CLOEXEC | MFD_ALLOW_SEALING); }

bool sealMemory(int fd) { return fcntl(fd, F_ADD_SEALS, kAllSeals) == 0; }

char* mapFileBytes(const FileBytes* bytes, bool writable) {
  if (!bytes || bytes->fd < 0 || bytes->size == 0) return nullptr;
  // MAP_PRIVATE makes a writable mapping copy-on-write. The sealed memory never changes, and a
  // shared writable mapping would be refused anyway.
  void* mapping = mmap(nullptr, (size_t)bytes->size, PROT_READ | (writable ? PROT_WRITE : 0), MAP_PRIVATE, bytes->fd, 0);
  return mapping == MAP_FAILED ? nullptr : static_cast<char*>(mapping);
}

void unmapFileBytes(char* mapping, uint64_t size) {
  if (mapping && size > 0) munmap(mapping, (size_t)size);
}

bool isSealedMemory(int fd, uint64_t size) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (uint64_t)st.st_size != size) return false;
  int seals = fcntl(fd, F_GET_SEALS);
  const int needed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
  // F_GET_SEALS returns a negative value for a descriptor that cannot carry seals.
  return seals >= 0 && (seals & needed) == needed;
}

void releaseFileBytes(FileBytes* bytes) {
  if (bytes->fd >= 0) close(bytes->fd);
  *bytes = noFileBytes();
}
