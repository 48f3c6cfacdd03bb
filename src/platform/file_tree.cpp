// file_tree: std::filesystem with error codes, and whole-file writes that never follow a link.
#include "platform/file_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int copyFileReplacing(const char* from, const char* to) {
  try {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return -1;
    // Copying a file onto itself would empty it.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return -1;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return ec ? -1 : 0;
  } catch (...) {
    return -1;
  }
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

int writeWholeFile(const char* path, const void* buffer, uint64_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return FILE_NOT_CREATED;
  const char* p = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) {
      close(fd);
      return FILE_NOT_WRITTEN;
    }
    p += n;
    size -= (uint64_t)n;
  }
  return close(fd) == 0 ? 0 : FILE_NOT_WRITTEN;
}

int removeFile(const char* path) { return unlink(path) == 0 ? 0 : -1; }
