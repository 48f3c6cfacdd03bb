// stored_cabinet: a minimal uncompressed cabinet written byte by byte, for names that no
// cabinet maker would write (absolute, climbing out with "..").
#pragma once

#include <string>
#include <utility>
#include <vector>

// Writes a one-folder cabinet of the (name, content) pairs to `path`; contents together stay
// under 32 KiB (one data block). Returns `path`.
std::string writeStoredCabinet(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files);
