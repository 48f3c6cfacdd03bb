// mode_selection: what the command line asks the program to do, decided without side effects.
#pragma once

#include "player/viewer_options.h"

enum ProgramTool { TOOL_NONE = 0, TOOL_BINARY = 1, TOOL_DEMOEXE = 2 };

enum ProgramMode {
  MODE_NOTHING = 0,
  MODE_MESH_VIEW = 1,
  MODE_SCENE_VIEW = 2,
  MODE_DEMO = 3,
  MODE_EMBEDDED_DEMO = 4,
  MODE_DAMAGED_PACKAGE = 5,  // the program file ends in a damaged resource table: refused
};

struct ProgramDecision {
  int tool;             // ProgramTool; when set, nothing else below the tool's fields applies
  const char* toolArg;  // "-binary": the scene (nullptr: pick it); "-demoexe": the output executable
  const char* toolArg2; // "-demoexe": the demo description
  int mode;             // ProgramMode, decided from the path (or embedded resources)
  int isDemo;           // 1 for the two demo modes
  int needsFileDialog;  // no path on the command line: ask for one, then `modeForPath`
  const char* path;     // one of the argument strings, not copied
  ViewerOptions options;
};

// The mode a path selects: the first of ".demo.ini", ".lws.ini", ".volq", ".x" found anywhere in it.
int modeForPath(const char* path);

// Reads the arguments in the program's order: tools first, then the embedded demo, then the
// option walk and the path. `hasEmbeddedDemo` is asked only when no tool was named: 1 an
// embedded demo, -1 a damaged resource table, 0 neither.
void decideProgram(int argc, char** argv, int (*hasEmbeddedDemo)(), ProgramDecision* decision);
