// file_tree: whole-file writes, directory trees removed, full paths.
// A file that replaces another is written whole beside it and then put in its place
// (atomic_file), so a link or a file of someone else's found at the name is replaced, never
// written through, and a failed write leaves the old file as it was.
// Needs: atomic_file, std::filesystem (wrapped: nothing throws out of here), POSIX file calls.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `size` bytes of `buffer` to `path` as a new file of the user's alone (mode 0600),
// replacing whatever stands at that name; 0 or -1 with errno.
int replaceFileWith(const char* path, const void* buffer, size_t size);

// 1 when `path`, with every link resolved, lies inside `directory` (links resolved too) or is
// it; 0 otherwise, also when either does not exist.
int isInsideDirectory(const char* path, const char* directory);

// 1 when putting a new file at the name `target` would change what is read at `file`: the
// same name (also before either exists), another name of the same file, or the file that a
// link at `file` leads to.
int wouldReplaceFile(const char* target, const char* file);

// Deletes `path` with everything below it; links are removed, never followed.
// 1 when it is gone, else 0.
int deleteDirectoryTree(const char* path);

// Writes `path` made absolute against the current directory into `out`; -1 when it does not fit.
int absolutePath(const char* path, char* out, size_t outSize);

// Writes the full path of the existing `path` with links, "." and ".." resolved into `out`;
// -1 when it does not exist or does not fit.
int realPath(const char* path, char* out, size_t outSize);

// Deletes one file; 0 or -1.
int removeFile(const char* path);
