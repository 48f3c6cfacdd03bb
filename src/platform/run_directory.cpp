// run_directory: a folder made with mkdirat under a random name and opened at once, a lock file
// that says which run made it, put in place already locked, and a sweep that reads and takes the
// lock of each earlier run's folder before emptying it through its descriptor.
#include "platform/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/program_arguments.h"
#include "platform/temp_directory.h"
#include "platform/tree_removal.h"

#define RUN_PREFIX "volq-"
#define RUN_LOCK "lock"
#define RUN_LOCK_NEW "lock.new"
// The first line of every run's lock: what no folder of the user's own says by chance.
#define RUN_LOCK_MAGIC "volq run folder, removed when its run has ended\n"
#define RUN_LOCK_BYTES 512

// Creates the lock file locked, saying which run it is, then gives it its name: a sweep that
// finds "lock" finds it held and whole.
static int lockRunDirectory(int directory) {
  int lock = openat(directory, RUN_LOCK_NEW, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0) return -1;
  buildArgv();
  char text[RUN_LOCK_BYTES];
  int length = snprintf(text, sizeof text, "%s%.200s %ld\n", RUN_LOCK_MAGIC,
                        programArgc > 0 && programArgv[0] ? programArgv[0] : "volq", (long)getpid());
  if (flock(lock, LOCK_EX | LOCK_NB) != 0 || write(lock, text, (size_t)length) != length ||
      renameat(directory, RUN_LOCK_NEW, directory, RUN_LOCK) != 0) {
    int saved = errno;
    close(lock);
    errno = saved;
    return -1;
  }
  return lock;
}

// Six characters of [a-z0-9] no one can know in advance, after the prefix.
static int newRunName(char* name, size_t size) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random) return -1;
  int n = snprintf(name, size, RUN_PREFIX "XXXXXX");
  for (int i = 0; i < 6; i++) name[n - 6 + i] = letters[random[i] % 36];
  return 0;
}

// 1 when the open folder `fd` is a folder of this user's alone, as mkdirat made it.
static int isOwnPrivateFolder(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Makes the folder under a new name in `parent` and opens it; the open folder or -1 with errno.
static int makeFolderIn(int parent, char* name, size_t nameSize) {
  for (int attempt = 0; attempt < 100; attempt++) {
    if (newRunName(name, nameSize) != 0) return -1;
    if (mkdirat(parent, name, 0700) != 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Between the two calls the owner of the temporary directory may have put something else
    // at the name: only a folder of ours, never through a link, is taken.
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && isOwnPrivateFolder(fd)) return fd;
    if (fd >= 0) close(fd);
    errno = EEXIST;
    return -1;
  }
  errno = EEXIST;
  return -1;
}

// Lets go of every descriptor of `run` and empties its record.
static void closeRun(RunDirectory* run) {
  for (int* fd : {&run->lock, &run->folder, &run->parent}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  run->path[0] = '\0';
  run->name[0] = '\0';
}

int makeRunDirectory(RunDirectory* run) {
  run->path[0] = run->name[0] = '\0';
  run->parent = run->folder = run->lock = -1;
  errno = 0;
  char temp[RUN_DIRECTORY_SIZE];
  if (temporaryDirectory(temp, sizeof temp) != 0) {
    errno = ENAMETOOLONG;
    return -1;
  }
  run->parent = open(temp, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (run->parent >= 0) run->folder = makeFolderIn(run->parent, run->name, sizeof run->name);
  int length = snprintf(run->path, sizeof run->path, "%s%s", temp, run->name);
  if (run->folder >= 0 && (length < 0 || (size_t)length >= sizeof run->path)) errno = ENAMETOOLONG;
  else if (run->folder >= 0) run->lock = lockRunDirectory(run->folder);
  if (run->lock >= 0) return 0;
  int saved = errno;
  if (run->folder >= 0) {
    emptyDirectory(run->folder);
    removeDirectoryIfSame(run->parent, run->name, run->folder);
  }
  closeRun(run);
  errno = saved;
  return -1;
}

void removeRunDirectory(RunDirectory* run) {
  if (run->folder >= 0) {
    emptyDirectory(run->folder);
    removeDirectoryIfSame(run->parent, run->name, run->folder);
  }
  closeRun(run);
}

// 1 when `name` is what makeRunDirectory makes of the prefix: the prefix and six characters.
static int isRunName(const char* name) {
  size_t prefix = strlen(RUN_PREFIX);
  return strncmp(name, RUN_PREFIX, prefix) == 0 && strlen(name) == prefix + 6;
}

// 1 when the lock file `lock` says a run made its folder: the first line, then a program and pid.
static int isRunLock(int lock) {
  char text[RUN_LOCK_BYTES];
  ssize_t n = pread(lock, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  size_t magic = strlen(RUN_LOCK_MAGIC);
  if ((size_t)n <= magic || strncmp(text, RUN_LOCK_MAGIC, magic) != 0) return 0;
  const char* blank = strrchr(text + magic, ' ');
  long pid = 0;
  char end = 0;
  return blank && sscanf(blank, " %ld%c", &pid, &end) == 2 && pid > 0 && end == '\n';
}

// Removes the folder `name` of `temp` when it is this user's run folder, its lock says so and
// no run holds it.
static int removeWhenEnded(int temp, const char* name) {
  struct stat info;
  if (!isRunName(name) || fstatat(temp, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != geteuid())
    return 0;
  int directory = openat(temp, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (directory < 0) return 0;
  // No lock yet: a run that is just starting, or a folder of another kind. Left alone.
  int lock = openat(directory, RUN_LOCK, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  int removed = 0;
  struct stat lockInfo;
  if (lock >= 0 && isOwnPrivateFolder(directory) && fstat(lock, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
      isRunLock(lock) && flock(lock, LOCK_EX | LOCK_NB) == 0 && emptyDirectory(directory))
    removed = removeDirectoryIfSame(temp, name, directory);
  if (lock >= 0) close(lock);
  close(directory);
  return removed;
}

int removeStaleRunDirectories() {
  char temp[RUN_DIRECTORY_SIZE];
  if (temporaryDirectory(temp, sizeof temp) != 0) return 0;
  DIR* listing = opendir(temp);
  if (!listing) return 0;
  int removed = 0;
  while (dirent* entry = readdir(listing)) removed += removeWhenEnded(dirfd(listing), entry->d_name);
  closedir(listing);
  return removed;
}
