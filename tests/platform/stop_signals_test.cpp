// A second stop signal removes the registered directory and ends the process by that signal,
// however deep the directory's tree and whatever in it cannot be removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/stop_signals.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Forks a process that registers `dir`, takes two SIGTERMs and would otherwise wait; how it
// ended (its wait status), or -1 when it was still there after 10 s.
int endOfTwoSignals(const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    catchStopSignals();
    std::string parent = fs::path(dir).parent_path().string(), name = fs::path(dir).filename().string();
    setStopDirectory(open(parent.c_str(), O_RDONLY | O_DIRECTORY), name.c_str(), open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    raise(SIGTERM);
    raise(SIGTERM);
    _exit(0);  // not reached: the second signal ends the process
  }
  for (int i = 0; i < 1000; i++) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(StopSignals, ASecondSignalRemovesADeepTreeAndEnds) {
  std::string dir = scratchDirectory("stop_deep");
  std::string at = dir;
  for (int level = 0; level < 70; level++) at += "/d";  // deeper than a cabinet's names go
  fs::create_directories(at);
  writeTextFile(at + "/scene.x", "xof ");
  int status = endOfTwoSignals(dir);
  ASSERT_NE(status, -1) << "the handler did not end the process";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(fs::exists(dir));
}

TEST(StopSignals, WhatCannotBeRemovedDoesNotKeepTheHandlerGoing) {
  if (geteuid() == 0) GTEST_SKIP() << "root removes a file whatever its folder's permissions";
  std::string dir = scratchDirectory("stop_stuck");
  fs::create_directories(dir + "/locked");
  writeTextFile(dir + "/locked/kept", "");
  writeTextFile(dir + "/gone", "");
  chmod((dir + "/locked").c_str(), 0500);
  int status = endOfTwoSignals(dir);
  chmod((dir + "/locked").c_str(), 0700);
  ASSERT_NE(status, -1) << "the handler did not end the process";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_FALSE(fs::exists(dir + "/gone"));
  EXPECT_TRUE(fs::exists(dir + "/locked/kept"));
}

}  // namespace
