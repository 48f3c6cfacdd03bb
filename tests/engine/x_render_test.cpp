// A .x mesh loaded by the program's own engine start and drawn in a real window: the file's
// vertex colours and, where it has none, its material's diffuse colour reach the screen.
#include <gtest/gtest.h>

#include "common/engine_singletons.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

// Two quads: the left one with red vertex colours, the right one blue by its material.
const char* kTwoQuads =
    "xof 0303txt 0032\n"
    "Mesh left { 4; -2.0;-1.0;0.0;, -0.2;-1.0;0.0;, -0.2;1.0;0.0;, -2.0;1.0;0.0;;\n"
    " 2; 3;0,2,1;, 3;0,3,2;;\n"
    " MeshVertexColors { 4; 0;1.0;0.0;0.0;1.0;;, 1;1.0;0.0;0.0;1.0;;, 2;1.0;0.0;0.0;1.0;;,"
    " 3;1.0;0.0;0.0;1.0;;; }\n"
    "}\n"
    "Mesh right { 4; 0.2;-1.0;0.0;, 2.0;-1.0;0.0;, 2.0;1.0;0.0;, 0.2;1.0;0.0;;\n"
    " 2; 3;0,2,1;, 3;0,3,2;;\n"
    " MeshMaterialList { 1; 1; 0;; Material { 0.0;0.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n"
    "}\n";

}  // namespace

TEST(XRender, VertexAndMaterialColoursReachTheScreen) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(128, 64), 0);
  const std::string path = writeTextFile(scratchDirectory("x_render") + "/quads.x", kTwoQuads);
  scene::IAnimatedMesh* mesh = sceneManager->getMesh(path.c_str());
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->getMeshBufferCount(), 2u);
  scene::IAnimatedMeshSceneNode* node = sceneManager->addAnimatedMeshSceneNode(mesh);
  node->setMaterialFlag(video::EMF_LIGHTING, false);
  node->setMaterialFlag(video::EMF_BACK_FACE_CULLING, false);
  scene::ICameraSceneNode* view =
      sceneManager->addCameraSceneNode(0, core::vector3df(0, 0, -2.2f), core::vector3df(0, 0, 0));
  view->setAspectRatio(2.f);
  sceneManager->setActiveCamera(view);
  clearColor = 0xFF000000;

  FrameImage frame;
  captureFrame(&frame);
  EXPECT_EQ(framePixel(&frame, 32, 32) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(framePixel(&frame, 96, 32) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(framePixel(&frame, 64, 32) & 0xFFFFFF, 0x000000u);  // the gap between the quads
  stopTestDevice();
}
