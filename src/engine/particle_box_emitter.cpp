// particle_box_emitter: bursts of particles in a box, limited in total.
#include "engine/particle_box_emitter.h"

#include <cmath>
#include <cstdint>

#include "engine/lehmer_random.h"

using namespace irr;

CParticleBoxEmitter::CParticleBoxEmitter(const core::aabbox3df& box,
                                         const core::vector3df& direction,
                                         u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                         video::SColor minStartColor,
                                         video::SColor maxStartColor, u32 lifeTimeMin,
                                         u32 lifeTimeMax, s32 maxAngleDegrees,
                                         const core::dimension2df& minStartSize,
                                         const core::dimension2df& maxStartSize)
    : Box(box),
      Direction(direction),
      MaxStartSize(maxStartSize),
      MinStartSize(minStartSize),
      MinParticlesPerSecond(minParticlesPerSecond),
      MaxParticlesPerSecond(maxParticlesPerSecond),
      MinStartColor(minStartColor),
      MaxStartColor(maxStartColor),
      MinLifeTime(lifeTimeMin),
      MaxLifeTime(lifeTimeMax),
      MaxAngleDegrees(maxAngleDegrees) {}

namespace {
// The sum of every living emitter's MostHeld.
irr::u32 reservedInAll = 0;
}  // namespace

u32 particlesReservedInAll() { return reservedInAll; }

// Gives back what its node reserved; the node's memory goes with it.
CParticleBoxEmitter::~CParticleBoxEmitter() { reservedInAll -= MostHeld; }

// Stores the maximum rate; 0 also clears the gathered time.
void CParticleBoxEmitter::setMaxParticlesPerSecond(u32 maxPPS) {
  MaxParticlesPerSecond = maxPPS;
  if (maxPPS == 0) Time = 0;
}

namespace {

// One coordinate inside [minEdge, minEdge + extent); a flat axis keeps its edge.
f32 randomCoordinate(f32 minEdge, f32 extent) {
  f32 r = static_cast<f32>(lehmerRandom());
  if (extent == 0.0f) return minEdge;
  return minEdge + std::fmod(r, extent);
}

// A random turn in [-maxAngle, maxAngle) degrees; 64-bit so no limit overflows.
f64 randomTurn(s32 maxAngle) {
  int64_t span = 2 * static_cast<int64_t>(maxAngle);
  return static_cast<f64>(static_cast<int64_t>(lehmerRandom()) % span - maxAngle);
}

}  // namespace

// Accumulates time and hands out the particles that are due, within the burst cap and limit.
s32 CParticleBoxEmitter::emitt(u32 now, u32 timeSinceLastCall, scene::SParticle*& outArray) {
  Time += timeSinceLastCall;

  const u32 spread = MaxParticlesPerSecond - MinParticlesPerSecond;
  const f32 rate = static_cast<f32>(
      spread != 0 ? MinParticlesPerSecond + static_cast<u32>(lehmerRandom()) % spread
                  : MinParticlesPerSecond);
  const f32 interval = 1000.0f / rate;  // a rate of 0 gives an infinite interval

  const bool limited = MaxParticleCount != -1;
  if (limited && Emitted >= static_cast<u32>(MaxParticleCount)) return 0;
  if (!(static_cast<f32>(Time) > interval)) return 0;

  Particles.set_used(0);
  uint64_t amount = static_cast<uint64_t>(static_cast<f32>(Time) / interval + 0.5f);
  Time = 0;

  const uint64_t burstCap = 4 * static_cast<uint64_t>(MaxParticlesPerSecond);
  if (amount > burstCap) amount = burstCap;
  if (limited && amount > static_cast<u32>(MaxParticleCount) - Emitted)
    amount = static_cast<u32>(MaxParticleCount) - Emitted;
  // The limit counts what is due, drawn or not, as the node dropping a full burst's rest did.
  Emitted += static_cast<u32>(amount);
  const u32 lastUpdate = timeSinceLastCall <= now ? now - timeSinceLastCall : 0;
  const u32 made = roomFor(lastUpdate, amount);
  Withheld += amount - made;

  const core::vector3df extent = Box.MaxEdge - Box.MinEdge;
  Particles.set_used(made);  // grows to the largest burst exactly, never past a full node
  for (u32 i = 0; i < made; ++i) {
    scene::SParticle& p = Particles[i];
    p.pos.X = randomCoordinate(Box.MinEdge.X, extent.X);
    p.pos.Y = randomCoordinate(Box.MinEdge.Y, extent.Y);
    p.pos.Z = randomCoordinate(Box.MinEdge.Z, extent.Z);

    p.startTime = now;
    p.vector = Direction;
    if (MaxAngleDegrees != 0) {
      core::vector3df turned = Direction;
      turned.rotateXYBy(randomTurn(MaxAngleDegrees));
      turned.rotateYZBy(randomTurn(MaxAngleDegrees));
      turned.rotateXZBy(randomTurn(MaxAngleDegrees));
      p.vector = turned;
    }

    p.endTime = now + MinLifeTime;
    if (MaxLifeTime != MinLifeTime)
      p.endTime += static_cast<u32>(lehmerRandom()) % (MaxLifeTime - MinLifeTime);

    p.color = MinStartColor.getInterpolated(MaxStartColor, (lehmerRandom() % 100) / 100.0f);
    p.startColor = p.color;
    p.startVector = p.vector;

    if (MinStartSize == MaxStartSize) {
      p.size = MinStartSize;
    } else {
      const f32 f = (lehmerRandom() % 100) / 100.0f;
      p.size.Width = MaxStartSize.Width * (1.0f - f) + MinStartSize.Width * f;
      p.size.Height = MaxStartSize.Height * (1.0f - f) + MinStartSize.Height * f;
    }
    p.startSize = p.size;
  }
  hold(made);

  outArray = Particles.pointer();
  return static_cast<s32>(Particles.size());
}

// Room left in the node, and in all nodes beyond what this one reserved already.
u32 CParticleBoxEmitter::roomFor(u32 lastUpdate, u64 due) {
  for (u32 i = 0; i < EndTimes.size();) {
    if (EndTimes[i] < lastUpdate) {
      EndTimes[i] = EndTimes.getLast();
      EndTimes.set_used(EndTimes.size() - 1);
    } else {
      ++i;
    }
  }
  const u32 spare = PARTICLES_IN_ALL - reservedInAll;
  const u32 ceiling = core::min_(PARTICLES_PER_NODE, MostHeld + spare);
  const u32 room = ceiling > EndTimes.size() ? ceiling - EndTimes.size() : 0;
  return due < room ? static_cast<u32>(due) : room;
}

// The new particles are the first `made` of Particles.
void CParticleBoxEmitter::hold(u32 made) {
  const u32 held = EndTimes.size();
  EndTimes.set_used(held + made);
  for (u32 i = 0; i < made; ++i) EndTimes[held + i] = Particles[i].endTime;
  if (held + made > MostHeld) {
    reservedInAll += held + made - MostHeld;
    MostHeld = held + made;
  }
}

// Writes the box as its half size and the rates, colours, lifetimes and turn.
void CParticleBoxEmitter::serializeAttributes(io::IAttributes* out,
                                              io::SAttributeReadWriteOptions* options) const {
  core::vector3df halfSize = (Box.MaxEdge - Box.MinEdge) * 0.5f;
  out->addVector3d("Box", halfSize);
  out->addVector3d("Direction", Direction);
  out->addInt("MinParticlesPerSecond", static_cast<s32>(MinParticlesPerSecond));
  out->addInt("MaxParticlesPerSecond", static_cast<s32>(MaxParticlesPerSecond));
  out->addColor("MinStartColor", MinStartColor);
  out->addColor("MaxStartColor", MaxStartColor);
  out->addInt("MinLifeTime", static_cast<s32>(MinLifeTime));
  out->addInt("MaxLifeTime", static_cast<s32>(MaxLifeTime));
  out->addInt("MaxAngleDegrees", MaxAngleDegrees);
}

// Reads what serializeAttributes writes and pulls each value into a usable range.
void CParticleBoxEmitter::deserializeAttributes(io::IAttributes* in,
                                                io::SAttributeReadWriteOptions* options) {
  core::vector3df b = in->getAttributeAsVector3d("Box");
  if (!(b.X > 0)) b.X = 1.0f;
  if (!(b.Y > 0)) b.Y = 1.0f;
  if (!(b.Z > 0)) b.Z = 1.0f;
  Box.MinEdge = -b;
  Box.MaxEdge = b;

  Direction = in->getAttributeAsVector3d("Direction");
  if (Direction.getLength() == 0) Direction.set(0, 0.01f, 0);

  s32 maxRate = in->getAttributeAsInt("MaxParticlesPerSecond");
  s32 minRate = in->getAttributeAsInt("MinParticlesPerSecond");
  maxRate = core::s32_min(core::s32_max(maxRate, 1), 200);
  minRate = core::s32_min(core::s32_max(minRate, 1), maxRate);
  MaxParticlesPerSecond = static_cast<u32>(maxRate);
  MinParticlesPerSecond = static_cast<u32>(minRate);

  MinStartColor = in->getAttributeAsColor("MinStartColor");
  MaxStartColor = in->getAttributeAsColor("MaxStartColor");

  // A negative lifetime would wrap to weeks; it counts as 0.
  s32 minLife = core::s32_max(in->getAttributeAsInt("MinLifeTime"), 0);
  s32 maxLife = core::s32_max(in->getAttributeAsInt("MaxLifeTime"), minLife);
  MinLifeTime = static_cast<u32>(minLife);
  MaxLifeTime = static_cast<u32>(maxLife);

  MaxAngleDegrees = in->getAttributeAsInt("MaxAngleDegrees");
}

// The factory used wherever a particle-system node needs a box emitter.
CParticleBoxEmitter* createParticleBoxEmitter(const core::aabbox3df& box,
                                              const core::vector3df& direction,
                                              u32 minParticlesPerSecond,
                                              u32 maxParticlesPerSecond,
                                              video::SColor minStartColor,
                                              video::SColor maxStartColor, u32 lifeTimeMin,
                                              u32 lifeTimeMax, s32 maxAngleDegrees,
                                              const core::dimension2df& minStartSize,
                                              const core::dimension2df& maxStartSize) {
  return new CParticleBoxEmitter(box, direction, minParticlesPerSecond, maxParticlesPerSecond,
                                 minStartColor, maxStartColor, lifeTimeMin, lifeTimeMax,
                                 maxAngleDegrees, minStartSize, maxStartSize);
}
