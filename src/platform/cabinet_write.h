// cabinet_write: writing a Microsoft Cabinet file with the external `gcab` command.
// Wildcard patterns are expanded here, as Windows would, relative to a working directory:
// `\` is read as `/`, names match without regard to case, and a pattern that matches no file
// is dropped. The cabinet holds each file under its path relative to that directory.
// Needs: gcab (found beside the program, then on PATH), POSIX spawn and directory calls.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes into `out` the gcab to run: the one in `programDirectory` when it is there, else the
// first on PATH. -1 when there is none.
int findCabinetMaker(const char* programDirectory, char* out, size_t outSize);

// Splits blank-separated patterns (a pattern in double quotes may hold blanks) and appends
// the names of the regular files they match in `workDirectory`, each once, sorted per pattern.
void expandCabinetPatterns(const char* workDirectory, const char* patterns, std::vector<std::string>* names);

// Runs `maker` in `workDirectory` to write `cabinetPath` with MSZIP compression from the files
// that `patterns` match there; its standard output goes to the file `outputName` there.
// `commandText` receives the command as run, for messages. Returns the exit status: 0 when
// the cabinet was written, nonzero otherwise (also when nothing matched).
int makeCabinet(const char* maker, const char* cabinetPath, const char* workDirectory, const char* patterns,
                const char* outputName, char* commandText, size_t commandSize);
