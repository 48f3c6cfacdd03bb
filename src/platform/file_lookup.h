// file_lookup: finding files named by data made on Windows.
// Such names may use `\` and may differ in case from the file on disk; Windows found them
// anyway, so the lookup reads `\` as `/` and, when the exact name is missing, matches each
// path component without regard to case.
#pragma once

#include <cstddef>
#include <string>

// What folders hold, for look-ups that run close together (the textures of one mesh file): a
// folder searched without regard to case is read once and then remembered. Files made or
// removed meanwhile may go unseen, so a cache lives only as long as one such task.
struct FileLookupCache;
FileLookupCache* createFileLookupCache();
void freeFileLookupCache(FileLookupCache* cache);

// Writes into `out` the path to open for `path`: the exact one when it exists, else the
// case-insensitive match, else `path` with `/` separators. Returns 1 when a file or folder
// exists there, 0 otherwise. `out` is always terminated; a result that does not fit gives 0.
// With a cache, the folders it has read are not read again.
int resolveDataPath(const char* path, char* out, size_t outSize, FileLookupCache* cache = nullptr);

// 1 when `path` names a plain file (not a folder, device or missing), else 0.
int isRegularFile(const char* path);

// Writes the path to open for `name` into `out` as resolveDataPath does; 1 only when that is a
// plain file: a folder or device handed to the engine's loaders would be read as if it were one
// (a folder reports a size of 2^63 bytes).
int resolveDataFile(const char* name, char* out, size_t outSize);

// The same with the three answers told apart: 1 a plain file, 0 nothing there (the engine may
// still be asked, and says so), -1 something that must not reach the engine's loaders.
int lookUpDataFile(const char* name, char* out, size_t outSize, FileLookupCache* cache = nullptr);

// 1 when `path` names a folder, also through a link, else 0.
int isDirectory(const char* path);

// Why the file `path` (found as resolveDataPath finds it) cannot be opened for reading: the
// system's error (EISDIR for a folder), or 0 when it can, or is no file of the system's words
// (a device or pipe, never opened here, or no path at all).
int fileOpenError(const char* path);

// Why readPlainFile gave no text.
enum PlainFileRead {
  PLAIN_FILE_READ = 0,
  PLAIN_FILE_UNREADABLE,   // missing, or it could not be opened or read
  PLAIN_FILE_NOT_PLAIN,    // a folder, device, pipe or socket: never opened
  PLAIN_FILE_TOO_LARGE,    // more than the caller takes
};

// Reads the whole plain file at `path` (used as given) into `text` when it holds at most
// `maxBytes` bytes; `text` is empty unless the result is PLAIN_FILE_READ.
PlainFileRead readPlainFile(const char* path, size_t maxBytes, std::string* text);
