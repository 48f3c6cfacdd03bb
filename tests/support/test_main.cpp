// test_main: the entry of every test program: the tests, each from a fresh process's state.
#include <gtest/gtest.h>

#include "contained/contained_service.h"
#include "support/test_environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // As the program's entry does, while the process is small and has no threads: the workers
  // that decode files are copies of what it is now.
  startContainedService();
  installTestEnvironment();
  return RUN_ALL_TESTS();
}
