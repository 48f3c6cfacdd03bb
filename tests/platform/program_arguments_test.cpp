// The program-wide argument list: own path first, built once, at most 50 entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program_arguments.h"

namespace {

// The list is built once per run: the test starts from a run that has not built it yet (a
// run directory's lock builds it), and leaves none built from its own words.
TEST(ProgramArguments, OwnPathFirstAndLimit) {
  forgetProgramArguments();
  std::vector<std::string> words{"relative/volq"};
  for (int i = 1; i < 60; i++) words.push_back("arg" + std::to_string(i));
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  setProgramArguments(static_cast<int>(argv.size()), argv.data());
  buildArgv();
  ASSERT_EQ(programArgc, PROGRAM_ARGS_MAX);
  EXPECT_EQ(programArgv[0][0], '/');  // the running file, not the word typed
  EXPECT_NE(std::string(programArgv[0]).find("test_platform"), std::string::npos);
  EXPECT_STREQ(programArgv[1], "arg1");
  EXPECT_STREQ(programArgv[49], "arg49");

  char* first = programArgv[1];
  buildArgv();  // built once
  EXPECT_EQ(programArgv[1], first);
  setProgramArguments(0, nullptr);
  forgetProgramArguments();
}

}  // namespace
