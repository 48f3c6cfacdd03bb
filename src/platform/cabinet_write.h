// cabinet_write: writing a Microsoft Cabinet file with the external `gcab` command.
// The files come from a list of sources relative to a working directory: a directory named
// as written (`\` read as `/`, found without regard to case as Windows would) and either a
// wildcard pattern or one literal file name in it. Only a source's pattern is ever a pattern:
// brackets, quotes, blanks, '*' or '?' in a directory or a literal name are plain characters.
// The cabinet holds each file under its path relative to the working directory.
// Needs: gcab (beside the program, else on PATH), POSIX spawn and directory calls.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One entry of a cabinet's file list.
struct CabinetSource {
  std::string directory;  // relative to the working directory; "" for the directory itself
  std::string name;       // a wildcard pattern when `isPattern`, else one file's literal name
  int isPattern;
};

// Writes into `out` the full path of the gcab to run: the one in `programDirectory` when it is
// there, else the first in an absolute PATH directory. Relative and empty PATH entries name
// whatever directory is current, which may be a folder from elsewhere, so they are passed over.
// -1 when there is none or it does not fit.
int findCabinetMaker(const char* programDirectory, char* out, size_t outSize);

// Appends the names of the regular files the sources match in `workDirectory`, each once,
// sorted per source, as the cabinet should hold them (directories in their case on disk).
void expandCabinetSources(const char* workDirectory, const std::vector<CabinetSource>& sources,
                          std::vector<std::string>* names);

#define CABINET_NOT_STARTED 127   // gcab could not be run
#define CABINET_NOT_WRITABLE 126  // no cabinet can be written where it was asked for

// Runs `maker` (a full path) in `workDirectory` to write `cabinetPath` (a full path) with MSZIP
// compression from `names`; what gcab writes on standard output and error, or why it could
// not run, comes back in `output`. A file or link standing at `cabinetPath` is replaced, never
// written through. `commandText` receives the command, for messages. Returns gcab's exit
// status, 0 when the cabinet was written, or one of the two codes above.
int makeCabinet(const char* maker, const char* cabinetPath, const char* workDirectory,
                const std::vector<std::string>& names, std::string* output, char* commandText,
                size_t commandSize);
