// The process entry: runs the program, then releases the engine device if one was made.
#include "app/engine_start.h"
#include "app/program_main.h"
#include "platform/program_arguments.h"

int main(int argc, char** argv) {
  setProgramArguments(argc, argv);
  int result = programMain(argc, argv);
  stopEngine();
  return result;
}
