// Particle emitters: their look is fixed at creation, their rate and gravity follow the scene.
#include <gtest/gtest.h>

#include <cmath>

#include "common/engine_singletons.h"
#include "engine/particle_box_emitter.h"
#include "engine/vertex_alpha_material.h"
#include "platform/message_output.h"
#include "runtime/fx_emitters.h"
#include "runtime_test_support.h"
#include "support/window_harness.h"

using namespace irr;

namespace {

// Each test gets a fresh 160x120 device and its own scratch directory holding a 4x4 opaque white
// spark.png, so the emitters' image names resolve against that directory.
class FxEmitters : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(startTestDevice(160, 120), 0);
    enterTestScratch();
    writeImageHere("spark.png", 4, 4, video::SColor(255, 255, 255, 255));
  }
};

}  // namespace

TEST_F(FxEmitters, LookIsFixedAtCreation) {
  // The lifetime 1500 gets a maximum 10% higher (1500 + 150 = 1650), the 45.9 angle is cut down to
  // 45, and the second box size 2 gains a margin of 0.00001 (2.00001).
  addFxEmitter(3, "spark.png", 10, 1500, 45.9f, 2, 4, 6);
  FxEmitterRecord* fx = getFxEmitter(3);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->gravityAdded, 0);
  auto* emitter = dynamic_cast<CParticleBoxEmitter*>(fx->node->getEmitter());
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->getMaxAngleDegrees(), 45);
  EXPECT_EQ(emitter->getMinLifeTime(), 1500u);
  EXPECT_EQ(emitter->getMaxLifeTime(), 1650u);
  EXPECT_FLOAT_EQ(emitter->getBox().MaxEdge.Y, 2.00001f);
  // The start colour is white with zero alpha. Rate and direction start at zero until a scene or
  // setFxEmitterRate sets them.
  EXPECT_EQ(emitter->getMinStartColor(), video::SColor(0x00FFFFFF));
  EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 0u);
  EXPECT_EQ(emitter->getDirection(), core::vector3df(0, 0, 0));
  const video::SMaterial& m = fx->node->getMaterial(0);
  EXPECT_EQ(m.MaterialType, vertexAlphaMaterialType());
  EXPECT_FALSE(m.ZWriteEnable);
  EXPECT_FALSE(m.Lighting);
  EXPECT_NE(m.getTexture(0), nullptr);
  EXPECT_EQ(fx->node->getAffectors().getSize(), 1u);  // the fade-out
}

// Three refusals: a missing image, a directory given as the image, and an id past the list's
// bound. None of them leaves a particle node on the root.
TEST_F(FxEmitters, FailuresStoreNothing) {
  addFxEmitter(1, "missing.png", 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(getFxEmitter(1), nullptr);
  addFxEmitter(1, ".", 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(getFxEmitter(1), nullptr);
  EXPECT_EQ(countRootNodes(scene::ESNT_PARTICLE_SYSTEM), 0);
  addFxEmitter(1000, "spark.png", 1, 1, 1, 1, 1, 1);
  EXPECT_STREQ(lastMessageBoxText(), "fail to add to list id=1000 > max\n");
  EXPECT_EQ(countRootNodes(scene::ESNT_PARTICLE_SYSTEM), 0);
  // Removing an id that holds no emitter must do nothing.
  removeFxEmitter(1);
}

TEST_F(FxEmitters, RateIsTruncatedWithTenPercentMore) {
  addFxEmitter(0, "spark.png", 1, 1000, 0, 1, 1, 1);
  scene::IParticleEmitter* emitter = getFxEmitter(0)->node->getEmitter();
  const struct {
    float rate;
    u32 min, max;
  } cases[] = {{25, 25, 27}, {9.5f, 9, 10}, {0, 0, 0}, {-5, 0, 0}, {NAN, 0, 0}, {1e20f, 2147483647u, 2147483647u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    setFxEmitterRate(0, c.rate);
    EXPECT_EQ(emitter->getMinParticlesPerSecond(), c.min);
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), c.max);
  }
  setFxEmitterRate(7, 25);  // no emitter there: nothing happens
}

// On purpose: only the first gravity other than zero counts, as on Windows.
TEST_F(FxEmitters, OnlyTheFirstGravityCounts) {
  addFxEmitter(0, "spark.png", 1, 1000, 0, 1, 1, 1);
  FxEmitterRecord* fx = getFxEmitter(0);
  // A zero gravity adds no affector and leaves gravityAdded at 0, so a later non-zero gravity
  // still counts as the first.
  setFxEmitterGravity(0, {0, 0, 0});
  EXPECT_EQ(fx->gravityAdded, 0);
  EXPECT_EQ(fx->node->getAffectors().getSize(), 1u);
  setFxEmitterGravity(0, {0, -20, 0});
  EXPECT_EQ(fx->gravityAdded, 1);
  ASSERT_EQ(fx->node->getAffectors().getSize(), 2u);
  // The newest affector is last, after the fade-out that was made at creation.
  auto* gravity = static_cast<scene::IParticleGravityAffector*>(*fx->node->getAffectors().getLast());
  EXPECT_EQ(gravity->getType(), scene::EPAT_GRAVITY);
  // The scene's -20 reaches the affector as one tenth of itself, -2, with a force-lost time of
  // 100000.
  EXPECT_EQ(gravity->getGravity(), core::vector3df(0, -2, 0));
  EXPECT_FLOAT_EQ(gravity->getTimeForceLost(), 100000.0f);
  // A second non-zero gravity changes neither the affector count nor the gravity of the affector
  // already added.
  setFxEmitterGravity(0, {0, -50, 0});
  EXPECT_EQ(fx->node->getAffectors().getSize(), 2u);
  EXPECT_EQ(gravity->getGravity(), core::vector3df(0, -2, 0));
}
