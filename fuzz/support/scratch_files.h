// scratch_files: the files a fuzz target writes its input into, in a directory of its own
// that is removed at exit, with standard output (the program's traces) sent to /dev/null.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

// Makes the directory "<$TMPDIR or /tmp>/fuzz_<target>_XXXXXX"; at exit the files `names` in it and the
// directory itself are removed. Returns its path.
std::string startScratchDirectory(const char* target, std::initializer_list<const char*> names);

// Writes `size` bytes to `path`; aborts when it cannot.
void writeScratchFile(const std::string& path, const uint8_t* data, size_t size);
