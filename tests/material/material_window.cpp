// material_window: window, camera, cube object, image files and frames for material tests.
#include "material_window.h"

#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "common/engine_singletons.h"
#include "engine/cube_texture.h"
#include "support/test_paths.h"

using namespace irr;

// Takes the packed pixel from framePixel and splits out bits 16 to 23 as red, 8 to 15 as green and
// 0 to 7 as blue, ignoring the top byte; for example, 0xFFFF00FF gives {255, 0, 255}.
std::array<int, 3> MaterialFrame::at(int x, int y) const {
  uint32_t p = framePixel(&image, x, y);
  return {(int)(p >> 16) & 0xFF, (int)(p >> 8) & 0xFF, (int)p & 0xFF};
}

int MaterialFrame::covered() const {
  int count = 0;
  // Only the low 24 bits are compared, so a pixel with the background's colour counts as
  // background whatever its alpha byte holds.
  for (uint32_t p : image.pixels) count += (p & 0xFFFFFF) != (kMaterialBackground & 0xFFFFFF);
  return count;
}

// The device has to start before the camera can be added; the camera sits at z = -70 looking at
// the origin.
void MaterialWindow::SetUp() {
  REQUIRE_DISPLAY();
  ASSERT_EQ(0, startTestDevice(kMaterialWindowSize, kMaterialWindowSize));
  device->getLogger()->setLogLevel(ELL_ERROR);
  scene::ICameraSceneNode* view =
      sceneManager->addCameraSceneNode(0, core::vector3df(0, 0, -70), core::vector3df(0, 0, 0));
  sceneManager->setActiveCamera(view);
  // Each test gets its own scratch directory, named after the test, so files written by one test
  // cannot be seen by another.
  directory_ = scratchDirectory(std::string("material_window_") +
                                testing::UnitTest::GetInstance()->current_test_info()->name());
  // Scenes name their files relative to the scene's directory, which the program makes current.
  ASSERT_EQ(0, chdir(directory_.c_str()));
}

void MaterialWindow::TearDown() {
  // Cube textures are released only while a driver is set.
  if (driver) releaseCubeTextures();
}

// The back buffer is read between drawAll and endScene, so the frame holds what was drawn before
// it is shown; the clear uses the background colour that covered() compares against.
MaterialFrame MaterialWindow::draw() {
  pumpDevice();
  driver->beginScene(true, true, video::SColor(kMaterialBackground));
  sceneManager->drawAll();
  MaterialFrame frame;
  readBackBuffer(&frame.image);
  driver->endScene();
  return frame;
}

ObjectRecord* MaterialWindow::cubeObject() {
  scene::IMesh* mesh = sceneManager->getGeometryCreator()->createCubeMesh(core::vector3df(40, 40, 40));
  // The scene node holds the mesh, so dropping the creator's reference here leaves the node's
  // reference to keep it alive.
  scene::IMeshSceneNode* node = sceneManager->addMeshSceneNode(mesh);
  mesh->drop();
  node->setRotation(core::vector3df(20, 30, 0));
  node->setMaterialFlag(video::EMF_LIGHTING, false);
  // objects_ is a list, so the returned pointer stays valid when later cubes are added.
  objects_.emplace_back();
  ObjectRecord* object = &objects_.back();
  *object = ObjectRecord{};
  object->isStatic = 1;
  object->mesh = node->getMesh();
  object->node = node;
  return object;
}

std::string MaterialWindow::writeImage(const std::string& name, video::SColor colour, int w, int h) {
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(w, h));
  image->fill(colour);
  std::string path = scratch(name);
  EXPECT_TRUE(driver->writeImageToFile(image, path.c_str())) << path;
  image->drop();
  return path;
}

SurfaceRecord blankSurface() {
  SurfaceRecord record;
  // Zeroes every byte, padding included, so all pointers, counts and flags start at zero.
  std::memset(&record, 0, sizeof record);
  return record;
}

void expectColour(const std::array<int, 3>& pixel, int red, int green, int blue, int tolerance, const char* what) {
  // Each channel is checked on its own, so a failure names the channel and carries the caller's
  // label.
  EXPECT_NEAR(red, pixel[0], tolerance) << what;
  EXPECT_NEAR(green, pixel[1], tolerance) << what;
  EXPECT_NEAR(blue, pixel[2], tolerance) << what;
}
