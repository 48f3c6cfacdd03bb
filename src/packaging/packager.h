// packager: "-demoexe", a copy of the program carrying a demo's data, music and loading picture.
// The demo's files are gathered by fixed wildcard patterns inside the directories that the
// demo description names, relative to the description's own directory, into three cabinets,
// which become the copy's "CAB" resources 500, 501 and 502. Directory and file names are
// taken as written; only the fixed patterns are patterns. A demo that the copy could not
// play (a directory outside the demo's, missing or too deep), an output that would replace
// one of the demo's files, or a missing gcab is refused before anything is written.
// Needs: the demo description reader, platform cabinet writing and the resource table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#define PACKAGER_DIRECTORY_MAX 256
#define PACKAGER_COMMAND_SIZE 4080

// Packages the demo described at `demoScriptPath` into `outputExePath`; 0 when all three were added.
int packageDemoExe(const char* demoScriptPath, const char* outputExePath);

// Appends the twelve scene file patterns of directory `d` to the blank-separated `list`, the
// text by which messages show what a cabinet was to hold.
void appendSceneFilePatterns(char* list, size_t listSize, const char* d);

// Makes the cabinet of `names` (relative to `dataDirectory`) with the gcab at `maker` and
// stores it in `exePath` as resource "CAB" `id`; 0 or -1 after a message.
int packCabIntoExe(const char* exePath, int id, const char* dataDirectory, const std::vector<std::string>& names,
                   const char* maker);

// Stores the bytes of the cabinet file in `exePath` as resource "CAB" `id`, replacing one of
// the same id; 0 or -1 after a message.
int addCabResource(const char* exePath, const char* cabPath, uint16_t id);

// 0 when exactly `count` bytes were read from the start of the file at `path`, else -1.
int readWholeFile(const char* path, void* buffer, long count);
