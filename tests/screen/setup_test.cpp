// The setup file's keys and how the command line's "-ride" meets the file's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen/engine_start.h"
#include "screen/setup.h"
#include "support/test_paths.h"

namespace {

// One row of the table: a [Setup] body, a -ride value from the command line and the settings
// expected after loading.
struct SetupCase {
  const char* name;
  const char* file;  // body of the [Setup] section
  int ride;          // from the command line
  SetupSettings want;
};

// Each case rewrites the same file. With a file loaded, windowed defaults to 1; only 0, no, true
// and 01 give 0 here. hide_mouse is read with base prefixes, so 0x1 gives 1 and 010 gives 8. Keys
// match in any case.
TEST(SetupFile, KeyTable) {
  //                  near   far    w     h     bits windowed hide ride
  const SetupCase cases[] = {
      {"empty", "", -1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, -1}},
      {"three numbers", "display = 1280 720 16\n", -1, {0.01f, 3000.0f, 1280, 720, 16, 1, -1, -1}},
      {"two numbers", "display = 1024 768\n", -1, {0.01f, 3000.0f, 1024, 768, -1, 1, -1, -1}},
      {"not numbers", "display = big\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, -1}},
      {"windowed 0", "windowed = 0\n", -1, {0.01f, 3000.0f, -1, -1, -1, 0, -1, -1}},
      {"windowed no", "windowed = no\n", -1, {0.01f, 3000.0f, -1, -1, -1, 0, -1, -1}},
      {"windowed true", "windowed = true\n", -1, {0.01f, 3000.0f, -1, -1, -1, 0, -1, -1}},
      {"windowed YES", "windowed = YES\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, -1}},
      {"windowed Y", "windowed = Y\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, -1}},
      {"windowed 1", "windowed = 1\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, -1}},
      {"windowed 01", "windowed = 01\n", -1, {0.01f, 3000.0f, -1, -1, -1, 0, -1, -1}},
      {"hide hex", "hide_mouse = 0x1\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, 1, -1}},
      {"hide -1", "hide_mouse = -1\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, -1}},
      {"hide octal", "hide_mouse = 010\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, 8, -1}},
      {"ride from file", "ride = 1\n", -1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, 1}},
      {"ride flag wins", "ride = 0\n", 1, {0.01f, 3000.0f, -1, -1, -1, 1, -1, 1}},
      {"camera range", "camerarange = 0.5 9000\n", -1, {0.5f, 9000.0f, -1, -1, -1, 1, -1, -1}},
      {"upper-case keys", "DISPLAY = 800 600 32\nWindowed = no\n", -1,
       {0.01f, 3000.0f, 800, 600, 32, 0, -1, -1}},
  };
  std::string dir = scratchDirectory("setup_keys");
  for (const SetupCase& c : cases) {
    std::string path = writeTextFile(dir + "/volq-setup.ini", std::string("[Setup]\n") + c.file);
    SetupSettings got;
    // Defaults come first and take the command line's ride, so a nonnegative flag is already in
    // place before the file is read.
    defaultSetupSettings(&got, c.ride);
    ASSERT_EQ(loadSetupFile(path.c_str(), &got), 0) << c.name;
    EXPECT_FLOAT_EQ(got.near, c.want.near) << c.name;
    EXPECT_FLOAT_EQ(got.far, c.want.far) << c.name;
    EXPECT_EQ(got.width, c.want.width) << c.name;
    EXPECT_EQ(got.height, c.want.height) << c.name;
    EXPECT_EQ(got.bits, c.want.bits) << c.name;
    EXPECT_EQ(got.windowed, c.want.windowed) << c.name;
    EXPECT_EQ(got.hideMouse, c.want.hideMouse) << c.name;
    EXPECT_EQ(got.ride, c.want.ride) << c.name;
  }
}

TEST(SetupFile, MissingFileChangesNothing) {
  std::string dir = scratchDirectory("setup_missing");
  SetupSettings got;
  defaultSetupSettings(&got, 1);
  // A missing file returns -1 and keeps the defaults, including windowed -1 rather than the 1 that
  // even an empty file gives.
  EXPECT_EQ(loadSetupFile((dir + "/volq-setup.ini").c_str(), &got), -1);
  EXPECT_EQ(got.windowed, -1);
  EXPECT_EQ(got.hideMouse, -1);
  EXPECT_EQ(got.ride, 1);
  EXPECT_EQ(got.width, -1);
}

TEST(SetupFile, LineWithoutEqualsIsReportedAndTheOtherKeysStillCount) {
  std::string dir = scratchDirectory("setup_bad_line");
  std::string path = writeTextFile(dir + "/volq-setup.ini",
                                   "[Setup]\ndisplay = 1024 768 16\nfull screen please\nwindowed = no\nhide_mouse = 1\n");
  SetupSettings got;
  defaultSetupSettings(&got, -1);
  // Captured so the exact parser message can be compared and kept out of the test's output.
  testing::internal::CaptureStderr();
  ASSERT_EQ(loadSetupFile(path.c_str(), &got), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "iniparser: syntax error in " + path + " (3):\n-> full screen please\n");
  EXPECT_EQ(got.width, 1024);
  EXPECT_EQ(got.height, 768);
  EXPECT_EQ(got.bits, 16);
  EXPECT_EQ(got.windowed, 0);
  EXPECT_EQ(got.hideMouse, 1);
}

TEST(SetupFile, FolderIsNoSetupFile) {
  std::string dir = scratchDirectory("setup_folder");
  std::string path = dir + "/volq-setup.ini";
  // A directory at the file's path gives -1; its error output is captured and discarded.
  std::filesystem::create_directory(path);
  SetupSettings got;
  defaultSetupSettings(&got, -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(loadSetupFile(path.c_str(), &got), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(got.windowed, -1);
  EXPECT_EQ(got.width, -1);
}

TEST(DeviceRequest, DefaultsFullScreenAndCamera) {
  // Unset values fall back to 640, 480 and 32 bits. Only windowed 0 gives full screen, while -1, 1
  // and 2 stay windowed. Any ride other than -1 and 0 gives an FPS camera, for example 7. vsync is
  // on in every case.
  struct Case {
    SetupSettings settings;
    DeviceRequest want;
  } cases[] = {
      {{0.01f, 3000.0f, -1, -1, -1, -1, -1, -1}, {640, 480, 32, false, true, false}},
      {{0.01f, 3000.0f, 1024, 768, -1, 0, 1, 1}, {1024, 768, 32, true, true, true}},
      {{0.01f, 3000.0f, -1, 600, 16, 1, 0, 0}, {640, 600, 16, false, true, false}},
      {{0.01f, 3000.0f, 800, -1, -1, 2, -1, 7}, {800, 480, 32, false, true, true}},
  };
  for (const Case& c : cases) {
    DeviceRequest got;
    deviceRequestFor(&c.settings, &got);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
    EXPECT_EQ(got.bits, c.want.bits);
    EXPECT_EQ(got.fullscreen, c.want.fullscreen) << "windowed " << c.settings.windowed;
    EXPECT_TRUE(got.vsync);
    EXPECT_EQ(got.fpsCamera, c.want.fpsCamera) << "ride " << c.settings.ride;
  }
}

}  // namespace
