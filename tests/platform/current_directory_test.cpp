// Entering directories and finding the first file that matches a pattern, in any case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/current_directory.h"
#include "support/test_paths.h"

namespace {

// The test moves the whole process into the scratch folder, so the starting directory is read
// first and entered again at the end for the tests that follow.
TEST(CurrentDirectory, EnterReadAndFind) {
  std::string dir = scratchDirectory("current_directory");
  std::filesystem::create_directories(dir + "/folder.demo.ini");  // a folder never matches
  writeTextFile(dir + "/Intro.DEMO.INI", "[part]\n");
  char home[4096];
  ASSERT_EQ(readCurrentDirectory(home, sizeof home), 0);

  ASSERT_EQ(setCurrentDirectory(dir.c_str()), 0);
  char now[4096];
  ASSERT_EQ(readCurrentDirectory(now, sizeof now), 0);
  // Compared with the canonical form, because the directory the reader reports is the resolved
  // one, while the scratch name may contain links or redundant parts.
  EXPECT_EQ(std::filesystem::path(now), std::filesystem::canonical(dir));

  char name[64];
  EXPECT_EQ(findFirstMatchingFile("*.demo.ini", name, sizeof name), 0);
  EXPECT_STREQ(name, "Intro.DEMO.INI");
  // Eight bytes cannot hold the 14 characters of Intro.DEMO.INI plus its terminator, so the match
  // is reported as a failure rather than cut short.
  char tiny[8];
  EXPECT_EQ(findFirstMatchingFile("*.demo.ini", tiny, sizeof tiny), -1);  // does not fit
  EXPECT_EQ(findFirstMatchingFile("*.volq", name, sizeof name), -1);

  char small[2];
  // The current directory is now the scratch folder, far longer than one character, so it cannot
  // fit in two bytes; the buffer is still left as an empty string.
  EXPECT_EQ(readCurrentDirectory(small, sizeof small), -1);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(setCurrentDirectory((dir + "/missing").c_str()), -1);
  EXPECT_EQ(setCurrentDirectory(home), 0);
}

}  // namespace
