// test_paths: where tests find the source tree's fixtures and write their scratch files.
#pragma once

#include <string>

// An absolute path below the source tree, e.g. sourcePath("examples/sample").
std::string sourcePath(const std::string& relative);

// A fresh empty directory for one test, removed at the next call with the same name.
std::string scratchDirectory(const std::string& name);

// The whole file's bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

// Writes `text` to `path`, creating nothing else; returns `path`.
std::string writeTextFile(const std::string& path, const std::string& text);
