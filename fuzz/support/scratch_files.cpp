// scratch_files: mkdtemp, one atexit handler, plain stdio writes.
#include "scratch_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scratch_root.h"

static std::string directory;
static std::vector<std::string> files;

static void removeScratchFiles() {
  for (const std::string& name : files) unlink((directory + "/" + name).c_str());
  rmdir(directory.c_str());
}

std::string startScratchDirectory(const char* target, std::initializer_list<const char*> names) {
  std::string pattern = scratchRoot() + "/fuzz_" + target + "_XXXXXX";
  if (!mkdtemp(&pattern[0])) abort();
  directory = pattern;
  files.assign(names.begin(), names.end());
  atexit(removeScratchFiles);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  return directory;
}

void writeScratchFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size) fwrite(data, 1, size, file);
  fclose(file);
}
