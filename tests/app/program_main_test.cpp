// The two tools return -1 when they fail, before any setup or window.
#include <gtest/gtest.h>

#include <vector>

#include "common/engine_singletons.h"
#include "app/program_main.h"

namespace {

int run(std::vector<const char*> args) {
  std::vector<char*> argv{const_cast<char*>("volq")};
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  return programMain(static_cast<int>(argv.size()) - 1, argv.data());
}

TEST(ProgramMain, ToolsReturnMinusOneWithoutDevice) {
  EXPECT_EQ(run({"-binary", "/nonexistent/scene.lws.ini"}), -1);
  EXPECT_EQ(run({"-demoexe", "/nonexistent/out", "/nonexistent/d.demo.ini"}), -1);
  EXPECT_EQ(device, nullptr);
}

}  // namespace
