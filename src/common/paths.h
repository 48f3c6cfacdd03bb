// paths: file-name and directory parts of a path, and the current directory.
// Results live in static buffers overwritten by the next call of the same function.
// `\` in a path is read as `/`, since scene and demo files made on Windows use it.
#pragma once

#include <cstddef>

#define PATH_PART_BUFFER 264
#define CURRENT_DIRECTORY_BUFFER 2048

// The file name with its extension, without directory: "/demo/scene.lws.ini" gives "scene.lws.ini".
const char* fileNamePart(const char* path);

// The directory with its trailing separator: "/demo/scene.lws.ini" gives "/demo/"; a bare name "".
const char* dirPart(const char* path);

// The length of `path`'s directory part uncut: dirPart holds it whole when it is below
// PATH_PART_BUFFER. A part cut to its buffer would name another directory.
size_t dirPartLength(const char* path);

// The process's current directory ("" when it cannot be read).
const char* currentDirectory();
