// "-binary": the cache written next to the text scene through the program's entry and the
// built executable, relative paths, and the failures the user is told about.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "app/program_main.h"
#include "iff_sample_scene.h"
#include "platform/message_output.h"
#include "scene/baked_binary.h"
#include "scene/baked_scene.h"
#include "support/test_paths.h"

namespace {

// Frames 0 to 49, with one camera, one light and one animated mesh. Each test writes it into its
// own scratch directory.
const char* const SCENE_TEXT =
    "[Scene]\nname = Converted\nfps = 25\nframeend = 49\ntotallights = 1\ntotalmeshs = 1\n"
    "[Camera]\npos.0 = 1 2 3\npos.25 = 4 5 6\n"
    "[Light.0]\nname = Key\npos.10 = 1 1 1\n"
    "[Mesh.0]\nname = Ship\nfilename = ship.lwo\nisanimated = 1\npos.30 = 9 9 9\n";

// Puts "volq" as the program name and a null terminator after the words. The argc passed excludes
// the terminator, and the in-process call lets the tests check device and the message box count
// afterwards.
int run(std::vector<const char*> args) {
  std::vector<char*> argv{const_cast<char*>("volq")};
  for (const char* a : args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  return programMain(static_cast<int>(argv.size()) - 1, argv.data());
}

std::vector<char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The cache that the scene's own writer makes for the text scene at `path`.
std::vector<char> expectedCache(const std::string& path) {
  // The expected bytes come from the library's own writer, not a fixed list. The side file is
  // removed so directory contents stay as the test left them.
  BakedScene* scene = loadBakedScene(path.c_str());
  EXPECT_NE(scene, nullptr);
  std::string reference = path + ".reference";
  EXPECT_EQ(writeBakedSceneBinary(scene, reference.c_str()), 0);
  freeBakedScene(scene);
  std::vector<char> bytes = readBytes(reference);
  std::filesystem::remove(reference);
  return bytes;
}

TEST(BinaryConversion, WritesTheCacheNextToTheSceneWithoutADevice) {
  std::string dir = scratchDirectory("binary_conversion_full");
  std::string scene = writeTextFile(dir + "/scene.lws.ini", SCENE_TEXT);
  std::vector<char> expected = expectedCache(scene);
  // An unchanged message box count shows that a successful conversion shows nothing.
  int before = messageBoxCount();
  EXPECT_EQ(run({"-binary", scene.c_str()}), 0);
  EXPECT_EQ(messageBoxCount(), before);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(readBytes(dir + "/scene.lws.ini.bin"), expected);
  // After the run the current directory is the scene's folder.
  EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()), std::filesystem::canonical(dir));
}

TEST(BinaryConversion, RelativePathInTheCurrentDirectory) {
  std::string dir = scratchDirectory("binary_conversion_relative");
  std::string scene = writeTextFile(dir + "/short.lws.ini", SCENE_TEXT);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(run({"-binary", "short.lws.ini"}), 0);
  EXPECT_EQ(readBytes(dir + "/short.lws.ini.bin"), expectedCache(scene));
}

TEST(BinaryConversion, CacheGivenIsReadAndNothingWritten) {
  std::string dir = scratchDirectory("binary_conversion_cache");
  std::string scene = writeTextFile(dir + "/scene.lws.ini", SCENE_TEXT);
  EXPECT_EQ(run({"-binary", scene.c_str()}), 0);
  std::string cache = dir + "/scene.lws.ini.bin";
  int before = messageBoxCount();
  // Giving the cache itself loads it and must not write a ".bin.bin".
  EXPECT_EQ(run({"-binary", cache.c_str()}), 0);
  EXPECT_EQ(messageBoxCount(), before);
  EXPECT_FALSE(std::filesystem::exists(cache + ".bin"));
}

TEST(BinaryConversion, IffSceneLoadsAndWritesNothing) {
  std::string dir = scratchDirectory("binary_conversion_iff");
  ASSERT_EQ(iffWriteFile(dir + "/scene.volq", writeIffSampleScene(IffSampleSceneSize())), 0);
  writeTextFile(dir + "/broken.volq", "FORM");
  int before = messageBoxCount();
  EXPECT_EQ(run({"-binary", (dir + "/scene.volq").c_str()}), 0);
  EXPECT_EQ(messageBoxCount(), before);
  // Exactly the two files written remain, so loading an IFF scene wrote nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
  // Four bytes "FORM" do not load, and the message gives no system reason.
  EXPECT_EQ(run({"-binary", (dir + "/broken.volq").c_str()}), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to load scene");
}

TEST(BinaryConversion, FailuresAreShown) {
  std::string dir = scratchDirectory("binary_conversion_fail");
  writeTextFile(dir + "/badstep.lws.ini", "[Scene]\nframestep = 0\n");
  writeTextFile(dir + "/scene.txt", SCENE_TEXT);
  // A file the system cannot open says why; one that opens but does not read as a scene does not.
  const std::string missing = "Failed to load scene: No such file or directory";
  struct Case {
    std::string path, said;
  } cases[] = {{dir + "/missing.lws.ini", missing},
               {dir + "/badstep.lws.ini", "Failed to load scene"},
               {dir + "/scene.txt", "Failed to load scene"},
               {dir + "/no/such/dir/scene.lws.ini", missing},
               {dir + "/" + std::string(300, 'a') + ".lws.ini", missing},
               {dir, "Failed to load scene: Is a directory"}};
  // Every failure returns -1 and shows exactly one message box with the expected text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int before = messageBoxCount();
    EXPECT_EQ(run({"-binary", c.path.c_str()}), -1);
    EXPECT_EQ(messageBoxCount(), before + 1);
    EXPECT_EQ(std::string(lastMessageBoxText()), c.said);
  }
  // A scene that fails to load leaves no cache behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.lws.ini.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/badstep.lws.ini.bin"));

  // The cache's place is taken by a folder: the scene loads, the cache cannot be written, and
  // the tool fails.
  writeTextFile(dir + "/blocked.lws.ini", SCENE_TEXT);
  // A directory at the cache's path makes the save fail after a good load.
  std::filesystem::create_directory(dir + "/blocked.lws.ini.bin");
  EXPECT_EQ(run({"-binary", (dir + "/blocked.lws.ini").c_str()}), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to save scene to binary blocked.lws.ini.bin: Is a directory");
}

TEST(BinaryConversion, NoPathAndNoDisplayCountsAsCancelled) {
  // With no path and no display there is nothing to ask, so the run returns -1 without a message
  // box or device.
  unsetenv("DISPLAY");
  int before = messageBoxCount();
  EXPECT_EQ(run({"-binary"}), -1);
  EXPECT_EQ(messageBoxCount(), before);
  EXPECT_EQ(device, nullptr);
}

TEST(BinaryConversion, BuiltProgramConvertsAndExitsWithZero) {
  std::string dir = scratchDirectory("binary_conversion_program");
  std::string scene = writeTextFile(dir + "/scene.lws.ini", SCENE_TEXT);
  // DISPLAY is removed so the real executable cannot open a window. Its exit status must be 0 and
  // its cache must match the library writer's.
  std::string command = std::string("env -u DISPLAY '") + VOLQ_BINARY_DIR + "/volq' -binary '" + scene + "'";
  int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readBytes(dir + "/scene.lws.ini.bin"), expectedCache(scene));
}

}  // namespace
