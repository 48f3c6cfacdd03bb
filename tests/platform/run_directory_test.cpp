// Run folders in the temporary directory: new and private for each run, locked while the run
// lives, and removed by a later run once their own run has ended, and only then.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/run_directory.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

TEST(RunDirectory, EachRunDirectoryIsNewPrivateAndLocked) {
  std::string temp = scratchDirectory("run_new");
  setenv("TMPDIR", temp.c_str(), 1);
  RunDirectory first, second;
  ASSERT_EQ(makeRunDirectory(&first), 0);
  ASSERT_EQ(makeRunDirectory(&second), 0);
  EXPECT_STRNE(first.path, second.path);
  for (const RunDirectory* made : {&first, &second}) {
    EXPECT_EQ(fs::path(made->path).parent_path(), fs::path(temp));
    EXPECT_EQ(fs::path(made->path).filename().string().rfind("volq-", 0), 0u) << made->path;
    EXPECT_EQ(fs::symlink_status(made->path).type(), fs::file_type::directory);
    EXPECT_EQ(fs::status(made->path).permissions() & fs::perms::all, fs::perms::owner_all);
    // Its lock is held: another opening of the lock file cannot take it.
    int other = open((std::string(made->path) + "/lock").c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    close(other);
  }
  removeRunDirectory(&first);
  removeRunDirectory(&second);
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_STREQ(first.path, "");

  setenv("TMPDIR", (temp + "/missing").c_str(), 1);
  EXPECT_EQ(makeRunDirectory(&first), -1);
  EXPECT_STREQ(first.path, "");
  unsetenv("TMPDIR");
}

// Leaves a run folder whose run ended without removing it, as a run killed outright does: made
// by a child process that then ends.
void endedRunFolder() {
  RunDirectory run;
  pid_t child = fork();
  if (child == 0) _exit(makeRunDirectory(&run) == 0 ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RunDirectory, OnlyFoldersOfEndedRunsOfThisUserAreRemoved) {
  std::string temp = scratchDirectory("run_stale");
  std::string elsewhere = scratchDirectory("run_stale_elsewhere");
  setenv("TMPDIR", temp.c_str(), 1);
  for (int i = 0; i < 2; i++) endedRunFolder();
  std::vector<std::string> ended;
  for (const auto& entry : fs::directory_iterator(temp)) ended.push_back(entry.path().string());
  ASSERT_EQ(ended.size(), 2u);
  writeTextFile(ended[0] + "/scene.volq", "unpacked");
  fs::create_directories(ended[0] + "/TheDemoExtractDir.1/scenes");

  RunDirectory live;
  ASSERT_EQ(makeRunDirectory(&live), 0);
  // What must stay: a folder with no lock yet (a run starting), another user's ended run, a
  // link and a file of that kind of name, names of another kind.
  fs::create_directory(temp + "/volq-nolock");
  endedRunFolder();
  std::string foreign;
  for (const auto& entry : fs::directory_iterator(temp)) {
    std::string path = entry.path().string();
    if (path != live.path && path != temp + "/volq-nolock" && std::find(ended.begin(), ended.end(), path) == ended.end())
      foreign = path;
  }
  ASSERT_NE(foreign, "");
  if (geteuid() == 0) ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
  fs::create_directory(elsewhere + "/volq-linked");
  writeTextFile(elsewhere + "/volq-linked/lock", "");
  fs::create_directory_symlink(elsewhere + "/volq-linked", temp + "/volq-abcdef");
  writeTextFile(temp + "/volq-file00", "not a folder");
  fs::create_directory(temp + "/volq-toolong");
  writeTextFile(temp + "/volq-toolong/lock", "");

  // Without root the "foreign" folder is the user's own ended run, and goes too.
  EXPECT_EQ(removeStaleRunDirectories(), geteuid() == 0 ? 2 : 3);
  for (const std::string& path : ended) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : {std::string(live.path), temp + "/volq-nolock", temp + "/volq-abcdef",
                                  temp + "/volq-file00", temp + "/volq-toolong"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
  EXPECT_EQ(fs::exists(foreign), geteuid() == 0) << foreign;
  EXPECT_TRUE(fs::exists(elsewhere + "/volq-linked/lock"));
  EXPECT_EQ(removeStaleRunDirectories(), 0);
  removeRunDirectory(&live);
  unsetenv("TMPDIR");
}

}  // namespace
