// paths: splitting paths into directory and file name.
#include "common/paths.h"
#include "platform/current_directory.h"


#include <cstring>

static char fileNameBuffer[PATH_PART_BUFFER];
static char dirBuffer[PATH_PART_BUFFER];
static char currentDirectoryBuffer[CURRENT_DIRECTORY_BUFFER];

// Index just past the last separator, or 0 when there is none.
static size_t fileNameStart(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i]; i++)
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  return start;
}

// Copies at most the buffer's room, cut and terminated, with `\` turned into `/`.
static const char* copyPart(char* buffer, const char* from, size_t length) {
  if (length > PATH_PART_BUFFER - 1) length = PATH_PART_BUFFER - 1;
  for (size_t i = 0; i < length; i++) buffer[i] = from[i] == '\\' ? '/' : from[i];
  buffer[length] = '\0';
  return buffer;
}

const char* fileNamePart(const char* path) {
  if (!path) return copyPart(fileNameBuffer, "", 0);
  size_t start = fileNameStart(path);
  return copyPart(fileNameBuffer, path + start, strlen(path + start));
}

const char* dirPart(const char* path) {
  if (!path) return copyPart(dirBuffer, "", 0);
  return copyPart(dirBuffer, path, fileNameStart(path));
}

size_t dirPartLength(const char* path) { return path ? fileNameStart(path) : 0; }

const char* currentDirectory() {
  readCurrentDirectory(currentDirectoryBuffer, sizeof currentDirectoryBuffer);
  return currentDirectoryBuffer;
}
