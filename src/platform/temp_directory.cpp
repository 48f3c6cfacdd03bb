// temp_directory: $TMPDIR made absolute, and owner-checked directories.
#include "platform/temp_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_tree.h"

int temporaryDirectory(char* out, size_t outSize) {
  const char* dir = getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  // A relative TMPDIR would move with the current directory, which the demo changes.
  char full[4096];
  if (absolutePath(dir, full, sizeof full) != 0) return -1;
  size_t length = strlen(full);
  // Adds a slash only when the path does not already end in one, so "/tmp" gives "/tmp/"; a result
  // that snprintf had to cut short counts as failure.
  int written = snprintf(out, outSize, "%s%s", full, length && full[length - 1] == '/' ? "" : "/");
  return written >= 0 && (size_t)written < outSize ? 0 : -1;
}

int makePrivateDirectory(const char* path) {
  if (!*path) return -1;
  // An entry already at the path is not an error here; the lstat check below decides whether it
  // may be kept.
  if (mkdir(path, 0700) != 0 && errno != EEXIST) return -1;
  struct stat info;
  if (lstat(path, &info) != 0) return -1;
  // lstat does not follow a link, so a link to a directory fails the S_ISDIR test, as does a
  // directory of another owner.
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() ? 0 : -1;
}

int makeNewDirectory(const char* parent, const char* prefix, char* out, size_t outSize) {
  size_t length = strlen(parent);
  const char* separator = length && parent[length - 1] != '/' ? "/" : "";
  int written = snprintf(out, outSize, "%s%s%sXXXXXX", parent, separator, prefix);
  // mkdtemp replaces the trailing XXXXXX in `out` itself and creates the directory with mode 0700;
  // on any failure `out` is left empty.
  if (written >= 0 && (size_t)written < outSize && mkdtemp(out)) return 0;
  if (outSize) out[0] = '\0';
  return -1;
}
