// program_main: runs the program from its command line and returns its result.
#pragma once

// 0 after an interactive mode ran (or mode 0); -1 after the tools, a cancelled file dialog
// or a failed setup.
int programMain(int argc, char** argv);
