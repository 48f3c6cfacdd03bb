// file_tree: std::filesystem with error codes, new files put in place by rename, and
// whole-file writes that never follow a link.
#include "platform/file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

// Writes everything; 0 or -1.
static int writeAll(int fd, const char* p, uint64_t size) {
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return -1;
    p += n;
    size -= (uint64_t)n;
  }
  return 0;
}

// A new file beside `path`, opened for writing; its name goes into `tempPath`. -1 when none.
static int openBeside(const char* path, std::string* tempPath) {
  *tempPath = std::string(path) + ".XXXXXX";
  return mkostemp(&(*tempPath)[0], O_CLOEXEC);
}

// Closes the new file and puts it at `path`; on any failure it is removed. 0 or -1.
static int putInPlace(int fd, int written, const std::string& tempPath, const char* path) {
  int result = written == 0 && close(fd) == 0 ? 0 : -1;
  if (written != 0) close(fd);
  if (result == 0 && rename(tempPath.c_str(), path) != 0) result = -1;
  if (result != 0) unlink(tempPath.c_str());
  return result;
}

// The real path of the directory holding `path`'s last name, and that name; 0 when the
// directory does not exist or the path ends in a separator.
static int realEntry(const char* path, std::string* directory, std::string* name) {
  const char* slash = strrchr(path, '/');
  *name = slash ? slash + 1 : path;
  std::string parent = slash ? std::string(path, slash == path ? 1 : (size_t)(slash - path)) : ".";
  char real[PATH_MAX];
  if (name->empty() || !realpath(parent.c_str(), real)) return 0;
  *directory = real;
  return 1;
}

int wouldReplaceFile(const char* target, const char* file) {
  std::string targetDirectory, targetName, fileDirectory, fileName;
  if (realEntry(target, &targetDirectory, &targetName) && realEntry(file, &fileDirectory, &fileName) &&
      targetDirectory == fileDirectory && targetName == fileName)
    return 1;
  struct stat named, asName, asFile;
  if (lstat(target, &named) != 0) return 0;
  if (lstat(file, &asName) == 0 && asName.st_dev == named.st_dev && asName.st_ino == named.st_ino) return 1;
  return stat(file, &asFile) == 0 && asFile.st_dev == named.st_dev && asFile.st_ino == named.st_ino;
}

int copyFileReplacing(const char* from, const char* to) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (in < 0) return -1;
  // Never onto itself, as the packager writing onto its own program would.
  if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || wouldReplaceFile(to, from)) {
    close(in);
    return -1;
  }
  std::string tempPath;
  int out = openBeside(to, &tempPath);
  if (out < 0) {
    close(in);
    return -1;
  }
  int written = fchmod(out, info.st_mode & 07777);
  static char chunk[1 << 16];
  for (ssize_t n; written == 0 && (n = read(in, chunk, sizeof chunk)) != 0;)
    written = n < 0 ? -1 : writeAll(out, chunk, (uint64_t)n);
  close(in);
  return putInPlace(out, written, tempPath, to);
}

int replaceFileWith(const char* path, const void* buffer, size_t size) {
  std::string tempPath;
  int out = openBeside(path, &tempPath);
  if (out < 0) return -1;
  int written = writeAll(out, static_cast<const char*>(buffer), size);
  return putInPlace(out, written, tempPath, path);
}

int isInsideDirectory(const char* path, const char* directory) {
  char real[PATH_MAX], realDirectory[PATH_MAX];
  if (!realpath(path, real) || !realpath(directory, realDirectory)) return 0;
  size_t length = strlen(realDirectory);
  if (strcmp(realDirectory, "/") == 0) return 1;
  return strncmp(real, realDirectory, length) == 0 && (real[length] == '\0' || real[length] == '/');
}

int deleteDirectoryTree(const char* path) {
  try {
    std::error_code ec;
    if (!*path || !fs::exists(fs::symlink_status(path, ec))) return 0;
    fs::remove_all(path, ec);
    return ec ? 0 : 1;
  } catch (...) {
    return 0;
  }
}

int absolutePath(const char* path, char* out, size_t outSize) {
  try {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec) return -1;
    int written = snprintf(out, outSize, "%s", full.c_str());
    return written >= 0 && (size_t)written < outSize ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

int realPath(const char* path, char* out, size_t outSize) {
  char real[PATH_MAX];
  if (!realpath(path, real)) return -1;
  int written = snprintf(out, outSize, "%s", real);
  return written >= 0 && (size_t)written < outSize ? 0 : -1;
}

int writeWholeFile(const char* path, const void* buffer, uint64_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return FILE_NOT_CREATED;
  if (writeAll(fd, static_cast<const char*>(buffer), size) != 0) {
    close(fd);
    return FILE_NOT_WRITTEN;
  }
  return close(fd) == 0 ? 0 : FILE_NOT_WRITTEN;
}

int removeFile(const char* path) { return unlink(path) == 0 ? 0 : -1; }
