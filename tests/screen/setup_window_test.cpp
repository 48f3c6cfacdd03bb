// The whole setup path into the device: file or defaults, never the dialog when a file exists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "screen/clock.h"
#include "common/engine_singletons.h"
#include "screen/setup.h"
#include "platform/message_output.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

using namespace irr;

// readSetup's second argument is the command line's ride, here unset. With a file present the
// device comes straight from it: 800 x 600, windowed, with hide_mouse 0 keeping the cursor
// visible.
TEST(Setup, DemoWithSetupFileStartsWithoutTheDialog) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("setup_demo_file");
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 800 600 32\nwindowed = yes\nhide_mouse = 0\n");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_EQ(readSetup(1, -1), 0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(driver->getScreenSize(), core::dimension2d<u32>(800, 600));
  EXPECT_FALSE(device->isFullscreen());
  EXPECT_TRUE(device->getCursorControl()->isVisible());
  // Neither the file nor the command line sets ride, so the camera is not FPS.
  EXPECT_EQ(cameraIsFps, 0);
}

TEST(Setup, ViewerWithoutSetupFileOpensTheDefaultWindow) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("setup_viewer_defaults");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // With no file, the defaults give a 640 x 480 window, and the command line's ride 1 alone turns
  // on the FPS camera.
  ASSERT_EQ(readSetup(0, 1), 0);
  EXPECT_EQ(driver->getScreenSize(), core::dimension2d<u32>(640, 480));
  EXPECT_FALSE(device->isFullscreen());
  EXPECT_TRUE(device->getCursorControl()->isVisible());
  EXPECT_EQ(cameraIsFps, 1) << "-ride without a file";
}

TEST(Setup, DemoWithoutFileOrDisplayFails) {
  std::string dir = scratchDirectory("setup_no_display");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  unsetenv("DISPLAY");
  // With neither a file nor a display, device creation fails: -1, no device, and the failure text
  // goes to the message box.
  EXPECT_EQ(readSetup(1, -1), -1);
  EXPECT_EQ(device, nullptr);
  EXPECT_STREQ(lastMessageBoxText(), "fails to createDevice");
}

TEST(Clock, FirstReadIsZeroThenRealTime) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(160, 120), 0);
  // The first read starts the clock at zero.
  EXPECT_EQ(elapsedMs(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  uint32_t later = elapsedMs();
  // After a 300 ms sleep the reading must be at least 300, and under 600 to leave room for
  // scheduling delay.
  EXPECT_GE(later, 300u);
  EXPECT_LT(later, 600u);
}

}  // namespace
