// file_tree: whole-file copies, directory trees removed, full paths.
// Needs: std::filesystem (wrapped: nothing throws out of here).
#pragma once

#include <cstddef>

// Copies the file `from` to `to`, replacing `to` when it exists and keeping the permissions
// (an executable stays executable); 0 or -1.
int copyFileReplacing(const char* from, const char* to);

// Deletes `path` with everything below it; links are removed, never followed.
// 1 when it is gone, else 0.
int deleteDirectoryTree(const char* path);

// Writes `path` made absolute against the current directory into `out`; -1 when it does not fit.
int absolutePath(const char* path, char* out, size_t outSize);
