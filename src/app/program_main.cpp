// program_main: tools, mode selection, setup and the chosen mode.
#include "app/program_main.h"

#include "app/engine_singletons.h"
#include "app/mode_selection.h"
#include "app/open_file_dialog.h"
#include "app/setup.h"
#include "packaging/embedded_demo.h"
#include "packaging/packager.h"
#include "player/demo_player.h"
#include "player/mesh_viewer.h"
#include "player/scene_viewer.h"

int programMain(int argc, char** argv) {
  ProgramDecision decision;
  decideProgram(argc, argv, hasEmbeddedDemo, &decision);

  if (decision.tool == TOOL_BINARY) {
    viewScene(decision.toolArg, &decision.options);
    return -1;
  }
  if (decision.tool == TOOL_DEMOEXE) {
    packageDemoExe(decision.toolArg2, decision.toolArg);
    return -1;
  }

  const char* path = decision.path;
  if (decision.needsFileDialog) {
    path = openFileDialog(OPEN_SCENE_FILTER, "Open Volq scene");
    if (!path) return -1;
    decision.mode = modeForPath(path);
    decision.isDemo = decision.mode == MODE_DEMO;
  }

  int ride = (decision.options.flags & VIEWER_RIDE) ? 1 : -1;
  if (readSetup(decision.isDemo, ride) != 0) return -1;
  device->maximizeWindow();
  device->restoreWindow();

  switch (decision.mode) {
    case MODE_MESH_VIEW: viewMesh(path); break;
    case MODE_SCENE_VIEW: viewScene(path, &decision.options); break;
    case MODE_DEMO: playDemoFile(path); break;
    case MODE_EMBEDDED_DEMO: playEmbeddedDemo(); break;
    default: break;
  }
  return 0;
}
