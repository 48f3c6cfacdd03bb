// particle_box_emitter: the box particle emitter that particle-system nodes are given in
// place of the engine's own. It emits at random points of a box like the engine's, and in
// addition stops after a total number of particles, caps one burst at four times the
// maximum rate, and forgets accumulated time when its maximum rate is set to 0.
// It makes no particle that could never be drawn: it keeps count of what its node holds
// and stops at what a node can hold, and all emitters together stop at a fixed total, so
// a scene cannot make the program allocate without end.
// Needs the engine's particle interfaces and lehmer_random for its draws.
#pragma once

#include <irrlicht/irrlicht.h>

// The most particles one particle-system node holds: it draws them from one buffer with
// 16-bit indices, four vertices a particle (16250 x 4 = 65000 of 65536), and drops what a
// burst brings beyond that.
constexpr irr::u32 PARTICLES_PER_NODE = 16250;

// The most particles all nodes together may come to hold: 64 full nodes. A node keeps the
// memory of the most particles it ever held (about 300 bytes each with their vertices and
// the emitter's copy), so this bounds particle memory at about 310 MB.
constexpr irr::u32 PARTICLES_IN_ALL = 64 * PARTICLES_PER_NODE;

// Particles that the emitters alive now have reserved: for each, the most its node held.
irr::u32 particlesReservedInAll();

class CParticleBoxEmitter : public irr::scene::IParticleBoxEmitter {
 public:
  CParticleBoxEmitter(const irr::core::aabbox3df& box, const irr::core::vector3df& direction,
                      irr::u32 minParticlesPerSecond, irr::u32 maxParticlesPerSecond,
                      irr::video::SColor minStartColor, irr::video::SColor maxStartColor,
                      irr::u32 lifeTimeMin, irr::u32 lifeTimeMax, irr::s32 maxAngleDegrees,
                      const irr::core::dimension2df& minStartSize,
                      const irr::core::dimension2df& maxStartSize);
  ~CParticleBoxEmitter() override;

  // Makes the particles due after `timeSinceLastCall` ms; returns how many, in outArray.
  irr::s32 emitt(irr::u32 now, irr::u32 timeSinceLastCall,
                 irr::scene::SParticle*& outArray) override;

  void setDirection(const irr::core::vector3df& newDirection) override { Direction = newDirection; }
  void setMinParticlesPerSecond(irr::u32 minPPS) override { MinParticlesPerSecond = minPPS; }
  // A maximum of 0 also drops the time gathered so far, so a later rate starts without a burst.
  void setMaxParticlesPerSecond(irr::u32 maxPPS) override;
  void setMinStartColor(const irr::video::SColor& color) override { MinStartColor = color; }
  void setMaxStartColor(const irr::video::SColor& color) override { MaxStartColor = color; }
  void setMaxStartSize(const irr::core::dimension2df& size) override { MaxStartSize = size; }
  void setMinStartSize(const irr::core::dimension2df& size) override { MinStartSize = size; }
  void setMinLifeTime(irr::u32 lifeTimeMin) override { MinLifeTime = lifeTimeMin; }
  void setMaxLifeTime(irr::u32 lifeTimeMax) override { MaxLifeTime = lifeTimeMax; }
  void setMaxAngleDegrees(irr::s32 maxAngleDegrees) override { MaxAngleDegrees = maxAngleDegrees; }

  const irr::core::vector3df& getDirection() const override { return Direction; }
  irr::u32 getMinParticlesPerSecond() const override { return MinParticlesPerSecond; }
  irr::u32 getMaxParticlesPerSecond() const override { return MaxParticlesPerSecond; }
  const irr::video::SColor& getMinStartColor() const override { return MinStartColor; }
  const irr::video::SColor& getMaxStartColor() const override { return MaxStartColor; }
  const irr::core::dimension2df& getMaxStartSize() const override { return MaxStartSize; }
  const irr::core::dimension2df& getMinStartSize() const override { return MinStartSize; }
  irr::u32 getMinLifeTime() const override { return MinLifeTime; }
  irr::u32 getMaxLifeTime() const override { return MaxLifeTime; }
  irr::s32 getMaxAngleDegrees() const override { return MaxAngleDegrees; }
  irr::scene::E_PARTICLE_EMITTER_TYPE getType() const override { return irr::scene::EPET_BOX; }

  void setBox(const irr::core::aabbox3df& box) override { Box = box; }
  const irr::core::aabbox3df& getBox() const override { return Box; }

  // Total number of particles this emitter may emit; -1 for no limit.
  void setMaxParticleCount(irr::s32 count) { MaxParticleCount = count; }
  // Lets a limited emitter emit its number of particles once more.
  void resetEmittedCount() { Emitted = 0; }

  irr::s32 getMaxParticleCount() const { return MaxParticleCount; }
  irr::u32 getEmittedCount() const { return Emitted; }
  // Particles that were due but not made because a node or all of them were full.
  irr::u64 getWithheldCount() const { return Withheld; }
  // Particles its node held after the last burst, and the most it ever held.
  irr::u32 getHeldCount() const { return EndTimes.size(); }
  irr::u32 getMostHeld() const { return MostHeld; }

  void serializeAttributes(irr::io::IAttributes* out,
                           irr::io::SAttributeReadWriteOptions* options = 0) const override;
  void deserializeAttributes(irr::io::IAttributes* in,
                             irr::io::SAttributeReadWriteOptions* options = 0) override;

 private:
  irr::core::array<irr::scene::SParticle> Particles;
  irr::core::aabbox3df Box;
  irr::core::vector3df Direction;
  irr::core::dimension2df MaxStartSize, MinStartSize;
  irr::u32 MinParticlesPerSecond, MaxParticlesPerSecond;
  irr::video::SColor MinStartColor, MaxStartColor;
  irr::u32 MinLifeTime, MaxLifeTime;
  irr::u32 Time = 0;
  irr::u32 Emitted = 0;
  irr::s32 MaxAngleDegrees;
  irr::s32 MaxParticleCount = -1;
  // End times of the particles its node holds: the node lets a particle go once its end
  // time is past, at every update, whether it emits then or not.
  irr::core::array<irr::u32> EndTimes;
  irr::u32 MostHeld = 0;
  irr::u64 Withheld = 0;

  // How many of `due` particles there is room for, after forgetting those the node let go
  // at its update at `lastUpdate`.
  irr::u32 roomFor(irr::u32 lastUpdate, irr::u64 due);
  // Counts `made` new particles as held until their end times.
  void hold(irr::u32 made);
};

// Makes a box emitter (reference count 1, the caller drops it) with the engine's defaults,
// to be handed to a particle-system node with setEmitter.
CParticleBoxEmitter* createParticleBoxEmitter(
    const irr::core::aabbox3df& box = irr::core::aabbox3df(-10, 28, -10, 10, 30, 10),
    const irr::core::vector3df& direction = irr::core::vector3df(0.0f, 0.03f, 0.0f),
    irr::u32 minParticlesPerSecond = 5, irr::u32 maxParticlesPerSecond = 10,
    irr::video::SColor minStartColor = irr::video::SColor(255, 0, 0, 0),
    irr::video::SColor maxStartColor = irr::video::SColor(255, 255, 255, 255),
    irr::u32 lifeTimeMin = 2000, irr::u32 lifeTimeMax = 4000, irr::s32 maxAngleDegrees = 0,
    const irr::core::dimension2df& minStartSize = irr::core::dimension2df(5.0f, 5.0f),
    const irr::core::dimension2df& maxStartSize = irr::core::dimension2df(5.0f, 5.0f));
