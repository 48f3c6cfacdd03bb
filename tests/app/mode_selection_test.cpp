// The command line's tool, option, path and mode decisions.
#include <gtest/gtest.h>

#include <vector>

#include "app/mode_selection.h"

namespace {

// Checks how decideProgram turns an argument list, plus the answer of a function that reports an
// embedded table, into a tool, mode, demo flag, path, dialog need, option flags and start frame.
// decide builds each argument vector and picks the reporting function, the table test compares
// every decision with its row, and two smaller tests check the tool arguments and the order in
// which modeForPath tries extensions.
int withEmbedded() { return 1; }
int withoutEmbedded() { return 0; }
int withDamagedTable() { return -1; }

// One row of expectations; embedded chooses the reporting function by its sign, and flags is
// compared as a whole number with the decision's option flags, even when a tool is chosen.
struct Case {
  const char* what;
  std::vector<const char*> args;  // without argument 0
  int embedded;
  int tool;
  int mode;
  int isDemo;
  const char* path;  // nullptr: none
  int needsDialog;
  uint32_t flags;
  int framestart;
};

// argc leaves out the closing nullptr, as main's does: {"-binary"} gives three entries, "volq",
// "-binary" and nullptr, so argc is 2.
ProgramDecision decide(const Case& c) {
  std::vector<char*> argv{const_cast<char*>("volq")};
  for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
  argv.push_back(nullptr);
  ProgramDecision d;
  // A positive field selects the function returning 1, a negative one the function returning -1,
  // and zero the one returning 0.
  int (*embedded)() = c.embedded > 0 ? withEmbedded : c.embedded < 0 ? withDamagedTable : withoutEmbedded;
  decideProgram(static_cast<int>(argv.size()) - 1, argv.data(), embedded, &d);
  return d;
}

// Rows show, for example, "-framestart s.lws.ini" taking the file name as its number, so no path
// remains and the dialog is needed, and "-demoexe" with one word falling back to playing that word
// as a demo.
const Case cases[] = {
    {"binary with a scene", {"-binary", "a.lws.ini"}, 0, TOOL_BINARY, 0, 0, nullptr, 0, 3, 0},
    {"binary without a scene", {"-binary"}, 0, TOOL_BINARY, 0, 0, nullptr, 0, 3, 0},
    {"binary not first is ignored", {"a.x", "-binary"}, 0, TOOL_NONE, MODE_MESH_VIEW, 0, "a.x", 0, 1, 0},
    {"binary on a packaged copy", {"-binary", "a.lws.ini"}, 1, TOOL_BINARY, 0, 0, nullptr, 0, 3, 0},
    {"demoexe with two words", {"-demoexe", "out", "d.demo.ini"}, 0, TOOL_DEMOEXE, 0, 0, nullptr, 0, 1, 0},
    {"demoexe on a packaged copy", {"-demoexe", "out", "d.demo.ini"}, 1, TOOL_DEMOEXE, 0, 0, nullptr, 0, 1, 0},
    {"demoexe with one word", {"-demoexe", "d.demo.ini"}, 0, TOOL_NONE, MODE_DEMO, 1, "d.demo.ini", 0, 1, 0},
    {"demoexe with three words", {"-demoexe", "o", "d.demo.ini", "x"}, 0, TOOL_NONE, MODE_NOTHING, 0, "o", 0, 1, 0},
    {"demoexe with four words", {"-demoexe", "o", "d.demo.ini", "x", "y"}, 0, TOOL_NONE, MODE_NOTHING, 0, "o", 0, 1, 0},
    {"packaged copy ignores its file", {"scene.volq", "-ride"}, 1, TOOL_NONE, MODE_EMBEDDED_DEMO, 1, nullptr, 0, 1, 0},
    {"damaged copy is refused whatever its file", {"scene.volq"}, -1, TOOL_NONE, MODE_DAMAGED_PACKAGE, 0, nullptr, 0, 1, 0},
    {"damaged copy still runs its tools", {"-binary", "a.lws.ini"}, -1, TOOL_BINARY, 0, 0, nullptr, 0, 3, 0},
    {"framestart, number and scene", {"-framestart", "120", "s.lws.ini"}, 0, TOOL_NONE, MODE_SCENE_VIEW, 0, "s.lws.ini", 0, 9, 120},
    {"framestart takes a negative number", {"-framestart", "-5", "s.volq"}, 0, TOOL_NONE, MODE_SCENE_VIEW, 0, "s.volq", 0, 9, -5},
    {"framestart takes the file name", {"-framestart", "s.lws.ini"}, 0, TOOL_NONE, MODE_NOTHING, 0, nullptr, 1, 9, 0},
    {"framestart as the last word", {"s.volq", "-framestart"}, 0, TOOL_NONE, MODE_SCENE_VIEW, 0, "s.volq", 0, 9, 0},
    {"paused and ride", {"-paused", "-ride", "s.volq"}, 0, TOOL_NONE, MODE_SCENE_VIEW, 0, "s.volq", 0, 21, 0},
    {"unknown option ignored", {"-fast", "m.x"}, 0, TOOL_NONE, MODE_MESH_VIEW, 0, "m.x", 0, 1, 0},
    {"two file names: the first", {"a.volq", "b.x"}, 0, TOOL_NONE, MODE_SCENE_VIEW, 0, "a.volq", 0, 1, 0},
    {"folder named models.x", {"models.x/scene.txt"}, 0, TOOL_NONE, MODE_MESH_VIEW, 0, "models.x/scene.txt", 0, 1, 0},
    {"binary cache is a scene", {"s.lws.ini.bin"}, 0, TOOL_NONE, MODE_SCENE_VIEW, 0, "s.lws.ini.bin", 0, 1, 0},
    {"demo wins over .x", {"my.x.demo.ini"}, 0, TOOL_NONE, MODE_DEMO, 1, "my.x.demo.ini", 0, 1, 0},
    {"case matters", {"S.VOLQ"}, 0, TOOL_NONE, MODE_NOTHING, 0, "S.VOLQ", 0, 1, 0},
    {"no known extension", {"notes.txt"}, 0, TOOL_NONE, MODE_NOTHING, 0, "notes.txt", 0, 1, 0},
    {"nothing at all", {}, 0, TOOL_NONE, MODE_NOTHING, 0, nullptr, 1, 1, 0},
};

TEST(ModeSelection, DecidesToolModeOptionsAndPath) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDecision d = decide(c);
    EXPECT_EQ(d.tool, c.tool);
    EXPECT_EQ(d.options.flags, c.flags);
    // When a tool is chosen, only the tool and the flags are compared; mode, demo flag, dialog,
    // start frame and path are left out.
    if (c.tool != TOOL_NONE) continue;
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.isDemo, c.isDemo);
    EXPECT_EQ(d.needsFileDialog, c.needsDialog);
    EXPECT_EQ(d.options.framestart, c.framestart);
    if (c.path)
      EXPECT_STREQ(d.path, c.path);
    else
      EXPECT_EQ(d.path, nullptr);
  }
}

// Only the args of these rows are read; the other fields are zero because nothing compares them.
TEST(ModeSelection, ToolArgumentsKeepTheirRoles) {
  ProgramDecision d = decide({"", {"-demoexe", "out.bin", "d.demo.ini"}, 0, 0, 0, 0, nullptr, 0, 0, 0});
  EXPECT_STREQ(d.toolArg, "out.bin");
  EXPECT_STREQ(d.toolArg2, "d.demo.ini");
  // A word after the scene, here "more", does not displace the first tool argument.
  d = decide({"", {"-binary", "x.lws.ini", "more"}, 0, 0, 0, 0, nullptr, 0, 0, 0});
  EXPECT_STREQ(d.toolArg, "x.lws.ini");
  // With no word after "-binary", the first tool argument stays null.
  d = decide({"", {"-binary"}, 0, 0, 0, 0, nullptr, 0, 0, 0});
  EXPECT_EQ(d.toolArg, nullptr);
}

// A ".volq" in a folder name outranks the ".x" that ends the path, "a.xyz" still counts as a mesh,
// and a null path gives no mode.
TEST(ModeSelection, ModeForPathOrder) {
  EXPECT_EQ(modeForPath("a.demo.ini"), MODE_DEMO);
  EXPECT_EQ(modeForPath("a.lws.ini"), MODE_SCENE_VIEW);
  EXPECT_EQ(modeForPath("dir.volq/a.x"), MODE_SCENE_VIEW);
  EXPECT_EQ(modeForPath("a.xyz"), MODE_MESH_VIEW);
  EXPECT_EQ(modeForPath(nullptr), MODE_NOTHING);
}

}  // namespace
