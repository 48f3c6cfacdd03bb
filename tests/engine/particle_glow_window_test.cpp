// Particles as the demo draws them: the system's box emitter on an engine particle node,
// white with alpha 0 and the vertex-alpha material, glow additively and stop at the limit.
#include <gtest/gtest.h>

#include "engine/particle_box_emitter.h"
#include "engine/vertex_alpha_material.h"
#include "engine_test_window.h"

using namespace irr;
using namespace irr::video;

namespace {

// The centre pixel after one frame at `time` ms of the engine's stopped clock.
u32 centreRedAt(EngineTestWindow& w, u32 time) {
  w.window->getTimer()->setTime(time);
  EXPECT_TRUE(w.video->beginScene(true, true, SColor(255, 51, 51, 51)));
  w.window->getSceneManager()->drawAll();
  const u32 red = w.backBufferPixel(32, 32).getRed();
  w.video->endScene();
  return red;
}

}  // namespace

TEST(ParticleGlow, EachParticleAddsItsTextureUntilTheLimit) {
  REQUIRE_DISPLAY();
  const struct {
    s32 limit;
    u32 red;  // centre red once the particles are on screen
  } cases[] = {{0, 51}, {1, 179}, {2, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    EngineTestWindow w;
    ASSERT_NE(w.window, nullptr);
    scene::ISceneManager* scene = w.window->getSceneManager();
    scene->addCameraSceneNode(0, core::vector3df(0, 0, -50), core::vector3df(0, 0, 0));
    w.window->getTimer()->stop();

    IImage* image = w.video->createImage(ECF_A8R8G8B8, core::dimension2du(4, 4));
    image->fill(SColor(255, 128, 128, 128));
    ITexture* grey = w.video->addTexture("grey", image);
    image->drop();

    scene::IParticleSystemSceneNode* node = scene->addParticleSystemSceneNode(false);
    CParticleBoxEmitter* emitter = createParticleBoxEmitter(
        core::aabbox3df(-0.01f, -0.01f, -0.01f, 0.01f, 0.01f, 0.01f), core::vector3df(0, 0, 0),
        100, 100, SColor(0, 255, 255, 255), SColor(0, 255, 255, 255), 100000, 100000, 0,
        core::dimension2df(200, 200), core::dimension2df(200, 200));
    emitter->setMaxParticleCount(c.limit);
    node->setEmitter(emitter);
    emitter->drop();
    node->setMaterialFlag(EMF_LIGHTING, false);
    node->setMaterialFlag(EMF_ZWRITE_ENABLE, false);
    node->setMaterialTexture(0, grey);
    node->setMaterialType(vertexAlphaMaterialType());

    centreRedAt(w, 1000);  // the node takes its bounds from the first frame's particles
    EXPECT_NEAR(centreRedAt(w, 1040), c.red, 1);
    EXPECT_NEAR(centreRedAt(w, 5000), c.red, 1);
    EXPECT_EQ(emitter->getEmittedCount(), static_cast<u32>(c.limit));
  }
}
