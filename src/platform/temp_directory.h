// temp_directory: the user's temporary directory and private directories made in it.
// Needs: POSIX.
#pragma once

#include <cstddef>

// Writes "$TMPDIR/" (or "/tmp/" when TMPDIR is unset or empty) as a full path, always with
// one trailing `/`, into `out`; -1 when it does not fit.
int temporaryDirectory(char* out, size_t outSize);

// Makes sure `path` is a directory of this user's own, not a link: created with mode 0700
// when missing, kept when it is one already. -1 otherwise, so that files are never unpacked
// into a place someone else prepared under a name known in advance.
int makePrivateDirectory(const char* path);

// Makes a new directory of this user's alone (mode 0700) in `parent`, named `prefix` and six
// characters no one can know in advance, and writes its path into `out`; -1 when it cannot be
// made or does not fit.
int makeNewDirectory(const char* parent, const char* prefix, char* out, size_t outSize);
