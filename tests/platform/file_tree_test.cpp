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

// A link or someone's file at the target's name is replaced; what it led to stays as it was.
TEST(FileTree, NewFilesReplaceLinksInsteadOfWritingThroughThem) {
  std::string dir = scratchDirectory("tree_anew");
  // Both the symbolic link and the hard link lead to victim, whose contents and mode must stay as
  // they are.
  std::string victim = writeTextFile(dir + "/victim", "keep");
  chmod(victim.c_str(), 0644);
  fs::create_symlink(victim, dir + "/written");
  fs::create_hard_link(victim, dir + "/hard");
  // Each call replaces the name itself: the symbolic link becomes a plain file, and the hard link
  // becomes a file of its own that no longer shares victim's data.
  ASSERT_EQ(replaceFileWith((dir + "/written").c_str(), "log", 3), 0);
  ASSERT_EQ(replaceFileWith((dir + "/hard").c_str(), "log", 3), 0);
  EXPECT_EQ(readFile(victim), "keep");
  EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all, fs::perms(0644));
  EXPECT_FALSE(fs::is_symlink(dir + "/written"));
  EXPECT_EQ(readFile(dir + "/written"), "log");
  // The new file gets mode 0600, not the 0644 of the file it took the place of.
  EXPECT_EQ(fs::status(dir + "/written").permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(readFile(dir + "/hard"), "log");
  // A missing parent folder makes the call fail, and no file is written.
  EXPECT_EQ(replaceFileWith((dir + "/no/dir/log").c_str(), "x", 1), -1);
  fs::create_directories(dir + "/folder");
  EXPECT_EQ(replaceFileWith((dir + "/folder").c_str(), "x", 1), -1);
  EXPECT_TRUE(fs::is_directory(dir + "/folder"));
  // The four entries left are victim, written, hard and folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);  // no new file left over
}

// wouldReplaceFile gives 1 when writing at target would overwrite the file named by file: under
// any name, through a link followed on the file side but not on the target side, or by the same
// path before either exists.
TEST(FileTree, WhatANewFileAtANameWouldReplace) {
  std::string dir = scratchDirectory("tree_replace");
  std::string input = writeTextFile(dir + "/d.demo.ini", "[part]\n");
  fs::create_directories(dir + "/sub");
  fs::create_hard_link(input, dir + "/hard.ini");
  fs::create_symlink(input, dir + "/link.ini");
  fs::create_symlink(dir + "/elsewhere", dir + "/dangling");
  struct Case {
    std::string target, file;
    // replaces is the expected return of wouldReplaceFile, 1 or 0.
    int replaces;
  } cases[] = {
      {input, input, 1},
      {dir + "/sub/../d.demo.ini", input, 1},
      {dir + "/hard.ini", input, 1},           // another name of the same file
      {input, dir + "/link.ini", 1},           // the file a link of the demo leads to
      {dir + "/link.ini", input, 0},           // only the link itself is replaced
      {dir + "/out.exe", dir + "/sub/../out.exe", 1},  // the same name before either exists
      {dir + "/out.exe", input, 0},
      {dir + "/dangling", input, 0},
      {dir + "/sub/d.demo.ini", input, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wouldReplaceFile(c.target.c_str(), c.file.c_str()), c.replaces) << c.target << " " << c.file;
}

// The test expects links to be resolved before the comparison, so a link leading out of demo is
// outside and a relative link to a file beside it is inside.
TEST(FileTree, InsideADirectoryWithLinksResolved) {
  std::string dir = scratchDirectory("tree_inside");
  std::string demo = dir + "/demo", outside = dir + "/outside";
  fs::create_directories(demo + "/scenes");
  fs::create_directories(outside);
  writeTextFile(outside + "/secret.png", "s");
  writeTextFile(demo + "/scenes/a.png", "a");
  fs::create_symlink(outside + "/secret.png", demo + "/scenes/b.png");
  fs::create_symlink("a.png", demo + "/scenes/c.png");
  fs::create_directory_symlink(outside, demo + "/common");
  // demo2 starts with the same letters as demo, so expecting 0 for it shows that the comparison
  // goes by whole path components, not by string prefix.
  fs::create_directories(dir + "/demo2");
  struct Case {
    std::string path;
    int inside;
  } cases[] = {
      {demo + "/scenes/a.png", 1}, {demo + "/scenes/c.png", 1}, {demo, 1}, {demo + "/scenes/../scenes", 1},
      {demo + "/scenes/b.png", 0}, {demo + "/common", 0}, {demo + "/..", 0}, {dir + "/demo2", 0},
      {demo + "/missing", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(isInsideDirectory(c.path.c_str(), demo.c_str()), c.inside) << c.path;
  // Every existing resolved path lies under the root directory.
  EXPECT_EQ(isInsideDirectory((demo + "/scenes").c_str(), "/"), 1);
}

TEST(FileTree, DeleteTreeLeavesLinkedPlacesAlone) {
  std::string dir = scratchDirectory("tree_delete");
  std::string tree = dir + "/tree", kept = dir + "/kept";
  fs::create_directories(tree + "/sub");
  fs::create_directories(kept);
  writeTextFile(tree + "/sub/a.x", "a");
  writeTextFile(kept + "/precious", "p");
  // The link inside the tree leads to kept; deleting the tree must remove the link itself and
  // never enter kept through it.
  fs::create_directory_symlink(kept, tree + "/sub/link");
  // 1 means a tree was removed; a second call on the path, which is now gone, and a call with an
  // empty path both give 0.
  EXPECT_EQ(deleteDirectoryTree(tree.c_str()), 1);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(readFile(kept + "/precious"), "p");
  EXPECT_EQ(deleteDirectoryTree(tree.c_str()), 0);
  EXPECT_EQ(deleteDirectoryTree(""), 0);
}

TEST(FileTree, AbsolutePathAgainstTheCurrentDirectory) {
  char out[4096];
  // An absolute name comes back unchanged.
  ASSERT_EQ(absolutePath("/a/b", out, sizeof out), 0);
  EXPECT_STREQ(out, "/a/b");
  ASSERT_EQ(absolutePath("x.exe", out, sizeof out), 0);
  // A relative name is joined to the current directory.
  EXPECT_EQ(std::string(out), (fs::current_path() / "x.exe").string());
  // Three bytes cannot hold the joined path, so the call fails.
  EXPECT_EQ(absolutePath("x.exe", out, 3), -1);
}

TEST(FileTree, RemoveFile) {
  std::string dir = scratchDirectory("file_tree_remove");
  writeTextFile(dir + "/cab", "cab");
  EXPECT_EQ(removeFile((dir + "/cab").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir + "/cab"));
  // Removing a file that is already gone fails with -1.
  EXPECT_EQ(removeFile((dir + "/cab").c_str()), -1);
}

}  // namespace
