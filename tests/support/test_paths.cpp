// test_paths: fixture and scratch locations for tests.
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>

// Joins the source root and `relative` with a single '/'.
std::string sourcePath(const std::string& relative) { return std::string(VOLQ_SOURCE_DIR) + "/" + relative; }

std::string scratchDirectory(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(VOLQ_BINARY_DIR) / "scratch" / name;
  std::error_code ec;
  // The error_code overloads keep failures from throwing; if creation fails, the returned path may
  // not exist.
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir.string();
}

std::string writeTextFile(const std::string& path, const std::string& text) {
  // Binary mode writes the bytes unchanged; if the file cannot be opened, nothing is written and
  // `path` is still returned.
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  // A stream that failed to open yields an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}
