// file_lookup: `\` as `/` and case-insensitive component matching.
#include "platform/file_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <new>
#include <string>
#include <unordered_map>
#include <vector>

struct FileLookupCache {
  // A folder's entries in the order the system lists them (empty when it cannot be read).
  std::unordered_map<std::string, std::vector<std::string>> folders;
};

FileLookupCache* createFileLookupCache() { return new (std::nothrow) FileLookupCache; }

void freeFileLookupCache(FileLookupCache* cache) { delete cache; }

static bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The entries of `dir` in the order the system lists them.
static std::vector<std::string> readDirectory(const std::string& dir) {
  std::vector<std::string> entries;
  DIR* d = opendir(dir.c_str());
  if (!d) return entries;
  while (dirent* entry = readdir(d)) entries.push_back(entry->d_name);
  closedir(d);
  return entries;
}

// Finds `name` inside `dir` without regard to case (the first entry listed that matches);
// empty when there is no such entry. A cache keeps what the folder holds.
static std::string findInDirectory(const std::string& dir, const std::string& name, FileLookupCache* cache) {
  std::vector<std::string> listed;
  const std::vector<std::string>* entries = &listed;
  if (cache) {
    // "." and "./" are one folder.
    const std::string key = dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
    auto known = cache->folders.find(key);
    if (known == cache->folders.end()) known = cache->folders.emplace(key, readDirectory(dir)).first;
    entries = &known->second;
  } else {
    listed = readDirectory(dir);
  }
  for (const std::string& entry : *entries)
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
  return std::string();
}

// Walks the path component by component, keeping each exact match or its case-insensitive twin.
static bool matchWithoutCase(const std::string& path, std::string* result, FileLookupCache* cache) {
  std::string built;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    built = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    std::string candidate = built + part;
    if (part != "." && part != ".." && !exists(candidate)) {
      std::string dir = built.empty() ? std::string() : built;
      std::string match = findInDirectory(dir.empty() ? "." : dir, part, cache);
      if (match.empty()) return false;
      candidate = built + match;
    }
    built = candidate;
    if (pos <= path.size()) built += "/";
  }
  *result = built;
  return true;
}

int resolveDataPath(const char* path, char* out, size_t outSize, FileLookupCache* cache) {
  if (!out || outSize == 0) return 0;
  out[0] = '\0';
  if (!path) return 0;
  std::string slashed(path);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  std::string chosen = slashed;
  int found = 1;
  if (!exists(slashed)) {
    std::string matched;
    if (matchWithoutCase(slashed, &matched, cache) && exists(matched))
      chosen = matched;
    else
      found = 0;
  }
  if (chosen.size() >= outSize) return 0;
  chosen.copy(out, chosen.size());
  out[chosen.size()] = '\0';
  return found;
}

int isRegularFile(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int resolveDataFile(const char* name, char* out, size_t outSize) { return lookUpDataFile(name, out, outSize) == 1; }

int lookUpDataFile(const char* name, char* out, size_t outSize, FileLookupCache* cache) {
  if (!resolveDataPath(name, out, outSize, cache)) return 0;
  return isRegularFile(out) ? 1 : -1;
}

int isDirectory(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int fileOpenError(const char* path) {
  char resolved[4096];
  if (!path) return 0;
  if (!resolveDataPath(path, resolved, sizeof resolved)) return ENOENT;
  struct stat st;
  if (stat(resolved, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return 0;
  int fd = open(resolved, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

PlainFileRead readPlainFile(const char* path, size_t maxBytes, std::string* text) {
  text->clear();
  // Looked at before opening: opening a device or a pipe can block or act.
  if (!isRegularFile(path)) {
    struct stat st;
    return path && stat(path, &st) == 0 ? PLAIN_FILE_NOT_PLAIN : PLAIN_FILE_UNREADABLE;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return PLAIN_FILE_UNREADABLE;
  struct stat st;
  PlainFileRead result = PLAIN_FILE_READ;
  if (fstat(fd, &st) != 0) result = PLAIN_FILE_UNREADABLE;
  else if (!S_ISREG(st.st_mode)) result = PLAIN_FILE_NOT_PLAIN;  // swapped since the look
  else if ((unsigned long long)st.st_size > maxBytes) result = PLAIN_FILE_TOO_LARGE;
  // Read on to the end, which may lie past the size seen, but never past the bound.
  char buffer[65536];
  while (result == PLAIN_FILE_READ) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = PLAIN_FILE_UNREADABLE;
    if (n <= 0) break;
    if ((size_t)n > maxBytes - text->size()) result = PLAIN_FILE_TOO_LARGE;
    else text->append(buffer, (size_t)n);
  }
  close(fd);
  if (result != PLAIN_FILE_READ) text->clear();
  return result;
}
