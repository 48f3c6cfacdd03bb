// The engine start, frames, fades, overlay text, loading picture and input in a real window.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_singletons.h"
#include "screen/engine_start.h"
#include "screen/event_receiver.h"
#include "screen/fades.h"
#include "screen/frame_render.h"
#include "screen/loading_image.h"
#include "screen/overlay.h"
#include "engine/cube_texture.h"
#include "engine/engine_additions.h"
#include "support/hostile_images.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

using namespace irr;

// Lets the engine's timer pass `ms` of real time.
void waitMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  pumpDevice();
}

TEST(EngineStart, SingletonsAndClearColourFillTheFrame) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  EXPECT_EQ(clearColor, 0u);
  ASSERT_TRUE(driver && sceneManager && guiEnvironment && font && camera && cameraRig);
  EXPECT_EQ(cameraIsFps, 0);
  EXPECT_EQ(font, guiEnvironment->getBuiltInFont()) << "no fontcourier.bmp here";
  EXPECT_EQ(driver->getDriverType(), video::EDT_OPENGL);
  EXPECT_EQ(objectList->capacity, 1000);
  EXPECT_EQ(lightList->capacity, 1000);
  EXPECT_EQ(fxEmitterList->capacity, 1000);
  EXPECT_EQ(musicList->capacity, 50);
  EXPECT_TRUE(sceneManager->getParameters()->getAttributeAsBool("Allow_ZWrite_On_Transparent"));
  EXPECT_FLOAT_EQ(camera->getNearValue(), 0.01f);
  EXPECT_FLOAT_EQ(camera->getFarValue(), 3000.0f);
  EXPECT_EQ(sceneManager->getActiveCamera(), camera);
  // Not a child of the rig: it follows by explicit updates.
  EXPECT_NE(camera->getParent(), cameraRig);

  clearColor = 0xFF336699;
  FrameImage frame;
  captureFrame(&frame);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 240);
  EXPECT_EQ(countPixels(&frame, 0, 0, 320, 240, 0x336699), 320 * 240);
}

// A start in a folder without the optional files, and frames drawn: nothing the user did not
// cause is printed (no engine banner, no missing font, no refused vertical sync).
TEST(EngineStart, NormalStartPrintsNothing) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("quiet_start");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int started = startTestDevice(320, 240);
  if (started == 0) {
    FrameImage frame;
    for (int i = 0; i < 3; i++) captureFrame(&frame);
    XSync(static_cast<Display*>(driver->getExposedVideoData().OpenGLLinux.X11Display), False);
    pumpDevice();
  }
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(started, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_EQ(font, guiEnvironment->getBuiltInFont());
}

// An X error that is not the refused vertical sync is still written, and the program goes on.
TEST(EngineStart, UnexpectedXErrorsAreStillReported) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(160, 120), 0);
  Display* display = static_cast<Display*>(driver->getExposedVideoData().OpenGLLinux.X11Display);
  testing::internal::CaptureStdout();
  XMapWindow(display, 0x7FFFFFF0);  // no such window: BadWindow (3) from MapWindow (8)
  XSync(display, False);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "X error 3 (request 8.0) ignored\n");
  EXPECT_TRUE(pumpDevice());
}

// Starts the device in a fresh folder `dir` holding the engine's courier font as `fileName`
// and expects it to be the overlay font.
void expectFontFileUsed(const char* dir, const char* fileName) {
  const char* media = "/usr/share/doc/libirrlicht-dev/media/fontcourier.bmp.gz";
  if (access(media, R_OK) != 0) GTEST_SKIP() << "engine media not installed";
  std::string path = scratchDirectory(dir);
  ASSERT_EQ(system(("gzip -dc " + std::string(media) + " > '" + path + "/" + fileName + "'").c_str()), 0);
  ASSERT_EQ(chdir(path.c_str()), 0);
  ASSERT_EQ(startTestDevice(320, 240), 0);
  ASSERT_NE(font, nullptr);
  EXPECT_NE(font, guiEnvironment->getBuiltInFont());
}

TEST(EngineStart, FontFileInTheCurrentDirectoryIsUsed) {
  REQUIRE_DISPLAY();
  expectFontFileUsed("font_file", "fontcourier.bmp");
}

TEST(EngineStart, FontFileWrittenInAnotherCaseIsUsed) {
  REQUIRE_DISPLAY();
  expectFontFileUsed("font_file_case", "FontCourier.BMP");
}

// A font file that the engine's decoder cannot survive, or that the GUI would read as an XML
// font naming further files, is refused with a message: the built-in font stands in.
TEST(EngineStart, FontFileThatFailsItsContainedDecodeGivesTheBuiltInFont) {
  REQUIRE_DISPLAY();
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"crashing", crashingBmp(), "': the image loader "},
      {"xml", "<?xml version=\"1.0\"?>\n<font type=\"bitmap\"><Texture index=\"0\" filename=\"x.png\"/></font>\n",
       "': it reads as an XML font, not as a picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = scratchDirectory(std::string("font_refused_") + c.what);
    writeTextFile(path + "/fontcourier.bmp", c.bytes);
    ASSERT_EQ(chdir(path.c_str()), 0);
    testing::internal::CaptureStderr();
    ASSERT_EQ(startTestDevice(320, 240), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(font, guiEnvironment->getBuiltInFont());
    EXPECT_NE(err.find("fontcourier.bmp" + std::string(c.message)), std::string::npos) << err;
    stopTestDevice();
  }
}

TEST(EngineStart, RideSettingGivesTheFirstPersonCameraAndPlanes) {
  REQUIRE_DISPLAY();
  SetupSettings settings;
  defaultSetupSettings(&settings, 1);
  settings.near = 1.5f;
  settings.far = 800.0f;
  ASSERT_EQ(startDevice(&settings), 0);
  EXPECT_EQ(driver->getScreenSize(), core::dimension2d<u32>(640, 480));
  EXPECT_EQ(cameraIsFps, 1);
  EXPECT_FALSE(camera->getAnimators().empty());
  EXPECT_FLOAT_EQ(camera->getNearValue(), 1.5f);
  EXPECT_FLOAT_EQ(camera->getFarValue(), 800.0f);
}

TEST(EngineStart, HideMouseHidesTheCursor) {
  REQUIRE_DISPLAY();
  SetupSettings settings;
  defaultSetupSettings(&settings, -1);
  settings.hideMouse = 1;
  ASSERT_EQ(startDevice(&settings), 0);
  EXPECT_FALSE(device->getCursorControl()->isVisible());
}

// A cube texture of six one-colour faces, made on the program's driver.
video::ITexture* makeCube(const char* name) {
  video::IImage* faces[6];
  for (video::IImage*& face : faces) {
    face = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(8, 8));
    face->fill(video::SColor(255, 10, 20, 30));
  }
  video::ITexture* cube = addTextureCUBE(driver, name, faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
  for (video::IImage* face : faces) face->drop();
  return cube;
}

TEST(EngineStop, CubeTexturesGoWithTheDevice) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(64, 48), 0);
  const GLuint first = cubeTextureGLName(makeCube("sky.jpg"));
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(glIsTexture(first));
  EXPECT_EQ(cubeTextureCount(), 1u);
  // Released while the device's context is still there: the OpenGL texture is deleted.
  releaseEngineAdditions();
  EXPECT_FALSE(glIsTexture(first));
  EXPECT_EQ(cubeTextureCount(), 0u);

  ASSERT_NE(cubeTextureGLName(makeCube("sea.jpg")), 0u);
  EXPECT_EQ(cubeTextureCount(), 1u);
  stopEngine();
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(driver, nullptr);
  EXPECT_EQ(cubeTextureCount(), 0u);
}

TEST(Fades, FadeOutEndsCoveredAndFadeInEndsClear) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(200, 150), 0);
  clearColor = 0xFF000000;
  FrameImage frame;

  fadeOut(500, 0x0020C040);  // alpha of the given colour does not matter
  captureFrame(&frame);
  EXPECT_GT(countPixels(&frame, 0, 0, 200, 150, 0x000000), 200 * 150 * 9 / 10) << "starts clear";
  waitMs(600);
  captureFrame(&frame);
  EXPECT_EQ(countPixels(&frame, 0, 0, 200, 150, 0x20C040), 200 * 150);
  waitMs(200);
  captureFrame(&frame);
  EXPECT_EQ(countPixels(&frame, 0, 0, 200, 150, 0x20C040), 200 * 150) << "the colour stays";

  gui::IGUIInOutFader* first = fader;
  fadeIn(500, 0xFF20C040);
  EXPECT_NE(fader, first);
  captureFrame(&frame);
  EXPECT_GT(countPixels(&frame, 0, 0, 200, 150, 0x20C040), 200 * 150 * 9 / 10) << "starts covered";
  waitMs(600);
  captureFrame(&frame);
  EXPECT_EQ(countPixels(&frame, 0, 0, 200, 150, 0x000000), 200 * 150);
}

TEST(Fades, SecondFadeOutStartsClearAgain) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(200, 150), 0);
  clearColor = 0xFF000000;
  fadeOut(200, 0xFFFFFFFF);
  waitMs(300);
  fadeOut(2000, 0xFFFFFFFF);
  FrameImage frame;
  captureFrame(&frame);
  EXPECT_GT(countPixels(&frame, 0, 0, 200, 150, 0x000000), 200 * 150 * 9 / 10);
  EXPECT_EQ(guiEnvironment->getRootGUIElement()->getChildren().size(), 1u);
}

// Line i of a test frame is "M" after 4 * i spaces, so the lines mark separate places.
std::string markedLine(int i) { return std::string(4 * i, ' ') + "M"; }

// For each of `count` places, '#' when white shows where line i puts its "M", else '.'.
std::string litPlaces(const FrameImage* frame, int count) {
  std::string lit;
  core::dimension2d<u32> m = font->getDimension(L"M");
  for (int i = 0; i < count; i++) {
    core::stringw spaces(std::string(4 * i, ' ').c_str());
    int x = i ? static_cast<int>(font->getDimension(spaces.c_str()).Width) : 0;
    lit += countPixels(frame, x, 0, x + m.Width, m.Height, 0xFFFFFF) ? '#' : '.';
  }
  return lit;
}

void queueLine(const std::string& text) {
  snprintf(overlayText, sizeof overlayText, "%s", text.c_str());
  pushOverlayLine();
}

TEST(Overlay, ThreeLinesPerFrameAreDrawnAndTheQueueEmpties) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  clearColor = 0xFF000000;

  for (int i = 0; i < 5; i++) queueLine(markedLine(i));  // all lines sit at (0, 0)
  FrameImage frame;
  captureFrame(&frame);
  EXPECT_EQ(litPlaces(&frame, 5), "###..");
  EXPECT_EQ(countPixels(&frame, 0, 60, 320, 240, 0xFFFFFF), 0) << "nothing below the lines";

  captureFrame(&frame);
  EXPECT_EQ(litPlaces(&frame, 5), ".....");

  // An empty line is skipped but still takes its place in the queue.
  queueLine("");
  queueLine(markedLine(1));
  queueLine("");
  queueLine(markedLine(3));
  captureFrame(&frame);
  EXPECT_EQ(litPlaces(&frame, 5), ".#...");
}

TEST(Overlay, TextIsDrawnAboveAFullFade) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  fadeOut(0, 0xFF0000FF);
  waitMs(20);
  snprintf(overlayText, sizeof overlayText, "MMMM");
  pushOverlayLine();
  FrameImage frame;
  captureFrame(&frame);
  EXPECT_GT(countPixels(&frame, 0, 0, 64, 30, 0xFFFFFF), 0);
  EXPECT_GT(countPixels(&frame, 0, 100, 320, 240, 0x0000FF), 0);
}

// Starts a width x height device on black in a fresh folder `dir` holding a 200 x 100 picture
// of one colour as `fileName`.
void startWithLoadingPicture(const char* dir, int width, int height, const char* fileName, uint32_t colour) {
  ASSERT_EQ(chdir(scratchDirectory(dir).c_str()), 0);
  ASSERT_EQ(startTestDevice(width, height), 0);
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(200, 100));
  image->fill(video::SColor(colour));
  ASSERT_TRUE(driver->writeImageToFile(image, fileName));
  image->drop();
  clearColor = 0xFF000000;
}

TEST(LoadingImage, SitsFivePercentFromTheCornerAndShiftsLeft) {
  REQUIRE_DISPLAY();
  ASSERT_NO_FATAL_FAILURE(startWithLoadingPicture("loading_image", 1280, 720, "loading.png", 0xFFFF0000));

  EXPECT_EQ(showLoadingImage(), 0);
  FrameImage frame;
  captureFrame(&frame);
  EXPECT_EQ(framePixel(&frame, 1016, 584) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(framePixel(&frame, 1215, 683) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(framePixel(&frame, 1015, 584) & 0xFFFFFF, 0u);
  EXPECT_EQ(framePixel(&frame, 1016, 583) & 0xFFFFFF, 0u);
  EXPECT_EQ(framePixel(&frame, 1216, 684) & 0xFFFFFF, 0u);

  EXPECT_EQ(shiftLoadingImage(50), 0);
  captureFrame(&frame);
  EXPECT_EQ(framePixel(&frame, 966, 584) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(framePixel(&frame, 965, 584) & 0xFFFFFF, 0u);
  EXPECT_EQ(framePixel(&frame, 1166, 584) & 0xFFFFFF, 0u);

  EXPECT_EQ(hideLoadingImage(), 0);
  captureFrame(&frame);
  EXPECT_EQ(countPixels(&frame, 0, 0, 1280, 720, 0xFF0000), 0);
}

TEST(LoadingImage, PictureNamedOnWindowsInAnotherCaseIsShown) {
  REQUIRE_DISPLAY();
  ASSERT_NO_FATAL_FAILURE(startWithLoadingPicture("loading_image_case", 640, 480, "Loading.PNG", 0xFF00FF00));
  EXPECT_EQ(showLoadingImage(), 0);
  FrameImage frame;
  captureFrame(&frame);
  // 640 x 480 screen: the 200 x 100 picture from (408, 356) to (607, 455).
  EXPECT_EQ(countPixels(&frame, 0, 0, 640, 480, 0x00FF00), 200 * 100);
  EXPECT_EQ(framePixel(&frame, 408, 356) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(framePixel(&frame, 607, 455) & 0xFFFFFF, 0x00FF00u);
}

TEST(LoadingImage, MissingPictureStillRendersAndShiftDoesNothing) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("loading_image_missing");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_EQ(startTestDevice(320, 240), 0);
  EXPECT_EQ(showLoadingImage(), 0);
  EXPECT_EQ(shiftLoadingImage(50), 0);
  EXPECT_EQ(hideLoadingImage(), 0);
  EXPECT_EQ(guiEnvironment->getRootGUIElement()->getChildren().size(), 0u);
}

TEST(LoadingImage, HomePositionTable) {
  struct Case { unsigned W, H, w, h; int x, y; } cases[] = {
      {1280, 720, 200, 100, 1016, 584},
      {640, 480, 200, 100, 408, 356},
      {1024, 768, 1, 1, 972, 729},
      {100, 100, 300, 300, -205, -205},  // larger than the screen: off to the top-left
  };
  for (const Case& c : cases) {
    int x, y;
    loadingImageHome(c.W, c.H, c.w, c.h, &x, &y);
    EXPECT_EQ(x, c.x) << c.W << "x" << c.H;
    EXPECT_EQ(y, c.y) << c.W << "x" << c.H;
  }
}

TEST(Input, KeysShiftAndWheelReachTheReceiver) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);

  postKey(KEY_KEY_A, true, false);
  EXPECT_TRUE(eventReceiver.IsKeyDown(KEY_KEY_A));
  postKey(KEY_KEY_A, false, false);
  EXPECT_FALSE(eventReceiver.IsKeyDown(KEY_KEY_A));

  // Holding Shift while another key goes down and up keeps Shift set.
  postKey(KEY_SHIFT, true, true);
  postKey(KEY_KEY_B, true, true);
  postKey(KEY_KEY_B, false, true);
  EXPECT_TRUE(eventReceiver.IsKeyDown(KEY_SHIFT));
  EXPECT_FALSE(eventReceiver.IsKeyDown(KEY_KEY_B));
  postKey(KEY_SHIFT, false, false);
  EXPECT_FALSE(eventReceiver.IsKeyDown(KEY_SHIFT));

  float start = eventReceiver.wheel;
  postMouse(EMIE_MOUSE_WHEEL, 10, 20, 0, 1.0f);
  postMouse(EMIE_MOUSE_WHEEL, 10, 20, 0, 1.0f);
  postMouse(EMIE_MOUSE_WHEEL, 10, 20, 0, -1.0f);
  EXPECT_FLOAT_EQ(eventReceiver.wheel, start + 1.0f);

  postMouse(EMIE_LMOUSE_PRESSED_DOWN, 33, 44, EMBSM_LEFT | EMBSM_RIGHT);
  EXPECT_EQ(eventReceiver.mouseX, 33);
  EXPECT_EQ(eventReceiver.mouseY, 44);
  EXPECT_EQ(eventReceiver.leftButton, 1);
  EXPECT_EQ(eventReceiver.rightButton, 1);
  postMouse(EMIE_MOUSE_MOVED, 50, 60, EMBSM_RIGHT);
  EXPECT_EQ(eventReceiver.leftButton, 0);
  EXPECT_EQ(eventReceiver.rightButton, 1);
  EXPECT_FLOAT_EQ(eventReceiver.wheel, start + 1.0f) << "only wheel events move the wheel";
}

// Real key events from the X server: Shift reads as held exactly while a Shift key is down,
// from its own press on, whatever other keys do meanwhile.
TEST(Input, ShiftFromRealXKeysIncludesTheCurrentKey) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(160, 120), 0);
  struct Step {
    unsigned long key;  // X keysym
    bool down;
    bool shiftHeld;  // what the user's hands hold after the step
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"left Shift alone", {{XK_Shift_L, true, true}, {XK_Shift_L, false, false}}},
      {"right Shift alone", {{XK_Shift_R, true, true}, {XK_Shift_R, false, false}}},
      {"another key under Shift",
       {{XK_Shift_L, true, true}, {XK_Right, true, true}, {XK_Right, false, true}, {XK_Shift_L, false, false},
        {XK_Right, true, false}, {XK_Right, false, false}}},
      {"Shift pressed while another key is held",
       {{XK_Right, true, false}, {XK_Shift_R, true, true}, {XK_Shift_R, false, false}, {XK_Right, false, false}}},
      {"both Shift keys, one let go",
       {{XK_Shift_L, true, true}, {XK_Shift_R, true, true}, {XK_Shift_L, false, true}, {XK_Shift_R, false, false}}},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.steps.size(); i++) {
      sendXKey(c.steps[i].key, c.steps[i].down);
      EXPECT_EQ(eventReceiver.IsKeyDown(KEY_SHIFT), c.steps[i].shiftHeld) << c.what << ", step " << i;
    }
  }
  sendXKey(XK_Right, true);
  EXPECT_TRUE(eventReceiver.IsKeyDown(KEY_RIGHT)) << "the arrow's own entry";
  sendXKey(XK_Right, false);
  EXPECT_FALSE(eventReceiver.IsKeyDown(KEY_RIGHT));
}

TEST(Input, OutOfRangeKeyCodeIsIgnored) {
  MyEventReceiver receiver{};
  SEvent event{};
  event.EventType = EET_KEY_INPUT_EVENT;
  event.KeyInput.Key = static_cast<EKEY_CODE>(0x1FF);
  event.KeyInput.PressedDown = true;
  event.KeyInput.Shift = true;
  EXPECT_FALSE(receiver.OnEvent(event));
  EXPECT_TRUE(receiver.keyDown[KEY_SHIFT]);
  EXPECT_FALSE(receiver.IsKeyDown(static_cast<EKEY_CODE>(0x1FF)));
}

}  // namespace
