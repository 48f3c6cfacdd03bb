// The embedded demo: cabinet resources of the program's own file unpacked into numbered
// temporary directories, entered, deleted, and the failures of each step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/paths.h"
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
  return p;
}

TEST(EmbeddedSlots, UnpackEnterAndRelease) {
  Packaged p = packaged("slots", "demo", "demo", "demo");
  ASSERT_EQ(extractEmbeddedSlot(2, 501), 0);
  std::string dir = p.temp + "/TheDemoExtractDir.2";
  EXPECT_STREQ(embeddedSlots[2].directory, dir.c_str());
  EXPECT_EQ(embeddedSlots[2].inUse, 1);
  EXPECT_EQ(std::string(currentDirectory()), dir);
  EXPECT_EQ(readFile(dir + "/music/m.mp3"), volq_tools::toneWav(400, 440));
  EXPECT_FALSE(fs::exists(dir + "/tarnwick.qel"));

  ASSERT_EQ(extractEmbeddedSlot(1, 500), 0);
  std::string data = p.temp + "/TheDemoExtractDir.1";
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
}

TEST(EmbeddedSlots, FailuresLeaveTheSlotUnused) {
  Packaged p = packaged("slot_fail", std::string(300, 'j'), "demo", "");
  EXPECT_EQ(extractEmbeddedSlot(3, 502), -10);  // no such resource
  EXPECT_EQ(embeddedSlots[3].inUse, 0);
  EXPECT_EQ(extractEmbeddedSlot(3, 500), 11);  // not a cabinet: the unpacker's code
  EXPECT_EQ(embeddedSlots[3].inUse, 0);
  EXPECT_TRUE(fs::exists(p.temp + "/TheDemoExtractDir.3/tarnwick.qel"));  // left behind

  // A directory of that name prepared as a link to elsewhere is not written into.
  std::string elsewhere = scratchDirectory("slot_fail_elsewhere");
  fs::create_directory_symlink(elsewhere, p.temp + "/TheDemoExtractDir.4");
  EXPECT_EQ(extractEmbeddedSlot(4, 501), -1);
  EXPECT_TRUE(fs::is_empty(elsewhere));

  writeTextFile(p.program, "no table");
  EXPECT_EQ(extractCabResource(p.temp.c_str(), 501), -10);
  useAsOwnProgramFile(p.temp + "/missing");
  EXPECT_EQ(extractCabResource(p.temp.c_str(), 501), -10);
}

TEST(EmbeddedDemo, NeedsAllThreeResources) {
  Packaged p = packaged("embedded_two", "demo", "demo", "");
  EXPECT_EQ(hasEmbeddedDemo(), 0);
  EXPECT_EQ(playEmbeddedDemo(), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Resources don't exist");
  EXPECT_FALSE(fs::exists(p.temp + "/TheDemoExtractDir.1"));
}

TEST(EmbeddedDemo, EachStepReportsItsFailure) {
  std::string base = scratchDirectory("embedded_steps_demo");
  writeDemoTree(base);
  std::string noDescription = makeCabinetOf(base, {"scenes/a.volq"});
  std::string noScenes = makeCabinetOf(base, {"d.demo.ini"});
  struct Case {
    const char* name;
    std::string data, loading, message;
    bool dataDeleted;  // unpacked, then deleted again; a failed unpacking leaves its directory
  } cases[] = {
      {"loading_junk", "demo", std::string(100, 'j'), "Failed to open loading err=11", false},
      {"data_junk", std::string(100, 'j'), "demo", "Failed to open data err=11", false},
      {"data_without_description", noDescription, "demo", "Failed to find .demo.ini", true},
      {"data_without_scenes", noScenes, "demo", "Failed to load scenes", true},
  };
  for (const Case& c : cases) {
    Packaged p = packaged(c.name, c.data, "demo", c.loading);
    EXPECT_EQ(playEmbeddedDemo(), -1) << c.name;
    EXPECT_EQ(std::string(lastMessageBoxText()), c.message) << c.name;
    EXPECT_EQ(embeddedSlots[1].inUse, 0) << c.name;
    if (c.dataDeleted) EXPECT_FALSE(fs::exists(p.temp + "/TheDemoExtractDir.1")) << c.name;
  }
}

}  // namespace
