// The embedded demo: cabinet resources of the program's own file unpacked into numbered
// temporary directories, entered, deleted, and the failures of each step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/paths.h"
#include "demo_tree.h"
#include "packaging/embedded_demo.h"
#include "packaging/embedded_slots.h"
#include "platform/message_output.h"
#include "support/test_paths.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

struct Packaged {
  std::string temp;     // $TMPDIR of the test
  std::string program;  // the file standing for the program's own
};

// A program file carrying the given cabinets of the demo tree (missing ids are left out),
// made the program's own file, with $TMPDIR pointing at a scratch directory.
Packaged packaged(const std::string& name, std::string data, std::string music, std::string loading) {
  Packaged p;
  std::string base = scratchDirectory(name + "_demo");
  writeDemoTree(base);
  p.temp = scratchDirectory(name + "_tmp");
  p.program = writeTextFile(scratchDirectory(name + "_program") + "/program", "program bytes");
  if (data == "demo") data = makeCabinetOf(base, demoTreeDataFiles());
  if (music == "demo") music = makeCabinetOf(base, {"music/m.mp3"});
  if (loading == "demo") loading = makeCabinetOf(base, {"loading.png"});
  EXPECT_EQ(addCabResources(p.program, {}), 0);
  if (!data.empty()) EXPECT_EQ(addCabResources(p.program, {{500, data}}), 0);
  if (!music.empty()) EXPECT_EQ(addCabResources(p.program, {{501, music}}), 0);
  if (!loading.empty()) EXPECT_EQ(addCabResources(p.program, {{502, loading}}), 0);
  setenv("TMPDIR", p.temp.c_str(), 1);
  useAsOwnProgramFile(p.program);
  removeEmbeddedRunDirectory();  // a run of an earlier test in this process
  return p;
}

TEST(EmbeddedSlots, UnpackEnterAndRelease) {
  Packaged p = packaged("slots", "demo", "demo", "demo");
  ASSERT_EQ(extractEmbeddedSlot(2, 501), 0);
  // Each run unpacks into a new private directory directly inside $TMPDIR.
  std::string run = embeddedRunDirectory();
  EXPECT_EQ(fs::path(run).parent_path(), fs::path(p.temp));
  EXPECT_EQ(fs::status(run).permissions() & fs::perms::all, fs::perms::owner_all);
  std::string dir = run + "/TheDemoExtractDir.2";
  EXPECT_STREQ(embeddedSlots[2].directory, dir.c_str());
  EXPECT_EQ(embeddedSlots[2].inUse, 1);
  EXPECT_EQ(std::string(currentDirectory()), dir);
  EXPECT_EQ(readFile(dir + "/music/m.mp3"), volq_tools::toneWav(400, 440));
  EXPECT_FALSE(fs::exists(dir + "/tarnwick.qel"));

  ASSERT_EQ(extractEmbeddedSlot(1, 500), 0);
  EXPECT_EQ(std::string(embeddedRunDirectory()), run);  // one directory for the whole run
  std::string data = run + "/TheDemoExtractDir.1";
  EXPECT_TRUE(fs::exists(data + "/scenes/a.volq"));
  EXPECT_TRUE(fs::exists(data + "/d.demo.ini"));
  ASSERT_EQ(extractEmbeddedSlot(1, 502), 0);  // a slot in use is released first
  EXPECT_FALSE(fs::exists(data + "/scenes"));
  EXPECT_TRUE(fs::exists(data + "/loading.png"));

  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(enterEmbeddedSlot(2), 0);
  EXPECT_EQ(std::string(currentDirectory()), dir);
  EXPECT_EQ(releaseEmbeddedSlot(2), 0);
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_STREQ(embeddedSlots[2].directory, "");
  EXPECT_EQ(releaseEmbeddedSlot(2), -1);  // twice: nothing more to delete
  EXPECT_EQ(enterEmbeddedSlot(2), -1);
  for (int slot : {-1, EMBEDDED_SLOT_COUNT}) {
    EXPECT_EQ(extractEmbeddedSlot(slot, 500), -1);
    EXPECT_EQ(releaseEmbeddedSlot(slot), -1);
    EXPECT_EQ(enterEmbeddedSlot(slot), -1);
  }
  removeEmbeddedRunDirectory();
  EXPECT_STREQ(embeddedRunDirectory(), "");
  EXPECT_EQ(embeddedSlots[1].inUse, 0);
  EXPECT_TRUE(fs::is_empty(p.temp));
}

TEST(EmbeddedSlots, FailuresLeaveTheSlotUnused) {
  Packaged p = packaged("slot_fail", std::string(300, 'j'), "demo", "");
  EXPECT_EQ(extractEmbeddedSlot(3, 502), -10);  // no such resource
  EXPECT_EQ(embeddedSlots[3].inUse, 0);
  EXPECT_EQ(extractEmbeddedSlot(3, 500), 11);  // not a cabinet: the unpacker's code
  EXPECT_EQ(embeddedSlots[3].inUse, 0);
  EXPECT_TRUE(fs::exists(std::string(embeddedRunDirectory()) + "/TheDemoExtractDir.3/tarnwick.qel"));  // left behind
  removeEmbeddedRunDirectory();  // until the run's directory goes
  EXPECT_TRUE(fs::is_empty(p.temp));

  // $TMPDIR that cannot take the run's directory.
  setenv("TMPDIR", (p.temp + "/missing").c_str(), 1);
  EXPECT_EQ(extractEmbeddedSlot(4, 501), -1);
  EXPECT_EQ(embeddedSlots[4].inUse, 0);
  setenv("TMPDIR", p.temp.c_str(), 1);

  writeTextFile(p.program, "no table");
  EXPECT_EQ(extractCabResource(p.temp.c_str(), 501), -10);
  useAsOwnProgramFile(p.temp + "/missing");
  EXPECT_EQ(extractCabResource(p.temp.c_str(), 501), -10);
}

// A new package written over the program's name while the copy plays (as -demoexe puts a
// package in place, by a rename) is not what the copy's later steps read.
TEST(EmbeddedSlots, AProgramFileReplacedDuringTheRunIsNotReadAgain) {
  Packaged p = packaged("slot_replaced", "demo", "demo", "demo");
  ASSERT_EQ(extractEmbeddedSlot(1, 502), 0);
  std::string other = writeTextFile(p.program + ".new", "another program");
  ASSERT_EQ(addCabResources(other, {}), 0);
  fs::rename(other, p.program);
  ASSERT_EQ(extractEmbeddedSlot(2, 501), 0);
  EXPECT_EQ(readFile(std::string(embeddedSlots[2].directory) + "/music/m.mp3"), volq_tools::toneWav(400, 440));
  removeEmbeddedRunDirectory();
}

// What others put in $TMPDIR under the names the demo uses, a link or another user's
// directory, neither blocks the demo nor receives anything from it.
TEST(EmbeddedSlots, ForeignDirectoriesOfTheSameNamesChangeNothing) {
  Packaged p = packaged("slot_foreign", "demo", "demo", "demo");
  std::string elsewhere = scratchDirectory("slot_foreign_elsewhere");
  fs::create_directory_symlink(elsewhere, p.temp + "/TheDemoExtractDir.1");
  fs::create_directory(p.temp + "/TheDemoExtractDir.2");
  writeTextFile(p.temp + "/TheDemoExtractDir.2/theirs", "theirs");
  if (geteuid() == 0) ASSERT_EQ(chown((p.temp + "/TheDemoExtractDir.2").c_str(), 12345, 12345), 0);
  ASSERT_EQ(extractEmbeddedSlot(1, 500), 0);
  ASSERT_EQ(extractEmbeddedSlot(2, 501), 0);
  EXPECT_TRUE(fs::exists(std::string(embeddedSlots[1].directory) + "/d.demo.ini"));
  EXPECT_TRUE(fs::exists(std::string(embeddedSlots[2].directory) + "/music/m.mp3"));
  removeEmbeddedRunDirectory();
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(readFile(p.temp + "/TheDemoExtractDir.2/theirs"), "theirs");
  EXPECT_EQ(std::distance(fs::directory_iterator(p.temp), fs::directory_iterator()), 2);
}

TEST(EmbeddedDemo, NeedsAllThreeResources) {
  Packaged p = packaged("embedded_two", "demo", "demo", "");
  EXPECT_EQ(hasEmbeddedDemo(), 0);
  EXPECT_EQ(playEmbeddedDemo(), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Resources don't exist");
  EXPECT_TRUE(fs::is_empty(p.temp));
}

TEST(EmbeddedDemo, EachStepReportsItsFailure) {
  std::string base = scratchDirectory("embedded_steps_demo");
  writeDemoTree(base);
  std::string noDescription = makeCabinetOf(base, {"scenes/a.volq"});
  std::string noScenes = makeCabinetOf(base, {"d.demo.ini"});
  struct Case {
    const char* name;
    std::string data, loading, message;
  } cases[] = {
      {"loading_junk", "demo", std::string(100, 'j'), "Failed to open loading err=11 (not a cabinet)"},
      {"data_junk", std::string(100, 'j'), "demo", "Failed to open data err=11 (not a cabinet)"},
      {"data_without_description", noDescription, "demo", "Failed to find .demo.ini"},
      {"data_without_scenes", noScenes, "demo", "Failed to load scenes"},
  };
  for (const Case& c : cases) {
    Packaged p = packaged(c.name, c.data, "demo", c.loading);
    EXPECT_EQ(playEmbeddedDemo(), -1) << c.name;
    EXPECT_EQ(std::string(lastMessageBoxText()), c.message) << c.name;
    EXPECT_EQ(embeddedSlots[1].inUse, 0) << c.name;
    EXPECT_TRUE(fs::is_empty(p.temp)) << c.name;  // a failed run leaves nothing either
    EXPECT_STREQ(embeddedRunDirectory(), "") << c.name;
  }
}

}  // namespace
