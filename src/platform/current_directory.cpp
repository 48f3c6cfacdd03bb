// current_directory: chdir, getcwd and a case-insensitive directory search.
#include "platform/current_directory.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// A null path gives -1 without calling chdir.
int setCurrentDirectory(const char* path) { return path && chdir(path) == 0 ? 0 : -1; }

int readCurrentDirectory(char* out, size_t outSize) {
  if (!out || outSize == 0) return -1;
  if (getcwd(out, outSize)) return 0;
  // Cleared so that a failed read, including a directory too long for `outSize`, leaves "" rather
  // than whatever the buffer held.
  out[0] = '\0';
  return -1;
}

// Entries come in readdir order, so "first" is whichever match the system lists first; stat
// follows links, so a link to a regular file counts, and a match whose name is too long is skipped
// while the search goes on.
int findFirstMatchingFile(const char* pattern, char* name, size_t nameSize) {
  DIR* dir = opendir(".");
  if (!dir) return -1;
  int found = -1;
  while (dirent* entry = readdir(dir)) {
    struct stat info;
    if (fnmatch(pattern, entry->d_name, FNM_CASEFOLD) != 0) continue;
    if (stat(entry->d_name, &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (strlen(entry->d_name) >= nameSize) continue;
    snprintf(name, nameSize, "%s", entry->d_name);
    found = 0;
    break;
  }
  closedir(dir);
  return found;
}
