// file_tree: whole-file copies and writes, directory trees removed, full paths.
// Needs: std::filesystem (wrapped: nothing throws out of here).
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the file `from` to `to`, replacing `to` when it exists and keeping the permissions
// (an executable stays executable); 0 or -1.
int copyFileReplacing(const char* from, const char* to);

// Deletes `path` with everything below it; links are removed, never followed.
// 1 when it is gone, else 0.
int deleteDirectoryTree(const char* path);

// Writes `path` made absolute against the current directory into `out`; -1 when it does not fit.
int absolutePath(const char* path, char* out, size_t outSize);

// Writes all `size` bytes of `buffer` to `path`, created or emptied, never through a link
// (the file is private to the user); 0, FILE_NOT_CREATED or FILE_NOT_WRITTEN.
#define FILE_NOT_CREATED -1
#define FILE_NOT_WRITTEN -2
int writeWholeFile(const char* path, const void* buffer, uint64_t size);

// Deletes one file; 0 or -1.
int removeFile(const char* path);
