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
#include "support/small_disk.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// A demo-like tree: a scene directory in mixed case, music, a root file.
std::string makeTree(const std::string& name) {
  // The tree mixes upper and lower case in its directory and file names so that the source tests
  // below can show case-insensitive matching. Each file holds short known text that later tests
  // compare byte for byte.
  std::string root = scratchDirectory(name);
  fs::create_directories(root + "/Scenes");
  fs::create_directories(root + "/music");
  writeTextFile(root + "/Scenes/ship.x", "xof 0303txt 0032\n");
  writeTextFile(root + "/Scenes/Hull.JPG", "jpeg");
  // This is the one file left out of the round-trip list, so its absence from the cabinet listing
  // shows that gcab packs only the names it is given.
  writeTextFile(root + "/Scenes/scene.lws.ini", "text scene, not packed");
  std::string big;
  // The cast keeps the low byte of each product, which gives 100000 varied bytes rather than one
  // repeated value.
  for (int i = 0; i < 100000; i++) big.push_back(char((i * 7919) >> 3));  // spans several MSZIP blocks
  writeTextFile(root + "/Scenes/terrain.raw", big);
  writeTextFile(root + "/music/song.mp3", "ID3");
  writeTextFile(root + "/demo.demo.ini", "[setup]\n");
  return root;
}

// Each source is a directory, a name and a flag. As the cases show, flag 1 makes the name a
// pattern and flag 0 makes it a name matched as written. Results are compared as whole vectors, so
// both their order and the absence of duplicates count.
TEST(CabinetSources, ExpandLikeWindows) {
  std::string root = makeTree("cab_patterns");
  struct Case {
    const char* what;
    std::vector<CabinetSource> sources;
    std::vector<std::string> names;
  } cases[] = {
      {"pattern", {{"Scenes", "*.x", 1}}, {"Scenes/ship.x"}},
      {"directory and name in any case", {{"scenes", "*.jpg", 1}}, {"Scenes/Hull.JPG"}},
      {"nothing matched: dropped", {{"Scenes", "*.gif", 1}, {"Scenes", "*.png", 1}}, {}},
      {"missing directory", {{"missing", "*.x", 1}}, {}},
      {"each file once", {{"Scenes", "*.x", 1}, {"Scenes", "*.X", 1}}, {"Scenes/ship.x"}},
      {"root and literal", {{"", "*.mp3", 1}, {"music", "*.mp3", 1}, {"", "demo.demo.ini", 0}},
       {"music/song.mp3", "demo.demo.ini"}},
      {"literal in another case", {{"", "DEMO.Demo.ini", 0}}, {"demo.demo.ini"}},
      {"the text form of a baked scene is not its cache", {{"Scenes", "*.lws.ini.bin", 1}}, {}},
      {"a doubled separator", {{"Scenes\\\\", "*.x", 1}}, {"Scenes/ship.x"}},
      {"'.' parts dropped", {{"./Scenes/.", "*.x", 1}}, {"Scenes/ship.x"}},
      {"a directory is no file", {{"", "Scenes", 0}}, {}},
  };
  // In the root-and-literal case, the root pattern matches nothing because the only mp3 sits in
  // music, so it is dropped. The other two results follow the order of their sources.
  for (const Case& c : cases) {
    std::vector<std::string> names;
    expandCabinetSources(root.c_str(), c.sources, &names);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

// Names that hold pattern characters, quotes, blanks or non-ASCII are matched as written;
// decoys beside them show what a pattern reading would have taken instead.
TEST(CabinetSources, DirectoryAndFileNamesAreLiteral) {
  // Each decoy is a name that a pattern reading of the odd name would match. A decoy in the result
  // would show that brackets, stars or question marks had been read as pattern characters.
  std::string root = scratchDirectory("cab_literal");
  // The odd name holds a quote, a blank, brackets, a star, a question mark and two non-ASCII
  // bytes, all in one directory name.
  const std::string odd = "sc\"en es[1]*?\xC3\xA9";
  // The decoy directory has the form that scen es[1]* would match, with 1 taken by the bracket and
  // ab by the star.
  for (const std::string& dir : {odd, std::string("scen es1ab")}) fs::create_directories(root + "/" + dir);
  for (const char* file : {"d[1].demo.ini", "d1.demo.ini", "[ab].x", "a.x", "b.x", "*.x", "my demo.demo.ini"})
    writeTextFile(root + "/" + file, file);
  writeTextFile(root + "/" + odd + "/in.volq", "v");
  writeTextFile(root + "/scen es1ab/decoy.volq", "d");
  struct Case {
    CabinetSource source;
    std::vector<std::string> names;
  } cases[] = {
      {{"", "d[1].demo.ini", 0}, {"d[1].demo.ini"}},
      {{"", "[ab].x", 0}, {"[ab].x"}},
      {{"", "*.x", 0}, {"*.x"}},
      {{"", "my demo.demo.ini", 0}, {"my demo.demo.ini"}},
      {{odd, "*.volq", 1}, {odd + "/in.volq"}},
      {{"sc\"EN ES[1]*?\xC3\xA9", "*.volq", 1}, {odd + "/in.volq"}},  // ASCII letters in any case
      {{"scen es[1]*", "*.volq", 1}, {}},
  };
  // Each case passes one source, so the vector holds at most one name, and an empty vector means
  // the literal found nothing.
  for (const Case& c : cases) {
    std::vector<std::string> names;
    expandCabinetSources(root.c_str(), {c.source}, &names);
    EXPECT_EQ(names, c.names) << c.source.directory << " " << c.source.name;
  }
}

// A gcab that records that it ran.
std::string plantedMaker(const std::string& dir, const std::string& marker) {
  // The script writes the marker file, prints one line to standard error and exits with 3. A test
  // can then tell whether it ran, and whether its exit status and words come back unchanged.
  std::string path = writeTextFile(dir + "/gcab", "#!/bin/sh\necho ran > '" + marker + "'\necho planted gcab >&2\nexit 3\n");
  chmod(path.c_str(), 0755);
  return path;
}

// findCabinetMaker takes the program's directory and fills the buffer with the maker's full path.
// It returns 0 on success and -1 when no maker is found.
TEST(CabinetMaker, BesideTheProgramFirstThenAbsolutePathDirectories) {
  std::string dir = scratchDirectory("cab_maker");
  char found[4096];
  // With no gcab in the program directory, the search falls back to PATH, which here finds the
  // system copy.
  ASSERT_EQ(findCabinetMaker(dir.c_str(), found, sizeof found), 0);
  EXPECT_EQ(std::string(found), "/usr/bin/gcab");

  plantedMaker(dir, dir + "/ran");
  ASSERT_EQ(findCabinetMaker(dir.c_str(), found, sizeof found), 0);
  EXPECT_EQ(std::string(found), dir + "/gcab");

  // PATH entries that name the current directory, where a folder from elsewhere may be.
  std::string path = getenv("PATH");
  std::string empty = scratchDirectory("cab_empty_path");
  fs::create_directories(dir + "/rel");
  plantedMaker(dir + "/rel", dir + "/ran");
  // From dir, both the current directory and rel hold a planted gcab. Any relative PATH entry or
  // relative program directory that were honoured would therefore find one, so every such search
  // must return -1.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // An empty PATH entry, whether alone, leading or doubled, names the current directory, just as .
  // does.
  for (const std::string& entries : std::vector<std::string>{empty, ".", "", ":" + empty, empty + "::", "rel", "./rel:" + empty}) {
    setenv("PATH", entries.c_str(), 1);
    EXPECT_EQ(findCabinetMaker("", found, sizeof found), -1) << '"' << entries << '"';
    EXPECT_EQ(findCabinetMaker("rel", found, sizeof found), -1) << '"' << entries << '"';
  }
  // The relative entry is passed over and the absolute entry after it is used, while the program
  // directory names nothing.
  setenv("PATH", ("rel:" + dir + "/rel").c_str(), 1);
  ASSERT_EQ(findCabinetMaker("/nonexistent/", found, sizeof found), 0);
  EXPECT_EQ(std::string(found), dir + "/rel/gcab");
  setenv("PATH", path.c_str(), 1);
  // The marker never appears, so finding a maker does not run it.
  EXPECT_FALSE(fs::exists(dir + "/ran"));
}

const std::vector<std::string> roundTripFiles = {"Scenes/ship.x", "Scenes/Hull.JPG", "Scenes/terrain.raw",
                                                 "music/song.mp3", "demo.demo.ini"};

// makeCabinet returns 0 on success. It collects the maker's output and writes the command line it
// ran into the buffer, which the checks below inspect.
TEST(CabinetRoundTrip, WrittenByGcabReadByLibmspackAndCabextract) {
  std::string root = makeTree("cab_round");
  // The cabinet lies beside the tree, not inside it.
  std::string cab = root + "/../cab_round.cab";
  char command[4096];
  std::string output;
  ASSERT_EQ(makeCabinet("/usr/bin/gcab", cab.c_str(), root.c_str(), roundTripFiles, &output, command, sizeof command), 0)
      << output;
  // In gcab's options, -c asks it to create a cabinet and -z to compress it.
  EXPECT_NE(std::string(command).find("-c -z"), std::string::npos);
  EXPECT_NE(std::string(command).find("Scenes/terrain.raw"), std::string::npos);

  CommandResult listing = runCommand("cabextract -l " + cab);
  ASSERT_EQ(listing.status, 0) << listing.output;
  for (const std::string& name : roundTripFiles) EXPECT_NE(listing.output.find(name), std::string::npos) << name;
  EXPECT_EQ(listing.output.find("scene.lws.ini"), std::string::npos);

  // The cabinet is unpacked twice, by extractCabinet and by cabextract, each into its own
  // directory. Both copies must match the source files.
  std::string ours = scratchDirectory("cab_round_ours"), theirs = scratchDirectory("cab_round_theirs");
  ASSERT_EQ(extractCabinet(cab.c_str(), ours.c_str()), 0);
  ASSERT_EQ(runCommand("cabextract -q -d " + theirs + " " + cab).status, 0);
  for (const std::string& name : roundTripFiles) {
    EXPECT_EQ(readFile(ours + "/" + name), readFile(root + "/" + name)) << name;
    EXPECT_EQ(readFile(theirs + "/" + name), readFile(root + "/" + name)) << name;
  }
}

TEST(CabinetRoundTrip, ALinkAtTheCabinetsNameIsReplacedNotWrittenThrough) {
  // The cabinet goes into a folder of its own, so that no other test's cabinet work shows there.
  scratchDirectory("cab_link");
  std::string root = makeTree("cab_link/tree");
  std::string victim = writeTextFile(root + "/../victim", "victim");
  std::string cab = root + "/../cab_link.cab";
  // create_symlink fails on an existing name, so removing it first lets the test run again over a
  // name left from an earlier run.
  fs::remove(cab);
  // The cabinet's name becomes a link to the victim file, so writing through it would overwrite
  // the victim.
  fs::create_symlink(victim, cab);
  std::string output;
  char command[4096];
  ASSERT_EQ(makeCabinet("/usr/bin/gcab", cab.c_str(), root.c_str(), {"demo.demo.ini"}, &output, command, sizeof command), 0);
  EXPECT_EQ(readFile(victim), "victim");
  EXPECT_FALSE(fs::is_symlink(cab));
  // A cabinet begins with the bytes MSCF, so a plain file with this header has taken the link's
  // place.
  EXPECT_EQ(readFile(cab).substr(0, 4), "MSCF");
  // gcab's private directory beside the cabinet is gone again.
  for (const auto& entry : fs::directory_iterator(fs::path(cab).parent_path()))
    EXPECT_EQ(entry.path().filename().string().find(".cabinet-"), std::string::npos) << entry.path();
}

TEST(CabinetRoundTrip, FailuresGiveTheMakersOwnWords) {
  std::string root = scratchDirectory("cab_nothing");
  std::string cab = root + "/none.cab";
  char command[256];
  std::string output;
  // An empty file list makes gcab itself fail, and its message reaches the output unchanged.
  EXPECT_NE(makeCabinet("/usr/bin/gcab", cab.c_str(), root.c_str(), {}, &output, command, sizeof command), 0);
  EXPECT_FALSE(fs::exists(cab));
  EXPECT_NE(output.find("No input files"), std::string::npos) << output;  // gcab's own message

  // A maker that cannot be started still has its command line written, and the output names the
  // missing program.
  EXPECT_EQ(makeCabinet("/nonexistent/gcab", cab.c_str(), root.c_str(), {"a"}, &output, command, sizeof command),
            CABINET_NOT_STARTED);
  // rfind from position 0 matches only at the start, so this checks that the command begins with
  // the maker and its options.
  EXPECT_EQ(std::string(command).rfind("/nonexistent/gcab -c -z ", 0), 0u);
  EXPECT_NE(output.find("/nonexistent/gcab"), std::string::npos) << output;

  std::string maker = plantedMaker(scratchDirectory("cab_failing_maker"), root + "/ran");
  // The planted script's exit status 3 becomes the return value, and its one line of standard
  // error becomes the whole output.
  EXPECT_EQ(makeCabinet(maker.c_str(), cab.c_str(), root.c_str(), {"a"}, &output, command, sizeof command), 3);
  EXPECT_EQ(output, "planted gcab\n");
  EXPECT_FALSE(fs::exists(cab));

  // A cabinet aimed at a directory that does not exist fails as not writable, and the output names
  // that directory.
  EXPECT_EQ(makeCabinet("/usr/bin/gcab", (root + "/no/such/none.cab").c_str(), root.c_str(), {"a"}, &output, command,
                        sizeof command),
            CABINET_NOT_WRITABLE);
  EXPECT_NE(output.find(root + "/no/such/"), std::string::npos) << output;
}

// Names may use either separator, and .. is refused only as a whole part, so a part that merely
// contains it passes. An empty name, an absolute path, a lone dot, an empty part from a doubled
// separator and a trailing separator are all refused.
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
  // writeStoredCabinet writes the listed name and content pairs to the given path and returns that
  // path.
  std::string cab = writeStoredCabinet(dir + "/../cab_hand.cab", {{"scene\\mesh.x", "mesh"}, {"top.txt", "top"}});
  CommandResult listing = runCommand("cabextract -l " + cab);  // the hand-written cabinet is a real one
  EXPECT_EQ(listing.status, 0) << listing.output;
  // Backslashes in stored names become directory levels, so scene\mesh.x lands at scene/mesh.x.
  ASSERT_EQ(extractCabinet(cab.c_str(), dir.c_str()), 0);
  EXPECT_EQ(readFile(dir + "/scene/mesh.x"), "mesh");
  EXPECT_EQ(readFile(dir + "/top.txt"), "top");
}

TEST(CabinetRead, UnsafeNamesRefusedBeforeAnythingIsWritten) {
  std::string outer = scratchDirectory("cab_unsafe");
  // Extraction goes to a slot inside outer, so a name with a single .. would land in outer, which
  // the final checks look at.
  std::string dir = outer + "/slot";
  fs::create_directories(dir);
  const char* unsafe[] = {"..\\evil.txt", "/tmp/volq_evil.txt", "scene\\..\\..\\evil.txt"};
  for (const char* name : unsafe) {
    // The unsafe name follows a safe one, so an empty slot afterwards shows that every name is
    // checked before first.txt is written.
    std::string cab = writeStoredCabinet(outer + "/unsafe.cab", {{"first.txt", "1"}, {name, "evil"}});
    EXPECT_EQ(extractCabinet(cab.c_str(), dir.c_str()), CABINET_ERROR_INVALID_NAME) << name;
    EXPECT_TRUE(fs::is_empty(dir)) << name;
  }
  EXPECT_FALSE(fs::exists(outer + "/evil.txt"));
  EXPECT_FALSE(fs::exists("/tmp/volq_evil.txt"));
}

// Every level of a name is made, as the packager packs directories at any depth.
TEST(CabinetRead, EveryDirectoryLevelIsCreated) {
  std::string dir = scratchDirectory("cab_deep");
  std::string cab = writeStoredCabinet(dir + "/../cab_deep.cab", {{"a\\b\\c.txt", "deep"}, {"a\\d.txt", "upper"}});
  EXPECT_EQ(extractCabinet(cab.c_str(), dir.c_str()), 0);
  EXPECT_EQ(readFile(dir + "/a/b/c.txt"), "deep");
  EXPECT_EQ(readFile(dir + "/a/d.txt"), "upper");
  // A file where a directory level should be.
  cab = writeStoredCabinet(dir + "/../cab_deep.cab", {{"a\\d.txt\\e.txt", "below a file"}});
  EXPECT_EQ(extractCabinet(cab.c_str(), dir.c_str()), CABINET_ERROR_PATH_NOT_FOUND);
}

// A directory link in the target is never entered; a link at a file's name is replaced by the
// file, never written through.
TEST(CabinetRead, LinksInTheTargetAreNotFollowed) {
  std::string outer = scratchDirectory("cab_links");
  std::string dir = outer + "/slot", elsewhere = outer + "/elsewhere";
  fs::create_directories(dir);
  fs::create_directories(elsewhere);
  // Inside the target, scene is a link to elsewhere. If the link were entered, unpacking
  // scene\mesh.x would write into elsewhere, so the extraction must fail instead.
  fs::create_directory_symlink(elsewhere, dir + "/scene");
  // This link points at a file in elsewhere that does not exist yet, so writing through it would
  // create that file.
  fs::create_symlink(elsewhere + "/file.txt", dir + "/top.txt");
  std::string cab = writeStoredCabinet(outer + "/links.cab", {{"scene\\mesh.x", "mesh"}});
  EXPECT_NE(extractCabinet(cab.c_str(), dir.c_str()), 0);
  cab = writeStoredCabinet(outer + "/links.cab", {{"top.txt", "top"}});
  EXPECT_EQ(extractCabinet(cab.c_str(), dir.c_str()), 0);
  EXPECT_FALSE(fs::is_symlink(dir + "/top.txt"));
  EXPECT_EQ(readFile(dir + "/top.txt"), "top");
  // Neither link put anything into elsewhere.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A disk that fills up while a file is unpacked: the unpacking says so, and the file that did
// not fit is not there at all, cut or empty.
TEST(CabinetRead, AFullDiskLeavesNoCutFile) {
  std::string dir = scratchDirectory("cab_full");
  // The cabinet is written beside dir, before the small disk is set up at dir.
  std::string cab = writeStoredCabinet(dir + "/../cab_full.cab", {{"small.txt", "small"}, {"big.bin", std::string(30000, 'b')}});
  SmallDisk disk = inSmallDisk(dir, 1 << 20, [&] {
    // Leaving 16 KiB, that is 16384 bytes, free is enough for the five bytes of small.txt but not
    // for the 30000 bytes of big.bin.
    if (!fillDiskLeaving(dir, 16 * 1024)) return std::string("not filled");
    fs::create_directories(dir + "/slot");
    int code = extractCabinet(cab.c_str(), (dir + "/slot").c_str());
    std::string names;
    // Each name is followed by a blank, so the report reads files=small.txt small=... when
    // small.txt is the only file.
    for (const auto& entry : fs::directory_iterator(dir + "/slot")) names += entry.path().filename().string() + " ";
    return "code=" + std::to_string(code) + " files=" + names + "small=" + readFile(dir + "/slot/small.txt");
  });
  // Where no small disk can be mounted, the test is skipped and the reason is shown.
  if (!disk.mounted) GTEST_SKIP() << disk.reason;
  EXPECT_EQ(disk.report, "code=" + std::to_string(CABINET_ERROR_DISK_FULL) + " files=small.txt small=small");
}

TEST(CabinetRead, BrokenCabinetsGiveTheirCodes) {
  std::string dir = scratchDirectory("cab_broken");
  // Each kind of failure has its own code: a missing cabinet, a file that is not a cabinet, and a
  // target directory that does not exist.
  EXPECT_EQ(extractCabinet((dir + "/missing.cab").c_str(), dir.c_str()), CABINET_ERROR_FILE_NOT_FOUND);
  std::string junk = writeTextFile(dir + "/junk.cab", std::string(200, 'j'));
  EXPECT_EQ(extractCabinet(junk.c_str(), dir.c_str()), CABINET_ERROR_BAD_FORMAT);
  std::string cab = readFile(writeStoredCabinet(dir + "/cut.cab", {{"a.txt", std::string(5000, 'a')}}));
  // The cabinet is rewritten without its last 1000 bytes. Only a positive code is required, not a
  // particular one.
  writeTextFile(dir + "/cut.cab", cab.substr(0, cab.size() - 1000));
  int code = extractCabinet((dir + "/cut.cab").c_str(), dir.c_str());
  EXPECT_GT(code, 0);
  // The junk cabinet gives path-not-found here, not bad-format, so the missing target directory is
  // reported before the cabinet's format.
  EXPECT_EQ(extractCabinet(junk.c_str(), (dir + "/no-such-dir").c_str()), CABINET_ERROR_PATH_NOT_FOUND);
}

}  // namespace
