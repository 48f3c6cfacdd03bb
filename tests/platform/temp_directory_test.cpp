// The temporary directory and the private directories made in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/temp_directory.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Each case sets or clears TMPDIR. Unset and empty both give /tmp/, a trailing slash is not
// doubled, and "rel" is joined to the directory entered by chdir above.
TEST(TemporaryDirectory, FromTmpdirAlwaysFullWithOneSeparator) {
  std::string dir = scratchDirectory("temp_dir");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  struct Case {
    const char* tmpdir;
    std::string expected;
  } cases[] = {{nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"},
               {"rel", dir + "/rel/"}};
  for (const Case& c : cases) {
    if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1);
    else unsetenv("TMPDIR");
    char out[4096];
    ASSERT_EQ(temporaryDirectory(out, sizeof out), 0);
    EXPECT_EQ(std::string(out), c.expected) << (c.tmpdir ? c.tmpdir : "unset");
  }
  // "/tmp/" and its terminator take 6 bytes, more than these 4, so the call fails.
  char small[4];
  EXPECT_EQ(temporaryDirectory(small, sizeof small), -1);
}

TEST(TemporaryDirectory, PrivateDirectoryIsOursAndNoLink) {
  std::string dir = scratchDirectory("temp_private");
  std::string made = dir + "/made";
  ASSERT_EQ(makePrivateDirectory(made.c_str()), 0);
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
  // Calling again on a directory that already exists and belongs to us succeeds.
  EXPECT_EQ(makePrivateDirectory(made.c_str()), 0);  // an existing one of ours is kept

  // A link to a private directory, a regular file and an empty path are all refused.
  fs::create_directory_symlink(made, dir + "/link");
  EXPECT_EQ(makePrivateDirectory((dir + "/link").c_str()), -1);
  EXPECT_EQ(makePrivateDirectory(writeTextFile(dir + "/file", "f").c_str()), -1);
  EXPECT_EQ(makePrivateDirectory(""), -1);
  // Only root can chown to another user, so this case runs only as root.
  if (geteuid() == 0) {  // a directory of another user
    fs::create_directory(dir + "/foreign");
    ASSERT_EQ(chown((dir + "/foreign").c_str(), 12345, 12345), 0);
    EXPECT_EQ(makePrivateDirectory((dir + "/foreign").c_str()), -1);
  }
}

}  // namespace
