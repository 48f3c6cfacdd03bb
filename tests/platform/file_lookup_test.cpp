// Names written on Windows: backslashes and case that differs from the file on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/file_lookup.h"
#include "support/test_paths.h"

namespace {

TEST(FileLookup, FindsWindowsNames) {
  std::string dir = scratchDirectory("file_lookup");
  std::filesystem::create_directories(dir + "/Meshes/Sub");
  writeTextFile(dir + "/Meshes/Sub/Ship.layer1.x", "x");
  char out[512];
  // found is what resolveDataPath should return, and expected is what it should write to out; on a
  // miss that is the name exactly as asked.
  struct {
    std::string asked;
    int found;
    std::string expected;
  } cases[] = {
      {dir + "/Meshes/Sub/Ship.layer1.x", 1, dir + "/Meshes/Sub/Ship.layer1.x"},
      {dir + "\\Meshes\\Sub\\Ship.layer1.x", 1, dir + "/Meshes/Sub/Ship.layer1.x"},
      {dir + "/meshes/SUB/ship.LAYER1.x", 1, dir + "/Meshes/Sub/Ship.layer1.x"},
      {dir + "\\MESHES\\sub", 1, dir + "/Meshes/Sub"},
      {dir + "/meshes/sub/missing.x", 0, dir + "/meshes/sub/missing.x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // Each component found takes the spelling it has on disk and backslashes become slashes, so
    // meshes/SUB/ship.LAYER1.x comes back as Meshes/Sub/Ship.layer1.x.
    EXPECT_EQ(resolveDataPath(c.asked.c_str(), out, sizeof out), c.found);
    EXPECT_EQ(std::string(out), c.expected);
  }
  // Only a plain file gives 1; a folder, a missing name and a null pointer all give 0.
  EXPECT_EQ(isRegularFile((dir + "/Meshes/Sub/Ship.layer1.x").c_str()), 1);
  EXPECT_EQ(isRegularFile((dir + "/Meshes/Sub").c_str()), 0);  // a folder named by a scene
  EXPECT_EQ(isRegularFile((dir + "/missing.x").c_str()), 0);
  EXPECT_EQ(isRegularFile(nullptr), 0);
}

TEST(FileLookup, RelativeNamesAndSmallBuffers) {
  std::string dir = scratchDirectory("file_lookup_relative");
  writeTextFile(dir + "/Texture.PNG", "p");
  std::filesystem::path old = std::filesystem::current_path();
  // The relative name is looked up from the working directory, so the test enters the scratch
  // folder and later restores the old directory for the tests that follow.
  std::filesystem::current_path(dir);
  char out[64];
  EXPECT_EQ(resolveDataPath("texture.png", out, sizeof out), 1);
  // The answer stays relative; only the case of the name changes to match the disk.
  EXPECT_STREQ(out, "Texture.PNG");
  char tiny[4];
  // Four bytes cannot hold Texture.PNG (11 characters plus terminator), so the call reports a miss
  // and leaves an empty string instead of a cut name.
  EXPECT_EQ(resolveDataPath("texture.png", tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "");
  std::filesystem::current_path(old);
}

// A cache reads a folder once: names resolve as without it, and a file made after its folder
// was read stays unseen by that cache (a new one sees it).
TEST(FileLookup, ACacheReadsEachFolderOnce) {
  std::string dir = scratchDirectory("file_lookup_cache");
  std::filesystem::create_directories(dir + "/Maps");
  writeTextFile(dir + "/Maps/Stone.PNG", "p");
  FileLookupCache* cache = createFileLookupCache();
  ASSERT_NE(cache, nullptr);
  const std::string names[] = {dir + "/maps/stone.png", dir + "\\MAPS\\STONE.png", dir + "/Maps/Stone.PNG",
                               dir + "/maps/missing.png", dir + "/nowhere/stone.png"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    char plain[512], cached[512];
    // Both calls write to separate buffers, and the cached result must match the uncached one in
    // its return value and its text, including misses in a missing folder.
    EXPECT_EQ(resolveDataPath(name.c_str(), cached, sizeof cached, cache),
              resolveDataPath(name.c_str(), plain, sizeof plain));
    EXPECT_STREQ(cached, plain);
  }
  // Wood.PNG is made only after this cache has already read Maps.
  writeTextFile(dir + "/Maps/Wood.PNG", "p");
  char out[512];
  EXPECT_EQ(resolveDataPath((dir + "/maps/wood.png").c_str(), out, sizeof out, cache), 0);
  freeFileLookupCache(cache);
  // A new cache reads Maps again and finds the file with the case it has on disk.
  cache = createFileLookupCache();
  EXPECT_EQ(resolveDataPath((dir + "/maps/wood.png").c_str(), out, sizeof out, cache), 1);
  EXPECT_EQ(std::string(out), dir + "/Maps/Wood.PNG");
  freeFileLookupCache(cache);
}

// Whole plain files up to a bound; folders, devices and pipes are never opened.
TEST(FileLookup, ReadsPlainFilesOfBoundedSize) {
  std::string dir = scratchDirectory("file_lookup_plain");
  // exact.txt holds exactly the 1000-byte bound passed to readPlainFile below and is read, while
  // over.txt, one byte longer, is refused as too large.
  std::string exact(1000, 'e');
  writeTextFile(dir + "/exact.txt", exact);
  writeTextFile(dir + "/over.txt", exact + "o");
  writeTextFile(dir + "/empty.txt", "");
  std::filesystem::create_directories(dir + "/folder");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);  // opening it would wait for a writer
  // The test expects a link to be judged by what it leads to, so this link to a device is not
  // plain, while link.txt, which leads to exact.txt, is read like the file.
  std::filesystem::create_symlink("/dev/zero", dir + "/zero");
  std::filesystem::create_symlink(dir + "/exact.txt", dir + "/link.txt");
  struct {
    std::string path;
    PlainFileRead expected;
    std::string text;
  } cases[] = {
      {dir + "/exact.txt", PLAIN_FILE_READ, exact},
      {dir + "/link.txt", PLAIN_FILE_READ, exact},
      {dir + "/empty.txt", PLAIN_FILE_READ, ""},
      {dir + "/over.txt", PLAIN_FILE_TOO_LARGE, ""},
      {dir + "/folder", PLAIN_FILE_NOT_PLAIN, ""},
      {dir + "/pipe", PLAIN_FILE_NOT_PLAIN, ""},
      {dir + "/zero", PLAIN_FILE_NOT_PLAIN, ""},
      {"/dev/zero", PLAIN_FILE_NOT_PLAIN, ""},
      {dir + "/missing.txt", PLAIN_FILE_UNREADABLE, ""},
  };
  for (const auto& c : cases) {
    // The text starts out non-empty so the test shows that each outcome sets the text, and that a
    // refusal leaves it empty.
    std::string text = "left from before";
    EXPECT_EQ(readPlainFile(c.path.c_str(), 1000, &text), c.expected) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
  }
}

}  // namespace
