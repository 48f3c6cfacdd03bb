// tree_removal: depth-first removal through descriptors, each folder read again while a pass
// removes something.
#include "platform/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

// Deeper than any name a cabinet may hold, below the run folder and its slot folders.
#define REMOVE_DEPTH_MAX 128

// The kernel's directory record, as getdents64 fills it.
struct DirectoryRecord {
  unsigned long long inode;
  long long offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

static int isDotName(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

static int removeTreeBelow(int parent, const char* name, int depth);

// Empties `fd`. Removing while reading may hide entries from the pass: read again while a pass
// removes something, and stop at one that removes nothing, so that an entry that stays cannot
// keep a signal handler going.
static int emptyBelow(int fd, int depth) {
  char buffer[4096];
  int left = 0;
  for (int removed = 1; removed;) {
    removed = 0;
    left = 0;
    lseek(fd, 0, SEEK_SET);
    for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
      for (long at = 0; at < n;) {
        DirectoryRecord* record = reinterpret_cast<DirectoryRecord*>(buffer + at);
        at += record->length;
        if (isDotName(record->name)) continue;
        if (removeTreeBelow(fd, record->name, depth + 1)) removed = 1;
        else left = 1;
      }
    }
  }
  return !left;
}

static int removeTreeBelow(int parent, const char* name, int depth) {
  if (unlinkat(parent, name, 0) == 0) return 1;
  if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
  int fd = depth < REMOVE_DEPTH_MAX ? openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (fd >= 0) {
    emptyBelow(fd, depth);
    close(fd);
  }
  return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

int removeTreeAt(int parent, const char* name) {
  int saved = errno;
  int gone = removeTreeBelow(parent, name, 0);
  errno = saved;
  return gone;
}

int emptyDirectory(int directory) {
  int saved = errno;
  int empty = emptyBelow(directory, 0);
  errno = saved;
  return empty;
}

int removeDirectoryIfSame(int parent, const char* name, int directory) {
  struct stat named, held;
  if (fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || fstat(directory, &held) != 0) return 0;
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return 0;
  return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}
