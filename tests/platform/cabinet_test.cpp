// Cabinets: patterns expanded as Windows would, written by gcab, read back with libmspack and
// cross-checked with cabextract; unsafe names and foreign links never lead outside.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cabinet_read.h"
#include "platform/cabinet_write.h"
#include "stored_cabinet.h"
#include "support/run_command.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A demo-like tree: a scene directory in mixed case, music, a root file.
std::string makeTree(const std::string& name) {
  std::string root = scratchDirectory(name);
  fs::create_directories(root + "/Scenes");
  fs::create_directories(root + "/music");
  writeTextFile(root + "/Scenes/ship.x", "xof 0303txt 0032\n");
  writeTextFile(root + "/Scenes/Hull.JPG", "jpeg");
  writeTextFile(root + "/Scenes/scene.lws.ini", "text scene, not packed");
  std::string big;
  for (int i = 0; i < 100000; i++) big.push_back(char((i * 7919) >> 3));  // spans several MSZIP blocks
  writeTextFile(root + "/Scenes/terrain.raw", big);
  writeTextFile(root + "/music/song.mp3", "ID3");
  writeTextFile(root + "/demo.demo.ini", "[setup]\n");
  return root;
}

TEST(CabinetPatterns, ExpandLikeWindows) {
  std::string root = makeTree("cab_patterns");
  struct Case {
    const char* patterns;
    std::vector<std::string> names;
  } cases[] = {
      {"Scenes\\*.x ", {"Scenes/ship.x"}},
      {"scenes\\*.jpg ", {"Scenes/Hull.JPG"}},  // directory and name in any case
      {"Scenes\\*.gif Scenes\\*.png ", {}},       // nothing matched: dropped
      {"missing\\*.x ", {}},
      {"Scenes\\*.x Scenes\\*.X ", {"Scenes/ship.x"}},  // each file once
      {"*.mp3 music\\*.mp3 demo.demo.ini", {"music/song.mp3", "demo.demo.ini"}},
      {"Scenes/*.lws.ini.bin ", {}},  // the text form of a baked scene is not its cache
      {"\"Scenes\\*.raw\" ", {"Scenes/terrain.raw"}},
      {"Scenes\\\\*.x ", {"Scenes/ship.x"}},  // a doubled separator
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    expandCabinetPatterns(root.c_str(), c.patterns, &names);
    EXPECT_EQ(names, c.names) << c.patterns;
  }
}

TEST(CabinetPatterns, QuotedDirectoryWithBlank) {
  std::string root = scratchDirectory("cab_blank");
  fs::create_directories(root + "/my scene");
  writeTextFile(root + "/my scene/a.x", "a");
  std::vector<std::string> names;
  expandCabinetPatterns(root.c_str(), "\"my scene\\*.x\" ", &names);
  EXPECT_EQ(names, std::vector<std::string>{"my scene/a.x"});
}

TEST(CabinetMaker, BesideTheProgramFirstThenPath) {
  std::string dir = scratchDirectory("cab_maker");
  char found[4096];
  ASSERT_EQ(findCabinetMaker(dir.c_str(), found, sizeof found), 0);
  EXPECT_EQ(std::string(found), "/usr/bin/gcab");

  writeTextFile(dir + "/gcab", "#!/bin/sh\nexit 3\n");
  chmod((dir + "/gcab").c_str(), 0755);
  ASSERT_EQ(findCabinetMaker(dir.c_str(), found, sizeof found), 0);
  EXPECT_EQ(std::string(found), dir + "/gcab");

  std::string path = getenv("PATH");
  setenv("PATH", scratchDirectory("cab_empty_path").c_str(), 1);
  EXPECT_EQ(findCabinetMaker("/nonexistent/", found, sizeof found), -1);
  setenv("PATH", path.c_str(), 1);
}

TEST(CabinetRoundTrip, WrittenByGcabReadByLibmspackAndCabextract) {
  std::string root = makeTree("cab_round");
  std::string cab = root + "/../cab_round.cab";
  char command[4096];
  ASSERT_EQ(makeCabinet("/usr/bin/gcab", cab.c_str(), root.c_str(), "Scenes\\*.x Scenes\\*.jpg Scenes\\*.raw music\\*.mp3 demo.demo.ini",
                        "out-500.txt", command, sizeof command),
            0);
  EXPECT_NE(std::string(command).find("-c -z"), std::string::npos);
  EXPECT_NE(std::string(command).find("Scenes/terrain.raw"), std::string::npos);
  EXPECT_TRUE(fs::exists(root + "/out-500.txt"));  // gcab's output lands in the work directory

  CommandResult listing = runCommand("cabextract -l " + cab);
  ASSERT_EQ(listing.status, 0) << listing.output;
  for (const char* name : {"Scenes/ship.x", "Scenes/Hull.JPG", "Scenes/terrain.raw", "music/song.mp3", "demo.demo.ini"})
    EXPECT_NE(listing.output.find(name), std::string::npos) << name;
  EXPECT_EQ(listing.output.find("scene.lws.ini"), std::string::npos);

  std::string ours = scratchDirectory("cab_round_ours"), theirs = scratchDirectory("cab_round_theirs");
  ASSERT_EQ(extractCabinet(cab.c_str(), ours.c_str()), 0);
  ASSERT_EQ(runCommand("cabextract -q -d " + theirs + " " + cab).status, 0);
  for (const char* name : {"Scenes/ship.x", "Scenes/Hull.JPG", "Scenes/terrain.raw", "music/song.mp3", "demo.demo.ini"}) {
    EXPECT_EQ(readFile(ours + "/" + name), readFile(root + "/" + name)) << name;
    EXPECT_EQ(readFile(theirs + "/" + name), readFile(root + "/" + name)) << name;
  }
}

TEST(CabinetRoundTrip, NothingMatchedIsNoCabinet) {
  std::string root = scratchDirectory("cab_nothing");
  std::string cab = root + "/none.cab";
  char command[256];
  EXPECT_NE(makeCabinet("/usr/bin/gcab", cab.c_str(), root.c_str(), "*.mp3 *.mpg ", "out-501.txt", command, sizeof command), 0);
  EXPECT_FALSE(fs::exists(cab));
  EXPECT_NE(makeCabinet("/nonexistent/gcab", cab.c_str(), root.c_str(), "*", "out.txt", command, sizeof command), 0);
  EXPECT_EQ(std::string(command).rfind("/nonexistent/gcab -c -z ", 0), 0u);
}

TEST(CabinetNames, SafeOnlyInsideTheDirectory) {
  struct Case {
    const char* name;
    int safe;
  } cases[] = {
      {"a.x", 1}, {"scene\\a.x", 1}, {"scene/a.x", 1}, {"a..b", 1}, {"..a", 1},
      {"", 0}, {"/etc/passwd", 0}, {"\\abs.x", 0}, {"..\\evil", 0}, {"../evil", 0},
      {"scene\\..\\..\\evil", 0}, {"scene\\..", 0}, {".", 0}, {"scene\\\\a", 0}, {"scene\\", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(isSafeCabinetName(c.name), c.safe) << c.name;
}

TEST(CabinetRead, HandWrittenCabinetWithBackslashNames) {
  std::string dir = scratchDirectory("cab_hand");
  std::string cab = writeStoredCabinet(dir + "/../cab_hand.cab", {{"scene\\mesh.x", "mesh"}, {"top.txt", "top"}});
  CommandResult listing = runCommand("cabextract -l " + cab);  // the hand-written cabinet is a real one
  EXPECT_EQ(listing.status, 0) << listing.output;
  ASSERT_EQ(extractCabinet(cab.c_str(), dir.c_str()), 0);
  EXPECT_EQ(readFile(dir + "/scene/mesh.x"), "mesh");
  EXPECT_EQ(readFile(dir + "/top.txt"), "top");
}

TEST(CabinetRead, UnsafeNamesRefusedBeforeAnythingIsWritten) {
  std::string outer = scratchDirectory("cab_unsafe");
  std::string dir = outer + "/slot";
  fs::create_directories(dir);
  const char* unsafe[] = {"..\\evil.txt", "/tmp/volq_evil.txt", "scene\\..\\..\\evil.txt"};
  for (const char* name : unsafe) {
    std::string cab = writeStoredCabinet(outer + "/unsafe.cab", {{"first.txt", "1"}, {name, "evil"}});
    EXPECT_EQ(extractCabinet(cab.c_str(), dir.c_str()), CABINET_ERROR_INVALID_NAME) << name;
    EXPECT_TRUE(fs::is_empty(dir)) << name;
  }
  EXPECT_FALSE(fs::exists(outer + "/evil.txt"));
  EXPECT_FALSE(fs::exists("/tmp/volq_evil.txt"));
}

TEST(CabinetRead, OnlyTheLastDirectoryLevelIsCreated) {
  std::string dir = scratchDirectory("cab_deep");
  std::string cab = writeStoredCabinet(dir + "/../cab_deep.cab", {{"a\\b\\c.txt", "deep"}});
  EXPECT_EQ(extractCabinet(cab.c_str(), dir.c_str()), CABINET_ERROR_PATH_NOT_FOUND);
  fs::create_directories(dir + "/a");
  EXPECT_EQ(extractCabinet(cab.c_str(), dir.c_str()), 0);
  EXPECT_EQ(readFile(dir + "/a/b/c.txt"), "deep");
}

TEST(CabinetRead, LinksInTheTargetAreNotFollowed) {
  std::string outer = scratchDirectory("cab_links");
  std::string dir = outer + "/slot", elsewhere = outer + "/elsewhere";
  fs::create_directories(dir);
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, dir + "/scene");
  fs::create_symlink(elsewhere + "/file.txt", dir + "/top.txt");
  std::string cab = writeStoredCabinet(outer + "/links.cab", {{"scene\\mesh.x", "mesh"}});
  EXPECT_NE(extractCabinet(cab.c_str(), dir.c_str()), 0);
  cab = writeStoredCabinet(outer + "/links.cab", {{"top.txt", "top"}});
  EXPECT_NE(extractCabinet(cab.c_str(), dir.c_str()), 0);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(CabinetRead, BrokenCabinetsGiveTheirCodes) {
  std::string dir = scratchDirectory("cab_broken");
  EXPECT_EQ(extractCabinet((dir + "/missing.cab").c_str(), dir.c_str()), CABINET_ERROR_FILE_NOT_FOUND);
  std::string junk = writeTextFile(dir + "/junk.cab", std::string(200, 'j'));
  EXPECT_EQ(extractCabinet(junk.c_str(), dir.c_str()), CABINET_ERROR_BAD_FORMAT);
  std::string cab = readFile(writeStoredCabinet(dir + "/cut.cab", {{"a.txt", std::string(5000, 'a')}}));
  writeTextFile(dir + "/cut.cab", cab.substr(0, cab.size() - 1000));
  int code = extractCabinet((dir + "/cut.cab").c_str(), dir.c_str());
  EXPECT_GT(code, 0);
  EXPECT_EQ(extractCabinet(junk.c_str(), (dir + "/no-such-dir").c_str()), CABINET_ERROR_PATH_NOT_FOUND);
}

}  // namespace
