// Engine additions: cost of one emitter burst and of the CPU copy of one cube face.
#include <benchmark/benchmark.h>

#include <irrlicht/irrlicht.h>

#include <vector>

#include "engine/cube_texture.h"
#include "engine/particle_box_emitter.h"

using namespace irr;

// A frame's update of a busy emitter (rate 100 to 200, 16 ms, turned directions, sizes).
static void BM_EmitFrame(benchmark::State& state) {
  CParticleBoxEmitter* emitter = createParticleBoxEmitter(
      core::aabbox3df(-5, -5, -5, 5, 5, 5), core::vector3df(0, 0.03f, 0), 100, 200,
      video::SColor(0, 255, 255, 255), video::SColor(0, 255, 255, 255), 1000, 2000, 30,
      core::dimension2df(2, 2), core::dimension2df(4, 4));
  scene::SParticle* out = nullptr;
  u32 now = 0, particles = 0;
  for (auto _ : state) {
    now += 16;
    particles += emitter->emitt(now, 16, out);
    benchmark::DoNotOptimize(out);
  }
  state.counters["particles/call"] =
      benchmark::Counter(particles, benchmark::Counter::kAvgIterations);
  emitter->drop();
}
BENCHMARK(BM_EmitFrame);

// The largest burst there can be: 4 x 200 particles after a long pause.
static void BM_EmitCappedBurst(benchmark::State& state) {
  CParticleBoxEmitter* emitter = createParticleBoxEmitter(
      core::aabbox3df(-5, -5, -5, 5, 5, 5), core::vector3df(0, 0.03f, 0), 200, 200,
      video::SColor(0, 255, 255, 255), video::SColor(0, 255, 255, 255), 1000, 2000, 30,
      core::dimension2df(2, 2), core::dimension2df(4, 4));
  scene::SParticle* out = nullptr;
  u32 now = 0;
  for (auto _ : state) {
    now += 60000;
    benchmark::DoNotOptimize(emitter->emitt(now, 60000, out));
  }
  emitter->drop();
}
BENCHMARK(BM_EmitCappedBurst);

// One face of a JPEG cube map (no alpha, so every texel goes through getPixel), at the
// face's own size and scaled down to the edge below.
static void BM_CubeFaceCopy(benchmark::State& state) {
  IrrlichtDevice* device = createDevice(video::EDT_NULL);
  const u32 size = static_cast<u32>(state.range(0));
  video::IImage* face =
      device->getVideoDriver()->createImage(video::ECF_R8G8B8, core::dimension2du(size, size));
  face->fill(video::SColor(255, 10, 20, 30));
  const u32 edge = cubeEdgeLength(size);
  std::vector<u32> texels(static_cast<size_t>(edge) * edge);
  for (auto _ : state) {
    copyCubeFace(face, video::ECF_A8R8G8B8, edge, texels.data(), edge);
    benchmark::DoNotOptimize(texels.data());
  }
  state.counters["texels/s"] = benchmark::Counter(static_cast<double>(edge) * edge,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  face->drop();
  device->drop();
}
BENCHMARK(BM_CubeFaceCopy)->Arg(512)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
