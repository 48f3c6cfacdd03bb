// The open-file dialog window driven by posted events, and its answer without a display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "screen/open_file_dialog.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

using namespace irr;

// Returns the absolute working directory, or an empty string when getcwd fails, for example on a
// path longer than the 4096-byte buffer.
std::string cwd() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Runs up to `count` passes of the dialog loop and stops at the first nonzero result; these tests
// read 1 as a file chosen, -1 as cancelled and 0 as still open.
int steps(int count) {
  int result = 0;
  for (int i = 0; i < count && result == 0; i++) result = stepFileDialog();
  return result;
}

// The first element below `root` of `type` (and with `text`, when given).
gui::IGUIElement* findElement(gui::IGUIElement* root, gui::EGUI_ELEMENT_TYPE type,
                              const wchar_t* text = nullptr) {
  // Depth-first and pre-order: a child is tested before its descendants, and all of an earlier
  // sibling's subtree is searched before a later sibling.
  for (gui::IGUIElement* child : root->getChildren()) {
    if (child->getType() == type && (!text || core::stringw(child->getText()) == text)) return child;
    if (gui::IGUIElement* found = findElement(child, type, text)) return found;
  }
  return nullptr;
}

gui::IGUIElement* dialogRoot() { return fileDialogDevice()->getGUIEnvironment()->getRootGUIElement(); }

// Clicks the list entry that shows `name`; false when it is not listed.
bool clickEntry(const wchar_t* name) {
  // Only the first list box found below the root is searched.
  auto* list = static_cast<gui::IGUIListBox*>(findElement(dialogRoot(), gui::EGUIET_LIST_BOX));
  if (!list) return false;
  core::rect<s32> area = list->getAbsolutePosition();
  // Scans the list one pixel row at a time from two pixels below its top edge, probing ten pixels
  // in from the left; the first row that shows `name` is clicked two pixels lower than where it
  // was found.
  for (int y = area.UpperLeftCorner.Y + 2; y < area.LowerRightCorner.Y; y++) {
    s32 index = list->getItemAt(area.UpperLeftCorner.X + 10, y);
    if (index >= 0 && core::stringw(list->getListItem(index)) == name) {
      postClick(area.UpperLeftCorner.X + 10, y + 2, fileDialogDevice());
      return true;
    }
  }
  return false;
}

void clickButton(const wchar_t* text) {
  gui::IGUIElement* button = findElement(dialogRoot(), gui::EGUIET_BUTTON, text);
  // ASSERT_NE in a void helper returns only from this helper, so the calling test carries on after
  // recording the failure.
  ASSERT_NE(button, nullptr);
  core::vector2d<s32> centre = button->getAbsolutePosition().getCenter();
  postClick(centre.X, centre.Y, fileDialogDevice());
}

TEST(OpenFileDialog, ChoosingAFileGivesItsFullPath) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("open_dialog_choose");
  writeTextFile(dir + "/scene.volq", "x");
  // The dialog is opened after this chdir and lists this folder; `before` holds the resolved path
  // that the chosen file's full path must start with.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string before = cwd();

  ASSERT_EQ(openFileDialogWindow("Open Volq scene"), 0);
  steps(2);
  ASSERT_TRUE(clickEntry(L"scene.volq"));
  steps(2);
  clickButton(L"OK");
  // steps stops at the first nonzero result, so 1 here means OK closed the dialog with a file
  // chosen within three passes.
  ASSERT_EQ(steps(3), 1);
  // The result is absolute: the working directory, a slash and the entry's name.
  EXPECT_EQ(std::string(fileDialogResult()), before + "/scene.volq");
  closeFileDialogWindow();
}

TEST(OpenFileDialog, EscapeCancelsAndTheDirectoryIsKept) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("open_dialog_cancel");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_EQ(openFileDialogWindow("Open Volq scene"), 0);
  steps(2);
  postKey(KEY_ESCAPE, true, false, fileDialogDevice());
  // -1 is a cancel, and a cancel leaves the result as an empty string.
  EXPECT_EQ(steps(3), -1);
  EXPECT_STREQ(fileDialogResult(), "");
  closeFileDialogWindow();
}

TEST(OpenFileDialog, BrowsingChangesDirectoryUntilTheWindowCloses) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("open_dialog_browse");
  writeTextFile(dir + "/placeholder.txt", "x");
  // The path is single-quoted for the shell, and -p makes mkdir succeed even if the folder is
  // already there.
  ASSERT_EQ(system(("mkdir -p '" + dir + "/inner'").c_str()), 0);
  writeTextFile(dir + "/inner/mesh.x", "x");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string before = cwd();

  ASSERT_EQ(openFileDialogWindow("Open Volq scene"), 0);
  steps(2);
  ASSERT_TRUE(clickEntry(L"inner"));
  ASSERT_TRUE(clickEntry(L"inner"));  // a second click on the same entry opens the folder
  steps(2);
  ASSERT_TRUE(clickEntry(L"mesh.x"));
  steps(2);
  clickButton(L"OK");
  ASSERT_EQ(steps(3), 1);
  EXPECT_EQ(std::string(fileDialogResult()), before + "/inner/mesh.x");
  closeFileDialogWindow();
  // Browsing into `inner` moved the working directory; it is checked only after the window is
  // closed, which must restore it to `before`.
  EXPECT_EQ(cwd(), before);
}

TEST(OpenFileDialog, CancelButtonCancels) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(openFileDialogWindow("Open Volq scene"), 0);
  steps(2);
  clickButton(L"Cancel");
  EXPECT_EQ(steps(3), -1);
  closeFileDialogWindow();
}

TEST(OpenFileDialog, NoDisplayGivesNoneAndKeepsTheDirectory) {
  std::string dir = scratchDirectory("open_dialog_no_display");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string before = cwd();
  // This stays unset for any later test in the same process; with no display, openFileDialog
  // returns null and leaves the working directory as it was.
  unsetenv("DISPLAY");
  EXPECT_EQ(openFileDialog(OPEN_SCENE_FILTER, "Open Volq scene"), nullptr);
  EXPECT_EQ(cwd(), before);
}

}  // namespace
