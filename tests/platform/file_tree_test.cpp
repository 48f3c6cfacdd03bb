// Whole-file copies and directory trees deleted without following links.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_tree.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

TEST(FileTree, CopyReplacesAndKeepsPermissions) {
  std::string dir = scratchDirectory("tree_copy");
  std::string from = writeTextFile(dir + "/program", "program");
  chmod(from.c_str(), 0755);
  std::string to = writeTextFile(dir + "/out", "an older and longer copy");
  ASSERT_EQ(copyFileReplacing(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(readFile(to), "program");
  EXPECT_EQ(fs::status(to).permissions() & fs::perms::all, fs::perms(0755));

  EXPECT_EQ(copyFileReplacing(from.c_str(), from.c_str()), -1);  // onto itself: refused, not emptied
  EXPECT_EQ(readFile(from), "program");
  EXPECT_EQ(copyFileReplacing((dir + "/missing").c_str(), to.c_str()), -1);
  EXPECT_EQ(copyFileReplacing(from.c_str(), (dir + "/no/dir/out").c_str()), -1);
}

TEST(FileTree, DeleteTreeLeavesLinkedPlacesAlone) {
  std::string dir = scratchDirectory("tree_delete");
  std::string tree = dir + "/tree", kept = dir + "/kept";
  fs::create_directories(tree + "/sub");
  fs::create_directories(kept);
  writeTextFile(tree + "/sub/a.x", "a");
  writeTextFile(kept + "/precious", "p");
  fs::create_directory_symlink(kept, tree + "/sub/link");
  EXPECT_EQ(deleteDirectoryTree(tree.c_str()), 1);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(readFile(kept + "/precious"), "p");
  EXPECT_EQ(deleteDirectoryTree(tree.c_str()), 0);
  EXPECT_EQ(deleteDirectoryTree(""), 0);
}

TEST(FileTree, AbsolutePathAgainstTheCurrentDirectory) {
  char out[4096];
  ASSERT_EQ(absolutePath("/a/b", out, sizeof out), 0);
  EXPECT_STREQ(out, "/a/b");
  ASSERT_EQ(absolutePath("x.exe", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), (fs::current_path() / "x.exe").string());
  EXPECT_EQ(absolutePath("x.exe", out, 3), -1);
}

// The temporary cabinet's write: all bytes, never through a link planted where it goes.
TEST(FileTree, WholeFileWritesDoNotFollowLinks) {
  std::string dir = scratchDirectory("file_tree_write");
  std::string bytes(100000, 'c');
  EXPECT_EQ(writeWholeFile((dir + "/cab").c_str(), bytes.data(), bytes.size()), 0);
  EXPECT_EQ(readFile(dir + "/cab"), bytes);
  writeTextFile(dir + "/victim", "keep");
  fs::create_symlink(dir + "/victim", dir + "/link");
  EXPECT_EQ(writeWholeFile((dir + "/link").c_str(), "x", 1), FILE_NOT_CREATED);
  EXPECT_EQ(readFile(dir + "/victim"), "keep");
  EXPECT_EQ(writeWholeFile((dir + "/missing/cab").c_str(), "x", 1), FILE_NOT_CREATED);
  EXPECT_EQ(removeFile((dir + "/cab").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir + "/cab"));
  EXPECT_EQ(removeFile((dir + "/cab").c_str()), -1);
}

}  // namespace
