// Solid objects at equal depth in a real window: the one drawn last shows, and which one that
// is follows the scene, not where the engine's textures happen to lie in memory (which
// changes from run to run).
#include <gtest/gtest.h>

#include <functional>

#include "common/engine_singletons.h"
#include "support/window_harness.h"

namespace {

using namespace irr;

video::ITexture* blankTexture(const char* name) {
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(4, 4));
  image->fill(video::SColor(255, 255, 255, 255));
  video::ITexture* texture = driver->addTexture(name, image);
  image->drop();
  return texture;
}

// Fills the texture with one colour, as it lies in memory (32 bits a pixel).
void paint(video::ITexture* texture, uint32_t argb) {
  uint32_t* pixels = static_cast<uint32_t*>(texture->lock());
  ASSERT_NE(pixels, nullptr);
  for (int i = 0; i < 16; i++) pixels[i] = argb;
  texture->unlock();
}

// A cube filling the middle of the view, in its texture's colour (no lighting).
scene::ISceneNode* texturedCube(scene::IMesh* mesh, video::ITexture* texture) {
  scene::IMeshSceneNode* node = sceneManager->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(0, 0, 30));
  node->setMaterialFlag(video::EMF_LIGHTING, false);
  node->setMaterialTexture(0, texture);
  return node;
}

TEST(SolidOrder, TheObjectShownWhereTwoMeetAtEqualDepthDoesNotFollowTextureAddresses) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(160, 120), 0);
  camera->setPosition(core::vector3df(0, 0, 0));
  camera->setTarget(core::vector3df(0, 0, 100));
  // Two textures, the one lower in memory red and the other green, then the other way round.
  video::ITexture* a = blankTexture("a");
  video::ITexture* b = blankTexture("b");
  const bool aLower = std::less<video::ITexture*>()(a, b);
  video::ITexture* low = aLower ? a : b;
  video::ITexture* high = aLower ? b : a;

  scene::IMesh* mesh = sceneManager->getGeometryCreator()->createCubeMesh(core::vector3df(20, 20, 20));
  uint32_t shown[2];
  for (int p = 0; p < 2; p++) {
    video::ITexture* redTexture = p == 0 ? low : high;
    video::ITexture* greenTexture = p == 0 ? high : low;
    paint(redTexture, 0xFFFF0000);
    paint(greenTexture, 0xFF00FF00);
    // The same scene each time: the red cube first, the green one in the very same place.
    scene::ISceneNode* red = texturedCube(mesh, redTexture);
    scene::ISceneNode* green = texturedCube(mesh, greenTexture);
    FrameImage frame;
    captureFrame(&frame);
    shown[p] = framePixel(&frame, 80, 60) & 0xFFFFFF;
    EXPECT_TRUE(shown[p] == 0xFF0000 || shown[p] == 0x00FF00) << std::hex << shown[p];
    red->remove();
    green->remove();
  }
  mesh->drop();
  EXPECT_EQ(shown[0], shown[1]) << "red lower in memory | red higher";
}

}  // namespace
