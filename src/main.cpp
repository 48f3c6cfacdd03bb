// The process entry: runs the program, then releases the engine device if one was made.
#include "app/engine_start.h"
#include "app/program_main.h"
#include "platform/program_arguments.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  setProgramArguments(argc, argv);
  int result = programMain(argc, argv);
  stopEngine();
  endByCaughtSignal();  // a demo ended by SIGINT or SIGTERM has cleaned up; the sender sees the signal
  return result;
}
