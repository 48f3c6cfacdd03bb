// mode_selection: tool, option and mode decisions from the argument list.
#include "app/mode_selection.h"

#include <cstdlib>
#include <cstring>

// Substrings anywhere in the path, tested in this order, first match wins: "walk.x.lws.ini" gives
// MODE_SCENE_VIEW, and "a.xml" gives MODE_MESH_VIEW.
int modeForPath(const char* path) {
  if (!path) return MODE_NOTHING;
  if (strstr(path, ".demo.ini")) return MODE_DEMO;
  if (strstr(path, ".lws.ini")) return MODE_SCENE_VIEW;
  if (strstr(path, ".volq")) return MODE_SCENE_VIEW;
  if (strstr(path, ".x")) return MODE_MESH_VIEW;
  return MODE_NOTHING;
}

void decideProgram(int argc, char** argv, int (*hasEmbeddedDemo)(), ProgramDecision* decision) {
  // Every field starts zeroed, so path and both tool arguments are null unless set below.
  memset(decision, 0, sizeof *decision);
  decision->options.flags = VIEWER_WRITE_BINARY;

  // Recognized only as the first word; the file after it may be absent.
  if (argc >= 2 && strcmp(argv[1], "-binary") == 0) {
    decision->tool = TOOL_BINARY;
    decision->options.flags = VIEWER_WRITE_BINARY | VIEWER_CONVERT_ONLY;
    decision->toolArg = argc >= 3 ? argv[2] : nullptr;
    return;
  }
  // Needs exactly two words after it; with any other count, "-demoexe" falls through to the
  // ordinary argument loop.
  if (argc == 4 && strcmp(argv[1], "-demoexe") == 0) {
    decision->tool = TOOL_DEMOEXE;
    decision->toolArg = argv[2];
    decision->toolArg2 = argv[3];
    return;
  }
  // Asked before any ordinary argument is read: a negative answer or an embedded demo decides the
  // mode alone.
  int embedded = hasEmbeddedDemo();
  if (embedded < 0) {
    decision->mode = MODE_DAMAGED_PACKAGE;
    return;
  }
  if (embedded) {
    decision->mode = MODE_EMBEDDED_DEMO;
    decision->isDemo = 1;
    return;
  }

  // Unknown options are skipped, and only the first word not starting with '-' becomes the path:
  // "-framestart 5 a.x b.x" takes a.x, and 5 is consumed as the start frame.
  for (int i = 1; i < argc; i++) {
    const char* word = argv[i];
    if (word[0] == '-') {
      if (strcmp(word, "-framestart") == 0) {
        decision->options.flags |= VIEWER_FRAMESTART;
        // As the last word there is no number: the start frame stays 0.
        if (i + 1 < argc) decision->options.framestart = atoi(argv[++i]);
      } else if (strcmp(word, "-paused") == 0) {
        decision->options.flags |= VIEWER_PAUSED;
      } else if (strcmp(word, "-ride") == 0) {
        decision->options.flags |= VIEWER_RIDE;
      }
    } else if (!decision->path) {
      decision->path = word;
    }
  }
  if (!decision->path) {
    decision->needsFileDialog = 1;
    return;
  }
  decision->mode = modeForPath(decision->path);
  decision->isDemo = decision->mode == MODE_DEMO;
}
