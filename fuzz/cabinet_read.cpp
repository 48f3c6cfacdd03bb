// Feeds arbitrary bytes as a cabinet to unpack into a fresh directory: the unpacker must
// neither crash nor write anywhere but that directory. Files are capped at 1 MiB so that a
// cabinet claiming huge files cannot fill the disk.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cabinet_read.h"
#include "platform/file_tree.h"
#include "scratch_files.h"

static std::string root;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int started = [] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    root = makeScratchDirectory("cabinet_read");
    return 1;
  }();
  (void)started;
  std::string cabinet = root + "/input.cab", target = root + "/out";
  FILE* file = fopen(cabinet.c_str(), "wb");
  if (!file) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  mkdir(target.c_str(), 0700);
  extractCabinet(cabinet.c_str(), target.c_str());
  deleteDirectoryTree(target.c_str());
  unlink(cabinet.c_str());
  return 0;
}
