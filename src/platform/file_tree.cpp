// file_tree: std::filesystem with error codes.
#include "platform/file_tree.h"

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
