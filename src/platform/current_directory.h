// current_directory: the process's current directory and the first file matching a pattern
// in it, as the program's Windows calls read and set them.
#pragma once

#include <cstddef>

// Makes `path` the current directory; 0, or -1 when it cannot be entered.
int setCurrentDirectory(const char* path);

// Writes the current directory into `out`; -1 (and "") when it does not fit or cannot be read.
int readCurrentDirectory(char* out, size_t outSize);

// The first regular file of the current directory whose name matches `pattern` (shell
// wildcards) without regard to case, as Windows matches names; -1 when there is none or its
// name does not fit `nameSize`.
int findFirstMatchingFile(const char* pattern, char* name, size_t nameSize);
