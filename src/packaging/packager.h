// packager: "-demoexe", a copy of the program carrying a demo's data, music and loading picture.
// The demo's files are gathered by fixed wildcard patterns inside the directories that the
// demo description names, relative to the description's own directory, into three cabinets,
// which become the copy's "CAB" resources 500, 501 and 502. Directory and file names are
// taken as written; only the fixed patterns are patterns. A demo that the copy could not
// play (a directory outside the demo's or missing, a scene cache cut short), an output that
// would replace one of the demo's files, or a missing gcab is refused before anything is
// written. The output is written whole once the three cabinets are made: a failure or a kill
// leaves an older file at its name as it was.
// Needs: the demo description reader, the scene cache reader, platform cabinet writing and
// reading (the names it unpacks) and the resource table.
#pragma once

#include <cstddef>
#include <cstdint>

#define PACKAGER_DIRECTORY_MAX 256
#define PACKAGER_COMMAND_SIZE 4080

// Packages the demo described at `demoScriptPath` into `outputExePath`; 0 when all three were added.
int packageDemoExe(const char* demoScriptPath, const char* outputExePath);

// Appends the twelve scene file patterns of directory `d` to the blank-separated `list`, the
// text by which messages show what a cabinet was to hold.
void appendSceneFilePatterns(char* list, size_t listSize, const char* d);
