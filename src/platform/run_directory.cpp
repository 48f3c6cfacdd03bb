// run_directory: mkdtemp, a lock file put in place already locked, and a sweep that takes the
// lock of each earlier run's folder before removing it.
#include "platform/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_tree.h"
#include "platform/temp_directory.h"

#define RUN_PREFIX "volq-"
#define RUN_LOCK "lock"
#define RUN_LOCK_NEW "lock.new"

// Creates the lock file locked, then gives it its name: a sweep that finds "lock" finds it held.
static int lockRunDirectory(const char* path) {
  int directory = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return -1;
  int lock = openat(directory, RUN_LOCK_NEW, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock >= 0 && (flock(lock, LOCK_EX | LOCK_NB) != 0 || renameat(directory, RUN_LOCK_NEW, directory, RUN_LOCK) != 0)) {
    int saved = errno;
    close(lock);
    lock = -1;
    errno = saved;
  }
  int saved = errno;
  close(directory);
  errno = saved;
  return lock;
}

int makeRunDirectory(RunDirectory* run) {
  run->path[0] = '\0';
  run->lock = -1;
  errno = 0;
  char temp[RUN_DIRECTORY_SIZE];
  if (temporaryDirectory(temp, sizeof temp) != 0 ||
      makeNewDirectory(temp, RUN_PREFIX, run->path, sizeof run->path) != 0) {
    if (!errno) errno = ENAMETOOLONG;
    return -1;
  }
  run->lock = lockRunDirectory(run->path);
  if (run->lock >= 0) return 0;
  int saved = errno;
  deleteDirectoryTree(run->path);
  run->path[0] = '\0';
  errno = saved;
  return -1;
}

void removeRunDirectory(RunDirectory* run) {
  if (run->path[0]) deleteDirectoryTree(run->path);
  if (run->lock >= 0) close(run->lock);
  run->path[0] = '\0';
  run->lock = -1;
}

// 1 when `name` is what makeNewDirectory makes of the prefix: the prefix and six characters.
static int isRunName(const char* name) {
  size_t prefix = strlen(RUN_PREFIX);
  return strncmp(name, RUN_PREFIX, prefix) == 0 && strlen(name) == prefix + 6;
}

// Removes the folder `name` of `temp` when it is this user's run folder and its lock is free.
static int removeWhenEnded(int temp, const char* path, const char* name) {
  struct stat info;
  if (!isRunName(name) || fstatat(temp, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != geteuid())
    return 0;
  int directory = openat(temp, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return 0;
  // No lock yet: a run that is just starting, or a folder of another kind. Left alone.
  int lock = openat(directory, RUN_LOCK, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  close(directory);
  if (lock < 0) return 0;
  int removed = 0;
  if (flock(lock, LOCK_EX | LOCK_NB) == 0) removed = deleteDirectoryTree(path);
  close(lock);
  return removed;
}

int removeStaleRunDirectories() {
  char temp[RUN_DIRECTORY_SIZE];
  if (temporaryDirectory(temp, sizeof temp) != 0) return 0;
  DIR* listing = opendir(temp);
  if (!listing) return 0;
  int removed = 0;
  while (dirent* entry = readdir(listing)) {
    char path[RUN_DIRECTORY_SIZE + 256];
    if (snprintf(path, sizeof path, "%s%s", temp, entry->d_name) >= (int)sizeof path) continue;
    removed += removeWhenEnded(dirfd(listing), path, entry->d_name);
  }
  closedir(listing);
  return removed;
}
