// atomic_file: O_TMPFILE or a fresh name, fsync, then rename over the old file.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#define TEMP_NAME_STEM_MAX 240
#define TEMP_NAME_TRIES 100

// Six characters no other writer picks: the kernel's randomness, else time, process and count.
static void randomSuffix(char* out) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned counter;
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != (ssize_t)sizeof bytes) {
    unsigned long long mix = (unsigned long long)time(nullptr) * 1000003u ^ (unsigned long long)getpid() << 20 ^ ++counter;
    for (unsigned char& b : bytes) {
      b = (unsigned char)mix;
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
    }
  }
  for (int i = 0; i < 6; i++) out[i] = letters[bytes[i] % (sizeof letters - 1)];
  out[6] = '\0';
}

// A temporary name beside `name`: the name (cut to fit) and a random suffix.
static void makeTempName(const char* name, char* out) {
  int stem = (int)strnlen(name, TEMP_NAME_STEM_MAX);
  char suffix[7];
  randomSuffix(suffix);
  snprintf(out, ATOMIC_FILE_NAME_SIZE, "%.*s.%s", stem, name, suffix);
}

static void closeAll(AtomicFile* file) {
  if (file->fd >= 0) close(file->fd);
  if (file->directory >= 0) close(file->directory);
  file->fd = file->directory = -1;
}

// Fails the file with `error` and gives -1.
static int fail(AtomicFile* file, int error) {
  if (!file->error) file->error = error ? error : EIO;
  errno = file->error;
  return -1;
}

// A new file under a fresh name in the directory; -1 with errno.
static int openNamed(AtomicFile* file, mode_t mode) {
  for (int i = 0; i < TEMP_NAME_TRIES; i++) {
    makeTempName(file->name, file->tempName);
    int fd = openat(file->directory, file->tempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  file->tempName[0] = '\0';
  return -1;
}

int atomicFileBeginAt(AtomicFile* file, int directory, const char* name, mode_t mode) {
  memset(file, 0, sizeof *file);
  file->fd = file->directory = -1;
  if (!name[0] || strchr(name, '/') || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return fail(file, EINVAL);
  if (strlen(name) >= sizeof file->name) return fail(file, ENAMETOOLONG);
  snprintf(file->name, sizeof file->name, "%s", name);
  struct stat info;
  // A folder at the name would refuse the rename only after the whole file was written; a
  // device, pipe or socket is not replaced by a file at all.
  if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
    return fail(file, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  file->directory = fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (file->directory < 0) return fail(file, errno);
  if (access("/proc/self/fd", X_OK) == 0) {
    file->fd = openat(file->directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    file->unnamed = file->fd >= 0;
  }
  if (file->fd < 0) file->fd = openNamed(file, mode);
  if (file->fd < 0) {
    int error = errno;
    closeAll(file);
    return fail(file, error);
  }
  return 0;
}

int atomicFileBegin(AtomicFile* file, const char* path, mode_t mode) {
  const char* slash = strrchr(path, '/');
  char parent[4096];
  if (!slash) snprintf(parent, sizeof parent, ".");
  else if (slash == path) snprintf(parent, sizeof parent, "/");
  else if ((size_t)(slash - path) < sizeof parent) snprintf(parent, sizeof parent, "%.*s", (int)(slash - path), path);
  else parent[0] = '\0';
  int directory = parent[0] ? open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (directory < 0) {
    int error = parent[0] ? errno : ENAMETOOLONG;
    memset(file, 0, sizeof *file);
    file->fd = file->directory = -1;
    return fail(file, error);
  }
  int result = atomicFileBeginAt(file, directory, slash ? slash + 1 : path, mode);
  int error = errno;
  close(directory);
  errno = error;
  return result;
}

int atomicFileSetMode(AtomicFile* file, mode_t mode) {
  if (file->error) return fail(file, file->error);
  return fchmod(file->fd, mode) == 0 ? 0 : fail(file, errno);
}

int atomicFileWrite(AtomicFile* file, const void* data, size_t size) {
  if (file->error) return fail(file, file->error);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(file->fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(file, n < 0 ? errno : EIO);
    p += n;
    size -= (size_t)n;
  }
  return 0;
}

// Gives the unnamed file a fresh name in its directory; -1 with errno.
static int nameUnnamed(AtomicFile* file) {
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", file->fd);
  for (int i = 0; i < TEMP_NAME_TRIES; i++) {
    makeTempName(file->name, file->tempName);
    if (linkat(AT_FDCWD, self, file->directory, file->tempName, AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) break;
  }
  file->tempName[0] = '\0';
  return -1;
}

int atomicFileCommit(AtomicFile* file) {
  if (file->fd < 0) return fail(file, file->error);
  if (!file->error && fsync(file->fd) != 0) fail(file, errno);
  if (!file->error && file->unnamed && nameUnnamed(file) != 0) fail(file, errno);
  if (close(file->fd) != 0 && !file->error) fail(file, errno);
  file->fd = -1;
  if (!file->error && renameat(file->directory, file->tempName, file->directory, file->name) != 0) fail(file, errno);
  if (file->error) {
    if (file->tempName[0]) unlinkat(file->directory, file->tempName, 0);
  } else {
    fsync(file->directory);  // the rename itself lasts; a file system that cannot say so changes nothing
  }
  closeAll(file);
  errno = file->error;
  return file->error ? -1 : 0;
}

void atomicFileAbandon(AtomicFile* file) {
  int error = errno;
  if (file->directory >= 0 && file->tempName[0] && !file->unnamed) unlinkat(file->directory, file->tempName, 0);
  closeAll(file);
  errno = error;
}

int writeFileAtomically(const char* path, const void* data, size_t size, mode_t mode) {
  AtomicFile file;
  if (atomicFileBegin(&file, path, mode) != 0) return -1;
  if (atomicFileWrite(&file, data, size) != 0) {
    atomicFileAbandon(&file);
    return -1;
  }
  return atomicFileCommit(&file);
}
