// program_arguments: the program-wide argument list, built once from what main received.
// Argument 0 is the program's own file (resolved through /proc/self/exe), which the
// packager copies; at most PROGRAM_ARGS_MAX arguments are kept.
#pragma once

#define PROGRAM_ARGS_MAX 50

extern int programArgc;
extern char* programArgv[PROGRAM_ARGS_MAX];

// Remembers main's arguments for a later `buildArgv`.
void setProgramArguments(int argc, char** argv);

// Fills programArgc/programArgv once; later calls do nothing.
void buildArgv();

// For tests: empties the list, so that the next buildArgv builds it again, as in a new run.
void forgetProgramArguments();

// A path that reads the program's own file (argument 0) as it was when it was first read: the
// file stays open for the run, so that a file written over its name (or its removal) later in
// the run does not change what is read. Argument 0 itself when it cannot be opened.
const char* programFileReadPath();
