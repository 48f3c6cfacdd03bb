// file_tree: std::filesystem with error codes; new files go through atomic_file.
#include "platform/file_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"

namespace fs = std::filesystem;

// The real path of the directory holding `path`'s last name, and that name; 0 when the
// directory does not exist or the path ends in a separator.
static int realEntry(const char* path, std::string* directory, std::string* name) {
  // The parent of "/x" is "/" (a slash at the start keeps one character), and a name without a
  // slash lies in ".".
  const char* slash = strrchr(path, '/');
  *name = slash ? slash + 1 : path;
  std::string parent = slash ? std::string(path, slash == path ? 1 : (size_t)(slash - path)) : ".";
  char real[PATH_MAX];
  // A trailing separator leaves an empty name, and a missing parent fails realpath; either gives
  // 0.
  if (name->empty() || !realpath(parent.c_str(), real)) return 0;
  *directory = real;
  return 1;
}

// First test: the same resolved directory and the same name, which holds even when neither path
// exists yet. Otherwise the paths must share a device and inode. The target is taken unfollowed,
// and the file is compared both as itself and as what a link points to.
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

int replaceFileWith(const char* path, const void* buffer, size_t size) {
  // Writes through writeFileAtomically with mode 0600, so the file is owner-only whatever mode it
  // had before.
  return writeFileAtomically(path, buffer, size, 0600);
}

// Both paths must resolve. The separator check keeps "/a/bc" from counting as inside "/a/b", and a
// root directory holds every path.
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
    // symlink_status lets a dangling link count as present, and remove_all then removes the link
    // itself. An empty path or nothing there gives 0.
    if (!*path || !fs::exists(fs::symlink_status(path, ec))) return 0;
    fs::remove_all(path, ec);
    return ec ? 0 : 1;
  } catch (...) {
    return 0;
  }
}

// fs::absolute only prefixes the current directory and resolves neither links nor "..". The result
// is -1 when it does not fit `out`.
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

// Unlike absolutePath, this resolves links, "." and ".." and needs the path to exist. The result
// is -1 when it does not fit `out`.
int realPath(const char* path, char* out, size_t outSize) {
  char real[PATH_MAX];
  if (!realpath(path, real)) return -1;
  int written = snprintf(out, outSize, "%s", real);
  return written >= 0 && (size_t)written < outSize ? 0 : -1;
}

int removeFile(const char* path) { return unlink(path) == 0 ? 0 : -1; }
