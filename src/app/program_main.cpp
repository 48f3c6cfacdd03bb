// program_main: tools, mode selection, setup and the chosen mode.
#include "app/program_main.h"

#include "common/engine_singletons.h"
#include "app/mode_selection.h"
#include "screen/open_file_dialog.h"
#include "screen/setup.h"
#include "packaging/embedded_demo.h"
#include "packaging/packager.h"
#include "player/demo_player.h"
#include "player/mesh_viewer.h"
#include "player/scene_viewer.h"

int programMain(int argc, char** argv) {
  ProgramDecision decision;
  decideProgram(argc, argv, hasEmbeddedDemo, &decision);

  // Scripts and build rules run the tools: their status says whether the file was written.
  if (decision.tool == TOOL_BINARY) return viewScene(decision.toolArg, &decision.options) == 0 ? 0 : -1;
  if (decision.tool == TOOL_DEMOEXE) return packageDemoExe(decision.toolArg2, decision.toolArg) == 0 ? 0 : -1;

  // A copy whose demo is damaged says so before any window, instead of running as the plain program.
  if (decision.mode == MODE_DAMAGED_PACKAGE) {
    reportDamagedPackage();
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

  int result = 0;
  switch (decision.mode) {
    case MODE_MESH_VIEW: result = viewMesh(path); break;
    case MODE_SCENE_VIEW: result = viewScene(path, &decision.options); break;
    case MODE_DEMO: result = playDemoFile(path); break;
    case MODE_EMBEDDED_DEMO: result = playEmbeddedDemo(); break;
    default: break;
  }
  return result == 0 ? 0 : -1;
}
