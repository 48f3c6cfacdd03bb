// The screen-mode dialog window driven by posted events.
#include <gtest/gtest.h>

#include "screen/screen_mode_dialog.h"
#include "platform/display_modes.h"
#include "support/window_harness.h"

namespace {

using namespace irr;

// Desktop is 1920 x 1080, but the rules recommend 1280 x 720, which the Start test expects to be
// preselected.
const DisplayMode kModes[] = {{1920, 1080, 32, 60}, {1280, 720, 32, 60}, {1024, 768, 32, 60}};
const DisplayMode kDesktop{1920, 1080, 32, 60};

// Runs the dialog's loop a few times; its result afterwards.
int steps(int count) {
  // Same stopping rule as the file dialog: the first nonzero result ends the loop, 1 for Start and
  // -1 for a cancel.
  int result = 0;
  for (int i = 0; i < count && result == 0; i++) result = stepScreenModeDialog();
  return result;
}

// Centre of list item `index` (the list's border is one pixel).
void clickItem(int index) {
  // SCREEN_MODE_LIST expands to the list's rectangle; only x and y are used. For item 0 the click
  // lands at top + 1 + ITEM_HEIGHT / 2, the middle of the first row below the border.
  int list[] = {SCREEN_MODE_LIST};
  postClick(list[0] + 40, list[1] + 1 + index * SCREEN_MODE_ITEM_HEIGHT + SCREEN_MODE_ITEM_HEIGHT / 2,
            screenModeDialogDevice());
}

void clickStart() {
  // The button macro gives x, y, width and height, so the click lands on the button's centre.
  int button[] = {SCREEN_MODE_START_BUTTON};
  postClick(button[0] + button[2] / 2, button[1] + button[3] / 2, screenModeDialogDevice());
}

void clickWindowed() {
  int box[] = {SCREEN_MODE_WINDOWED_BOX};
  // Six pixels in from the box's left edge and halfway down it.
  postClick(box[0] + 6, box[1] + box[3] / 2, screenModeDialogDevice());
}

class ScreenModeDialog : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so each test's window is closed before the next
  // one opens.
  void TearDown() override { closeScreenModeDialog(); }
};

TEST_F(ScreenModeDialog, StartTakesTheRecommendedModeFullScreen) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(openScreenModeDialog(kModes, 3, &kDesktop), 0);
  EXPECT_EQ(steps(3), 0);
  clickStart();
  EXPECT_EQ(steps(3), 1);
  int w, h, bits, windowed;
  screenModeDialogChoice(&w, &h, &bits, &windowed);
  // The recommended mode is taken rather than the 1920 x 1080 desktop mode, and windowed 0 means
  // full screen.
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(bits, 32);
  EXPECT_EQ(windowed, 0);
}

TEST_F(ScreenModeDialog, SelectAnotherModeWindowedAndStart) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(openScreenModeDialog(kModes, 3, &kDesktop), 0);
  steps(2);
  clickItem(0);  // sorted: 1024 x 768 first
  clickWindowed();
  // Selecting a mode and ticking windowed both leave the dialog open.
  EXPECT_EQ(steps(3), 0);
  clickStart();
  ASSERT_EQ(steps(3), 1);
  int w, h, bits, windowed;
  screenModeDialogChoice(&w, &h, &bits, &windowed);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(windowed, 1);
}

TEST_F(ScreenModeDialog, EscapeCancels) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(openScreenModeDialog(kModes, 3, &kDesktop), 0);
  steps(2);
  postKey(KEY_ESCAPE, true, false, screenModeDialogDevice());
  EXPECT_EQ(steps(3), -1);
}

TEST_F(ScreenModeDialog, ClosingTheWindowCancels) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(openScreenModeDialog(kModes, 3, &kDesktop), 0);
  steps(2);
  // Closing the device from outside counts as a cancel, just like Escape.
  screenModeDialogDevice()->closeDevice();
  EXPECT_EQ(steps(3), -1);
}

TEST_F(ScreenModeDialog, EnterPressesStart) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(openScreenModeDialog(kModes, 3, &kDesktop), 0);
  steps(2);
  postKey(KEY_RETURN, true, false, screenModeDialogDevice());
  EXPECT_EQ(steps(3), 1);
}

TEST_F(ScreenModeDialog, StartWithNothingSelectedKeepsTheDialogOpen) {
  REQUIRE_DISPLAY();
  // At 640 pixels wide the only mode is below the width the rules require, so the list is empty
  // and Start has nothing to accept.
  const DisplayMode narrow[] = {{640, 480, 32, 60}};
  ASSERT_EQ(openScreenModeDialog(narrow, 1, &narrow[0]), 0);
  EXPECT_EQ(screenModeDialogList()->count, 0);
  steps(2);
  clickStart();
  // Five passes after Start still give 0: with no selection the dialog stays open until Escape.
  EXPECT_EQ(steps(5), 0);
  postKey(KEY_ESCAPE, true, false, screenModeDialogDevice());
  EXPECT_EQ(steps(3), -1);
}

TEST(DisplayModes, TheServerOffersItsDesktopMode) {
  REQUIRE_DISPLAY();
  DisplayMode modes[64];
  DisplayMode desktop{};
  // Fills up to 64 modes, returns how many it wrote and reports the desktop mode separately.
  int count = listDisplayModes(modes, 64, &desktop);
  ASSERT_GT(count, 0);
  EXPECT_GT(desktop.width, 0);
  EXPECT_GE(desktop.bits, 16);
  bool found = false;
  // Only width and height are compared, so the desktop size counts at any depth or rate.
  for (int i = 0; i < count; i++)
    found |= modes[i].width == desktop.width && modes[i].height == desktop.height;
  EXPECT_TRUE(found);
}

}  // namespace
