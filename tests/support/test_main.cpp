// test_main: the entry of every test program: the tests, each from a fresh process's state.
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  installTestEnvironment();
  return RUN_ALL_TESTS();
}
