// Shader constants: the data of every variable of a record, computed again at each draw of a
// mesh buffer with the material (nothing is cached between draws).
#include <benchmark/benchmark.h>

#include <cstring>

#include "material/shader_constants.h"

// A record as full as a record gets: the first 18 automatic values and two literals.
static ShaderRecord busyRecord(int isHLSL) {
  ShaderRecord record;
  std::memset(&record, 0, sizeof record);
  record.isHLSL = isHLSL;
  for (int id = 0; id < SHADER_AUTO_COUNT && record.varCount < SHADER_VARIABLES_MAX - 2; ++id) {
    ShaderVariable* v = &record.variables[record.varCount++];
    v->isAuto = 1;
    int32_t word = id;
    std::memcpy(&v->value[0], &word, sizeof word);
    v->toVertex = 1;
  }
  for (int i = 0; i < 2; ++i) {
    ShaderVariable* v = &record.variables[record.varCount++];
    v->type = SHADER_FLOAT4;
    v->value[0] = 0.5f;
    v->toPixel = 1;
  }
  return record;
}

static void computeAll(benchmark::State& state, int isHLSL) {
  ShaderRecord record = busyRecord(isHLSL);
  irr::core::vector3df camera(1, 2, 3);
  irr::video::SLight light;
  ShaderDrawState draw;
  draw.projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.3f, 1.0f, 500.0f);
  draw.view.buildCameraLookAtMatrixLH(irr::core::vector3df(10, 20, -30), irr::core::vector3df(0, 0, 0),
                                      irr::core::vector3df(0, 1, 0));
  draw.world.setRotationDegrees(irr::core::vector3df(10, 40, 70));
  draw.cameraPosition = &camera;
  draw.lights[0] = &light;
  draw.lights[1] = &light;
  draw.time = 1.0f;
  float out[16];
  for (auto _ : state) {
    for (int i = 0; i < record.varCount; ++i) {
      benchmark::DoNotOptimize(shaderVariableData(&record.variables[i], record.isHLSL, &draw, out));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// One draw of an HLSL material with 18 automatic variables and 2 literals.
static void BM_HlslDrawConstants(benchmark::State& state) { computeAll(state, 1); }
BENCHMARK(BM_HlslDrawConstants);

// The same record as an assembly material (fewer values have a register form).
static void BM_AssemblyDrawConstants(benchmark::State& state) { computeAll(state, 0); }
BENCHMARK(BM_AssemblyDrawConstants);

BENCHMARK_MAIN();
