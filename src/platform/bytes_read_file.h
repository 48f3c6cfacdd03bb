// bytes_read_file: an engine read file over bytes in memory that behaves as a file on disk
// does: it never seeks before its start, and reads nothing past its end. The engine's own
// memory file seeks to any position it is given, so a loader that seeks back from the end of
// a short file reads memory before the bytes.
// Needs: the engine's io interfaces.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstddef>

// A read file named `name` over `size` bytes at `bytes`; with `owned`, the file deletes them
// (allocated with new[]) when it is dropped, else they must outlive it.
irr::io::IReadFile* createBytesReadFile(const char* bytes, size_t size, const irr::io::path& name, bool owned);
