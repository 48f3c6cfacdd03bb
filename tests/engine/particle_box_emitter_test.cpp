// Box emitter: bursts, the total limit, the burst cap, the rate-0 reset, particle fields
// and the attribute clamps; the random sequence against its published values; what one
// node and all nodes hold, read back from the engine's own particle node on the null driver.
#include "engine/particle_box_emitter.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/lehmer_random.h"

using namespace irr;

namespace {

// An emitter at a fixed rate, everything else at the engine's defaults.
CParticleBoxEmitter* emitterAtRate(u32 rate) {
  return createParticleBoxEmitter(core::aabbox3df(-1, -1, -1, 1, 1, 1),
                                  core::vector3df(0, 1, 0), rate, rate);
}

enum class Op { Emit, SetRate, SetLimit, Reset };

struct Step {
  Op op;
  s32 value;       // ms for Emit, rate for SetRate, limit for SetLimit
  s32 expected;    // particles expected from each Emit
  int repeat;
};

struct EmitCase {
  const char* name;
  u32 rate;
  std::vector<Step> steps;
};

}  // namespace

TEST(ParticleBoxEmitter, BurstsLimitCapAndRateZeroFollowTheirRules) {
  const std::vector<EmitCase> cases = {
      {"limit 200 at 100/s in 40 ms updates, then reset",
       100,
       {{Op::SetLimit, 200, 0, 1},
        {Op::Emit, 40, 4, 50},
        {Op::Emit, 40, 0, 20},
        {Op::Reset, 0, 0, 1},
        // the 800 ms held while silenced come out first, then 4 a time up to 200 more
        {Op::Emit, 40, 84, 1},
        {Op::Emit, 40, 4, 29},
        {Op::Emit, 40, 0, 5}}},
      {"limit 10 with 7 emitted cuts a burst of 5 to 3",
       100,
       {{Op::SetLimit, 10, 0, 1},
        {Op::Emit, 70, 7, 1},
        {Op::Emit, 50, 3, 1},
        {Op::Emit, 50, 0, 5}}},
      {"10 s without update at maximum 50 gives 4 x 50", 50, {{Op::Emit, 10000, 200, 1}}},
      {"rate 0 drops the time gathered before it",
       1,
       {{Op::Emit, 900, 0, 1},
        {Op::SetRate, 0, 0, 1},
        {Op::SetRate, 100, 0, 1},
        {Op::Emit, 40, 4, 1}}},
      {"time gathered at a nonzero rate stays",
       1,
       {{Op::Emit, 900, 0, 1}, {Op::SetRate, 100, 0, 1}, {Op::Emit, 40, 94, 1}}},
      {"minimum and maximum 0 never emit",
       0,
       {{Op::Emit, 40, 0, 10}, {Op::Emit, 100000, 0, 1}}},
      {"limit -1 lets a silenced emitter go on",
       100,
       {{Op::SetLimit, 4, 0, 1},
        {Op::Emit, 40, 4, 1},
        {Op::Emit, 40, 0, 1},
        {Op::SetLimit, -1, 0, 1},
        {Op::Emit, 40, 8, 1},
        {Op::Emit, 40, 4, 3}}},
      {"a larger limit releases the time held while silenced",
       100,
       {{Op::SetLimit, 4, 0, 1},
        {Op::Emit, 40, 4, 1},
        {Op::Emit, 40, 0, 2},
        {Op::SetLimit, 100, 0, 1},
        {Op::Emit, 40, 12, 1}}},
      {"limit 0 silences at once", 100, {{Op::SetLimit, 0, 0, 1}, {Op::Emit, 40, 0, 3}}},
  };

  for (const EmitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CParticleBoxEmitter* emitter = emitterAtRate(c.rate);
    u32 now = 0;
    int stepIndex = 0;
    for (const Step& step : c.steps) {
      for (int i = 0; i < step.repeat; ++i) {
        switch (step.op) {
          case Op::Emit: {
            now += static_cast<u32>(step.value);
            scene::SParticle* out = nullptr;
            s32 n = emitter->emitt(now, static_cast<u32>(step.value), out);
            ASSERT_EQ(n, step.expected) << "step " << stepIndex << " call " << i;
            if (n > 0) ASSERT_NE(out, nullptr);
            break;
          }
          case Op::SetRate:
            emitter->setMinParticlesPerSecond(static_cast<u32>(step.value));
            emitter->setMaxParticlesPerSecond(static_cast<u32>(step.value));
            break;
          case Op::SetLimit: emitter->setMaxParticleCount(step.value); break;
          case Op::Reset: emitter->resetEmittedCount(); break;
        }
      }
      ++stepIndex;
    }
    emitter->drop();
  }
}

TEST(ParticleBoxEmitter, LimitCountsEveryParticleHandedOut) {
  CParticleBoxEmitter* emitter = emitterAtRate(100);
  emitter->setMaxParticleCount(200);
  u32 total = 0;
  scene::SParticle* out = nullptr;
  for (u32 t = 1; t <= 400; ++t) total += emitter->emitt(t * 37, 37, out);
  EXPECT_EQ(total, 200u);
  EXPECT_EQ(emitter->getEmittedCount(), 200u);
  emitter->drop();
}

TEST(LehmerRandom, FollowsTheMinimalStandardSequence) {
  lehmerReset(1);
  EXPECT_EQ(lehmerRandom(), 16807);
  EXPECT_EQ(lehmerRandom(), 282475249);
  EXPECT_EQ(lehmerRandom(), 1622650073);
  // Park and Miller's check: the 10000th number from seed 1.
  lehmerReset(1);
  int32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = lehmerRandom();
  EXPECT_EQ(value, 1043618065);
  // A zero seed would stick at 0; it restarts the default sequence instead.
  lehmerReset(0);
  int32_t fromZero = lehmerRandom();
  lehmerReset();
  EXPECT_EQ(fromZero, lehmerRandom());
  EXPECT_GT(fromZero, 0);
}

TEST(ParticleBoxEmitter, ParticleFieldsDrawInTheirOrder) {
  const core::aabbox3df box(-1, -2, -3, 4, 6, 8);
  const core::vector3df direction(0.5f, 0.25f, 0.0f);
  const video::SColor minColor(0, 0, 0, 0), maxColor(200, 250, 100, 50);
  const core::dimension2df minSize(2, 4), maxSize(10, 20);
  CParticleBoxEmitter* emitter = createParticleBoxEmitter(
      box, direction, 100, 100, minColor, maxColor, 1000, 1500, 30, minSize, maxSize);

  const u32 now = 5000;
  lehmerReset(12345);
  scene::SParticle* out = nullptr;
  ASSERT_EQ(emitter->emitt(now, 12, out), 1);  // 12 ms at 100/s: one particle
  const scene::SParticle p = out[0];

  // The same draws, in the order the emitter takes them.
  lehmerReset(12345);
  std::vector<int32_t> r;
  for (int i = 0; i < 9; ++i) r.push_back(lehmerRandom());

  EXPECT_FLOAT_EQ(p.pos.X, -1 + std::fmod(static_cast<f32>(r[0]), 5.0f));
  EXPECT_FLOAT_EQ(p.pos.Y, -2 + std::fmod(static_cast<f32>(r[1]), 8.0f));
  EXPECT_FLOAT_EQ(p.pos.Z, -3 + std::fmod(static_cast<f32>(r[2]), 11.0f));
  EXPECT_TRUE(box.isPointInside(p.pos));

  core::vector3df turned = direction;
  turned.rotateXYBy(r[3] % 60 - 30);
  turned.rotateYZBy(r[4] % 60 - 30);
  turned.rotateXZBy(r[5] % 60 - 30);
  EXPECT_TRUE(p.vector.equals(turned)) << p.vector.X << " " << p.vector.Y << " " << p.vector.Z;
  EXPECT_NEAR(p.vector.getLength(), direction.getLength(), 1e-5);
  EXPECT_TRUE(p.startVector.equals(p.vector));

  EXPECT_EQ(p.startTime, now);
  EXPECT_EQ(p.endTime, now + 1000 + static_cast<u32>(r[6]) % 500);

  const f32 colorPart = (r[7] % 100) / 100.0f;
  EXPECT_EQ(p.color.color, minColor.getInterpolated(maxColor, colorPart).color);
  EXPECT_EQ(p.startColor.color, p.color.color);

  const f32 sizePart = (r[8] % 100) / 100.0f;
  EXPECT_FLOAT_EQ(p.size.Width, 10 * (1 - sizePart) + 2 * sizePart);
  EXPECT_FLOAT_EQ(p.size.Height, 20 * (1 - sizePart) + 4 * sizePart);
  EXPECT_EQ(p.startSize, p.size);

  // Without turn, spread or size range a particle takes fewer draws: pos, colour only.
  emitter->setMaxAngleDegrees(0);
  emitter->setMaxLifeTime(1000);
  emitter->setMaxStartSize(minSize);
  lehmerReset(777);
  ASSERT_EQ(emitter->emitt(now, 12, out), 1);
  EXPECT_TRUE(out[0].vector.equals(direction));
  EXPECT_EQ(out[0].endTime, now + 1000);
  EXPECT_EQ(out[0].size, minSize);
  const int32_t next = lehmerRandom();
  lehmerReset(777);
  for (int i = 0; i < 4; ++i) lehmerRandom();
  EXPECT_EQ(lehmerRandom(), next);
  emitter->drop();
}

TEST(ParticleBoxEmitter, FlatBoxAxisKeepsItsEdge) {
  CParticleBoxEmitter* emitter = createParticleBoxEmitter(
      core::aabbox3df(-1, 3, -1, 1, 3, 1), core::vector3df(0, 1, 0), 100, 100);
  scene::SParticle* out = nullptr;
  ASSERT_EQ(emitter->emitt(1000, 1000, out), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(out[i].pos.Y, 3.0f);
  emitter->drop();
}

TEST(ParticleBoxEmitter, AttributesRoundTripWithTheirClamps) {
  IrrlichtDevice* device = createDevice(video::EDT_NULL);
  ASSERT_NE(device, nullptr);
  io::IAttributes* attributes = device->getFileSystem()->createEmptyAttributes();

  struct AttributeCase {
    const char* name;
    core::vector3df halfSize, direction;
    s32 minRate, maxRate, minLife, maxLife;
    core::aabbox3df box;
    core::vector3df wantDirection;
    u32 wantMinRate, wantMaxRate, wantMinLife, wantMaxLife;
  };
  const AttributeCase cases[] = {
      {"values in range", {1, 2, 3}, {0, 1, 0}, 10, 20, 100, 200,
       {-1, -2, -3, 1, 2, 3}, {0, 1, 0}, 10, 20, 100, 200},
      {"flat box, zero direction, rates out of range", {0, -1, 2}, {0, 0, 0}, 0, 500, 300, 100,
       {-1, -1, -2, 1, 1, 2}, {0, 0.01f, 0}, 1, 200, 300, 300},
      {"minimum above maximum", {1, 1, 1}, {1, 0, 0}, 300, 250, 0, 0,
       {-1, -1, -1, 1, 1, 1}, {1, 0, 0}, 200, 200, 0, 0},
      {"negative rates and lifetimes", {1, 1, 1}, {1, 0, 0}, -5, -3, -100, -50,
       {-1, -1, -1, 1, 1, 1}, {1, 0, 0}, 1, 1, 0, 0},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.name);
    attributes->clear();
    attributes->addVector3d("Box", c.halfSize);
    attributes->addVector3d("Direction", c.direction);
    attributes->addInt("MinParticlesPerSecond", c.minRate);
    attributes->addInt("MaxParticlesPerSecond", c.maxRate);
    attributes->addColor("MinStartColor", video::SColor(1, 2, 3, 4));
    attributes->addColor("MaxStartColor", video::SColor(5, 6, 7, 8));
    attributes->addInt("MinLifeTime", c.minLife);
    attributes->addInt("MaxLifeTime", c.maxLife);
    attributes->addInt("MaxAngleDegrees", 45);

    CParticleBoxEmitter* emitter = createParticleBoxEmitter();
    emitter->setMaxParticleCount(7);
    emitter->deserializeAttributes(attributes);
    EXPECT_EQ(emitter->getBox().MinEdge, c.box.MinEdge);
    EXPECT_EQ(emitter->getBox().MaxEdge, c.box.MaxEdge);
    EXPECT_EQ(emitter->getDirection(), c.wantDirection);
    EXPECT_EQ(emitter->getMinParticlesPerSecond(), c.wantMinRate);
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), c.wantMaxRate);
    EXPECT_EQ(emitter->getMinStartColor().color, video::SColor(1, 2, 3, 4).color);
    EXPECT_EQ(emitter->getMaxStartColor().color, video::SColor(5, 6, 7, 8).color);
    EXPECT_EQ(emitter->getMinLifeTime(), c.wantMinLife);
    EXPECT_EQ(emitter->getMaxLifeTime(), c.wantMaxLife);
    EXPECT_EQ(emitter->getMaxAngleDegrees(), 45);
    EXPECT_EQ(emitter->getMaxParticleCount(), 7);  // the limit is no attribute

    // Written back, the box is its half size again and the order is the documented one.
    io::IAttributes* written = device->getFileSystem()->createEmptyAttributes();
    emitter->serializeAttributes(written);
    const char* names[] = {"Box", "Direction", "MinParticlesPerSecond", "MaxParticlesPerSecond",
                           "MinStartColor", "MaxStartColor", "MinLifeTime", "MaxLifeTime",
                           "MaxAngleDegrees"};
    ASSERT_EQ(written->getAttributeCount(), 9u);
    for (u32 i = 0; i < 9; ++i) EXPECT_STREQ(written->getAttributeName(i), names[i]);
    EXPECT_EQ(written->getAttributeAsVector3d("Box"), c.box.MaxEdge);
    EXPECT_EQ(written->getAttributeAsInt("MaxParticlesPerSecond"), static_cast<s32>(c.wantMaxRate));
    written->drop();
    emitter->drop();
  }
  attributes->drop();
  device->drop();
}

namespace {

// Heap bytes in use now, large blocks (mapped on their own) included.
size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A particle node drawn on the null driver at engine times set by hand; the driver counts
// two triangles for every particle the node holds when it draws.
struct NullScene {
  IrrlichtDevice* device = createDevice(video::EDT_NULL);
  video::IVideoDriver* driver = device->getVideoDriver();
  scene::ISceneManager* scene = device->getSceneManager();

  NullScene() {
    device->getTimer()->stop();
    scene->addCameraSceneNode(nullptr, core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
  }
  ~NullScene() { device->drop(); }

  // A node with a box emitter of `rate` particles a second living exactly `life` ms.
  CParticleBoxEmitter* addEmitter(u32 rate, u32 life, s32 limit) {
    scene::IParticleSystemSceneNode* node = scene->addParticleSystemSceneNode(false);
    node->setAutomaticCulling(scene::EAC_OFF);
    CParticleBoxEmitter* emitter = createParticleBoxEmitter(
        core::aabbox3df(-1, -1, -1, 1, 1, 1), core::vector3df(0, 0, 0), rate, rate,
        video::SColor(255, 255, 255, 255), video::SColor(255, 255, 255, 255), life, life);
    emitter->setMaxParticleCount(limit);
    node->setEmitter(emitter);
    emitter->drop();
    return emitter;
  }

  // Draws the frame at engine time `ms`; the number of particles drawn.
  u32 drawAt(u32 ms) {
    device->getTimer()->setTime(ms);
    driver->beginScene(true, true, video::SColor(0));
    scene->drawAll();
    driver->endScene();
    return driver->getPrimitiveCountDrawn(0) / 2;
  }
};

}  // namespace

TEST(ParticleBoxEmitter, BillionPerSecondKeepsOneFullNodeAndBoundedMemory) {
  NullScene s;
  CParticleBoxEmitter* emitter = s.addEmitter(1000000000u, 1000, -1);
  const size_t heapAtStart = heapInUse();

  // Frames every 16 ms for a minute. The node starts its clock at the first frame; from the
  // second on it is full. A generation born at t lives to t + 1000 and is let go at the first
  // frame after that, 1040 ms, then every 1024 ms: that frame draws nothing, the next one is
  // full again.
  size_t heapAfterTwoSeconds = 0, mostHeap = 0;
  for (u32 t = 16; t <= 60000; t += 16) {
    const bool empty = t == 16 || (t >= 1040 && (t - 1040) % 1024 == 0);
    ASSERT_EQ(s.drawAt(t), empty ? 0u : PARTICLES_PER_NODE) << "at " << t << " ms";
    ASSERT_LE(emitter->getHeldCount(), PARTICLES_PER_NODE);
    mostHeap = std::max(mostHeap, heapInUse());
    // A node full of particles with its vertices is under 4 MB; the emitter's copy 1.1 MB.
    ASSERT_LT(mostHeap - heapAtStart, 8u << 20) << "at " << t << " ms";
    if (t == 2000) heapAfterTwoSeconds = mostHeap;
  }
  EXPECT_LT(mostHeap - heapAfterTwoSeconds, 64u << 10);
  EXPECT_EQ(emitter->getMostHeld(), PARTICLES_PER_NODE);
  EXPECT_GT(emitter->getWithheldCount(), 0u);
  EXPECT_EQ(particlesReservedInAll(), PARTICLES_PER_NODE);
}

TEST(ParticleBoxEmitter, WithheldParticlesCountTowardsTheLimit) {
  NullScene s;
  // 16 ms at a billion a second is 16,000,000 due; the limit 2^31 - 1 is used up in the
  // 135th burst, 2.176 s in, while the generation born at 2.080 s still fills the node.
  CParticleBoxEmitter* emitter = s.addEmitter(1000000000u, 1000, 2147483647);
  for (u32 t = 16; t <= 4000; t += 16) {
    const u32 drawn = s.drawAt(t);
    ASSERT_LE(drawn, PARTICLES_PER_NODE);
    if (t == 2176) EXPECT_EQ(emitter->getEmittedCount(), 2147483647u);
    if (t == 3072) EXPECT_EQ(drawn, PARTICLES_PER_NODE);
    if (t == 3088) EXPECT_EQ(drawn, 0u);  // its last generation is gone and none follows
  }
  EXPECT_EQ(s.drawAt(4016), 0u);
}

TEST(ParticleBoxEmitter, AllNodesTogetherStopAtTheTotal) {
  NullScene s;
  const u32 fullNodes = PARTICLES_IN_ALL / PARTICLES_PER_NODE;  // 64
  std::vector<CParticleBoxEmitter*> emitters;
  for (u32 i = 0; i <= fullNodes; ++i) emitters.push_back(s.addEmitter(1000000000u, 100000, -1));
  s.drawAt(16);
  EXPECT_EQ(s.drawAt(32), PARTICLES_IN_ALL);
  EXPECT_EQ(s.drawAt(48), PARTICLES_IN_ALL);
  EXPECT_EQ(particlesReservedInAll(), PARTICLES_IN_ALL);
  u32 full = 0;
  for (CParticleBoxEmitter* e : emitters) full += e->getHeldCount() == PARTICLES_PER_NODE;
  EXPECT_EQ(full, fullNodes);
  EXPECT_EQ(emitters.back()->getHeldCount(), 0u);
  EXPECT_GT(emitters.back()->getWithheldCount(), 0u);

  // A node that goes gives its share back: the one left out fills up.
  for (scene::ISceneNode* node : s.scene->getRootSceneNode()->getChildren()) {
    if (node->getType() == scene::ESNT_PARTICLE_SYSTEM) {
      node->remove();
      break;
    }
  }
  EXPECT_EQ(particlesReservedInAll(), PARTICLES_IN_ALL - PARTICLES_PER_NODE);
  EXPECT_EQ(s.drawAt(64), PARTICLES_IN_ALL);
  EXPECT_EQ(emitters.back()->getHeldCount(), PARTICLES_PER_NODE);
}
