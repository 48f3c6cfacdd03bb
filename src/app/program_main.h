// program_main: runs the program from its command line and returns its result.
#pragma once

// 0 when the tool did its work or the mode's demo, scene or mesh was loaded and shown (and for
// a path of no known kind); -1 when a tool failed, the content could not be loaded or
// unpacked, the file dialog was cancelled or the setup failed.
int programMain(int argc, char** argv);
