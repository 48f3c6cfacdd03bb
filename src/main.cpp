// The process entry: runs the program, then releases the engine device if one was made.
#include "app/program_main.h"
#include "contained/contained_service.h"
#include "platform/message_output.h"
#include "platform/program_arguments.h"
#include "platform/stop_signals.h"
#include "screen/engine_start.h"

int main(int argc, char** argv) {
  writeOutputByLine();
  setProgramArguments(argc, argv);
  // While the program is small and has no threads: the workers that decode users' files are
  // copies of what it is now.
  startContainedService();
  int result = programMain(argc, argv);
  stopEngine();
  endByCaughtSignal();  // a demo ended by SIGINT or SIGTERM has cleaned up; the sender sees the signal
  return result;
}
