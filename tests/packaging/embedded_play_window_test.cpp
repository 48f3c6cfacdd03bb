// The embedded demo played in a real window: loaded from its unpacked directories, played to
// its end, and every directory deleted again; a music cabinet that does not unpack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "demo_tree.h"
#include "packaging/embedded_demo.h"
#include "packaging/embedded_slots.h"
#include "platform/message_output.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace fs = std::filesystem;

namespace {

// The demo tree's three cabinets (music replaced when given) in a program file made the
// program's own, with $TMPDIR in scratch; returns $TMPDIR.
std::string packagedDemo(const std::string& name, const std::string& music = "") {
  std::string base = scratchDirectory(name + "_demo");
  writeDemoTree(base);
  std::string temp = scratchDirectory(name + "_tmp");
  std::string program = writeTextFile(scratchDirectory(name + "_program") + "/program", "program bytes");
  EXPECT_EQ(addCabResources(program, {{500, makeCabinetOf(base, demoTreeDataFiles())},
                                      {501, music.empty() ? makeCabinetOf(base, {"music/m.mp3"}) : music},
                                      {502, makeCabinetOf(base, {"loading.png"})}}),
            0);
  setenv("TMPDIR", temp.c_str(), 1);
  useAsOwnProgramFile(program);
  return temp;
}

TEST(EmbeddedPlayWindow, PlaysToTheEndAndLeavesNothingBehind) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  std::string temp = packagedDemo("embedded_play");
  int before = messageBoxCount();
  EXPECT_EQ(playEmbeddedDemo(), 0);
  EXPECT_EQ(messageBoxCount(), before) << lastMessageBoxText();
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_EQ(embeddedSlots[1].inUse + embeddedSlots[2].inUse, 0);
}

TEST(EmbeddedPlayWindow, MusicThatDoesNotUnpack) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  std::string temp = packagedDemo("embedded_music_junk", std::string(64, 'j'));
  EXPECT_EQ(playEmbeddedDemo(), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to open music err=11 (not a cabinet)");
  EXPECT_TRUE(fs::is_empty(temp));  // the failed music too goes with the run's directory
  EXPECT_EQ(embeddedSlots[2].inUse, 0);
}

}  // namespace
