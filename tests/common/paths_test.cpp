// File-name and directory parts, with Windows separators read as '/'.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/paths.h"

namespace {

// Checks that fileNamePart and dirPart split a path after its last '/' or '\\', the directory
// keeping that separator with backslashes written as '/', that either part longer than
// PATH_PART_BUFFER is cut to one character less than that size, and that currentDirectory begins
// with '/'.
TEST(Paths, FileAndDirectoryParts) {
  struct {
    const char* path;
    const char* file;
    const char* dir;
  } cases[] = {
      {"/demo/scene.lws.ini", "scene.lws.ini", "/demo/"},
      {"D:\\demo\\scene.lws.ini", "scene.lws.ini", "D:/demo/"},
      {"scene.volq", "scene.volq", ""},
      {"data/models\\", "", "data/models/"},
      {"", "", ""},
      {"/", "", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(fileNamePart(c.path), c.file);
    EXPECT_STREQ(dirPart(c.path), c.dir);
  }
}

TEST(Paths, LongPathsAreCutNotOverrun) {
  std::string longPath = std::string(400, 'a') + "/" + std::string(400, 'b');
  EXPECT_EQ(strlen(dirPart(longPath.c_str())), PATH_PART_BUFFER - 1u);
  EXPECT_EQ(strlen(fileNamePart(longPath.c_str())), PATH_PART_BUFFER - 1u);
}

TEST(Paths, CurrentDirectoryIsAbsolute) {
  const char* cwd = currentDirectory();
  ASSERT_NE(cwd[0], '\0');
  EXPECT_EQ(cwd[0], '/');
}

}  // namespace
