// scratch_files: mkdtemp, one atexit handler, plain stdio writes.
#include "scratch_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/file_tree.h"
#include "scratch_root.h"

// Kept as plain pointers: exit handlers run after the statics are gone.
static std::vector<std::string>* directories;

// Runs once, at exit, removing each recorded directory with all it holds; the list exists by then,
// because only makeScratchDirectory registers this handler, right after allocating it.
static void removeScratchDirectories() {
  for (const std::string& directory : *directories) deleteDirectoryTree(directory.c_str());
}

std::string makeScratchDirectory(const char* target) {
  std::string pattern = scratchRoot() + "/fuzz_" + target + "_XXXXXX";
  // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern then holds the created
  // path.
  if (!mkdtemp(&pattern[0])) abort();
  // Only the first call allocates the list and registers the handler, so there is one handler
  // however many directories are made.
  if (!directories) {
    directories = new std::vector<std::string>;
    atexit(removeScratchDirectories);
  }
  directories->push_back(pattern);
  return pattern;
}

std::string startScratchDirectory(const char* target) {
  std::string directory = makeScratchDirectory(target);
  // Descriptor 1 points to /dev/null for the rest of the process.
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  return directory;
}

void writeScratchFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  // A size of zero writes nothing, but the file is still created or emptied.
  if (size) fwrite(data, 1, size, file);
  fclose(file);
}
