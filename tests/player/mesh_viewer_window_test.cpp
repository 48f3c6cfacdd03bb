// The mesh viewer in a real window: the mesh on dark blue, turned by keys and a mouse drag,
// moved by the wheel, an animated mesh's frames on the viewer's clock, and Escape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "screen/event_receiver.h"
#include "app/program_main.h"
#include "demo_fixture.h"
#include "platform/message_output.h"
#include "player/mesh_viewer.h"
#include "runtime/lights.h"
#include "runtime/objects.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

using namespace irr;

// The viewer's clear colour, compared without the alpha byte.
const uint32_t BACKGROUND = 0x113366;
const uint32_t SQUARE = 0xFF00FF;

// Each test writes its own square into its own scratch directory, so no two tests share a file.
std::string writeSquare(const std::string& name) {
  std::string dir = scratchDirectory("mesh_viewer_" + name);
  return writeTextFile(dir + "/square.x", volq_tools::glowingSquareX(5.0f, 1.0f, 0.0f, 1.0f));
}

// Counts square-coloured pixels over the whole frame: the count falls when the square turns
// edge-on or moves farther away, and rises when it comes nearer.
int squarePixels() {
  FrameImage frame;
  captureFrame(&frame);
  return countPixels(&frame, 0, 0, frame.width, frame.height, SQUARE);
}

TEST(MeshViewer, ShowsTheMeshInFrontOfTheCamera) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  ASSERT_EQ(openMeshView(writeSquare("shows").c_str(), 0), 0);
  EXPECT_EQ(clearColor, 0x00113366u);
  ASSERT_NE(getObject(1), nullptr);
  ASSERT_NE(getLight(1), nullptr);
  EXPECT_EQ(getLight(1)->node->getLightType(), video::ELT_DIRECTIONAL);
  // A flat mesh has no depth: viewed from z = -30.
  EXPECT_FLOAT_EQ(meshViewState()->z, -30.0f);
  EXPECT_FLOAT_EQ(cameraRig->getPosition().Z, -30.0f);
  // A step returns 0 while Escape is not held; the Escape test shows it returning 1 once it is.
  EXPECT_EQ(stepMeshView(16), 0);

  FrameImage frame;
  captureFrame(&frame);
  // The middle of a 320 x 240 window falls on the square, and a corner shows the background.
  EXPECT_EQ(framePixel(&frame, 160, 120) & 0xFFFFFF, SQUARE);
  EXPECT_EQ(framePixel(&frame, 2, 2) & 0xFFFFFF, BACKGROUND);
  // Closing the view removes the mesh's object, while the directional light is left in place.
  closeMeshView();
  EXPECT_EQ(getObject(1), nullptr);
  EXPECT_NE(getLight(1), nullptr);  // the light stays
}

TEST(MeshViewer, ArrowKeysTurnAndMoveTheView) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  ASSERT_EQ(openMeshView(writeSquare("keys").c_str(), 0), 0);
  stepMeshView(0);
  int facing = squarePixels();
  ASSERT_GT(facing, 1000);

  postKey(KEY_LEFT, true, false);
  // The view turns one degree per frame while the key is held, so 90 steps leave the square
  // edge-on.
  for (int i = 0; i < 90; i++) stepMeshView(0);
  postKey(KEY_LEFT, false, false);
  EXPECT_FLOAT_EQ(objectNode(getObject(1))->getRotation().Y, 90.0f);
  stepMeshView(0);
  EXPECT_LT(squarePixels(), facing / 10);  // edge-on

  postKey(KEY_RIGHT, true, false);
  for (int i = 0; i < 90; i++) stepMeshView(0);
  postKey(KEY_RIGHT, false, false);
  stepMeshView(0);
  // Turning back by the same number of frames gives exactly the facing pixel count again.
  EXPECT_EQ(squarePixels(), facing);

  postKey(KEY_UP, true, false);  // 40 frames: r farther
  for (int i = 0; i < 40; i++) stepMeshView(0);
  postKey(KEY_UP, false, false);
  // Forty frames of up take z from -30 to -50, the same 5/3 growth of r as 8 to about 13.3 in the
  // state rules; the rig and the camera both end there.
  EXPECT_NEAR(cameraRig->getPosition().Z, -50.0f, 1e-3);
  EXPECT_NEAR(camera->getPosition().Z, -50.0f, 1e-3);
  stepMeshView(0);
  EXPECT_LT(squarePixels(), facing * 6 / 10);
}

TEST(MeshViewer, MouseDragTurnsAndWheelMovesNearer) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  ASSERT_EQ(openMeshView(writeSquare("mouse").c_str(), 0), 0);
  stepMeshView(0);
  int facing = squarePixels();

  // The press comes first because the first step with the button down only records the cursor; the
  // 10 px move after it then turns the view by -5 degrees.
  postMouse(EMIE_LMOUSE_PRESSED_DOWN, 100, 100, EMBSM_LEFT);
  stepMeshView(0);
  postMouse(EMIE_MOUSE_MOVED, 110, 100, EMBSM_LEFT);
  stepMeshView(0);
  EXPECT_FLOAT_EQ(objectNode(getObject(1))->getRotation().Y, -5.0f);
  postMouse(EMIE_MOUSE_MOVED, 110, 110, EMBSM_LEFT | EMBSM_RIGHT);  // both buttons: nothing
  stepMeshView(0);
  EXPECT_FLOAT_EQ(objectNode(getObject(1))->getRotation().X, 0.0f);
  postMouse(EMIE_LMOUSE_LEFT_UP, 110, 110, 0);
  stepMeshView(0);

  // Two wheel events before a single step count as two notches: z moves 2 x r / 20 = 2 nearer,
  // from -30 to -28.
  postMouse(EMIE_MOUSE_WHEEL, 110, 110, 0, 1.0f);
  postMouse(EMIE_MOUSE_WHEEL, 110, 110, 0, 1.0f);
  stepMeshView(0);
  EXPECT_NEAR(cameraRig->getPosition().Z, -28.0f, 1e-4);  // 2 x r / 20 nearer
  stepMeshView(0);
  EXPECT_GT(squarePixels(), facing);
}

TEST(MeshViewer, AnimatedMeshLoopsItsFramesOnTheClock) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  std::string dir = scratchDirectory("mesh_viewer_animated");
  // A frame moved by keys at 0 and 61: frames 0 to 60.
  std::string x = volq_tools::glowingSquareX(5.0f, 1, 1, 1);
  std::string body = x.substr(x.find("Mesh"));
  std::string text = "xof 0303txt 0032\nFrame Bone {\n FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0,"
                     " 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n" + body +
                     "}\nAnimationSet Move { Animation { {Bone} AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;,"
                     " 61;3;6.0,0.0,0.0;;; } } }\n";
  std::string path = writeTextFile(dir + "/moving.x", text);
  // The second argument starts the viewer's clock at 1000, so a step at 2000 is one second in,
  // which is 30 frames past the start frame.
  ASSERT_EQ(openMeshView(path.c_str(), 1000), 0);
  ASSERT_EQ(getObject(1)->isStatic, 0);
  auto* node = static_cast<scene::IAnimatedMeshSceneNode*>(getObject(1)->node);
  int start = node->getStartFrame();
  ASSERT_EQ(node->getEndFrame() - start + 1, 61);
  stepMeshView(2000);
  EXPECT_FLOAT_EQ(node->getFrameNr(), start + 30.0f);
  // At 2033 ms past the start the loop wraps back to the start frame.
  stepMeshView(1000 + 2033);  // the loop is 61 x 1000 / 30 ms
  EXPECT_FLOAT_EQ(node->getFrameNr(), static_cast<float>(start));
}

TEST(MeshViewer, EscapeEndsAndAMissingMeshIsReported) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(320, 240), 0);
  // For a file that is not there, viewMesh returns -1 and reports the failure in a message box
  // that carries the system's error text.
  ASSERT_EQ(viewMesh("/nonexistent/thing.x"), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to load object /nonexistent/thing.x: No such file or directory\n");

  std::string path = writeSquare("escape");
  ASSERT_EQ(openMeshView(path.c_str(), 0), 0);
  EXPECT_EQ(stepMeshView(0), 0);
  postKey(KEY_ESCAPE, true, false);
  EXPECT_EQ(stepMeshView(0), 1);
  closeMeshView();
  // The whole viewer returns 0 once Escape is held.
  EXPECT_EQ(viewMesh(path.c_str()), 0);
  // Once viewMesh has returned, the mesh's object is gone again.
  EXPECT_EQ(getObject(1), nullptr);
}

// Given a mesh path that does not load, programMain ends with -1 and shows the same message that
// viewMesh gives.
TEST(MeshViewerProgram, AMeshThatDoesNotLoadEndsTheProgramWithMinusOne) {
  REQUIRE_DISPLAY();
  std::string dir = scratchDirectory("mesh_viewer_program");
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 160 120 32\nwindowed = 1\n");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::vector<char*> argv{const_cast<char*>("volq"), const_cast<char*>("missing.x"), nullptr};
  EXPECT_EQ(programMain(2, argv.data()), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Failed to load object missing.x: No such file or directory\n");
}

}  // namespace
