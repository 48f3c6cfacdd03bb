// scratch_files: the files a fuzz target writes its input into, in a directory of its own
// that is removed with everything in it at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the directory "<$TMPDIR or /tmp>/fuzz_<target>_XXXXXX", removed with all it holds
// when the process exits. Returns its path.
std::string makeScratchDirectory(const char* target);

// The same, with standard output (the program's traces) sent to /dev/null.
std::string startScratchDirectory(const char* target);

// Writes `size` bytes to `path`; aborts when it cannot.
void writeScratchFile(const std::string& path, const uint8_t* data, size_t size);
