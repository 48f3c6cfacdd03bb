// HLSL constants set by name at one draw: twenty constants of a busy material (sixteen
// matrices, four vectors) found in the per-program table, filled and handed to the engine.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shader_translation/hlsl_constants.h"

namespace {

// Engine services that take every constant and do nothing with it.
class IdleServices : public irr::video::IMaterialRendererServices {
 public:
  // Every named setter reports success and keeps nothing, so the timing covers only the lookup and
  // filling done by HlslConstantServices.
  void setBasicRenderStates(const irr::video::SMaterial&, const irr::video::SMaterial&, bool) override {}
  bool setVertexShaderConstant(const irr::c8*, const irr::f32*, int) override { return true; }
  bool setVertexShaderConstant(const irr::c8*, const bool*, int) override { return true; }
  bool setVertexShaderConstant(const irr::c8*, const irr::s32*, int) override { return true; }
  void setVertexShaderConstant(const irr::f32*, irr::s32, irr::s32) override {}
  bool setPixelShaderConstant(const irr::c8*, const irr::f32*, int) override { return true; }
  bool setPixelShaderConstant(const irr::c8*, const bool*, int) override { return true; }
  bool setPixelShaderConstant(const irr::c8*, const irr::s32*, int) override { return true; }
  void setPixelShaderConstant(const irr::f32*, irr::s32, irr::s32) override {}
  irr::video::IVideoDriver* getVideoDriver() override { return nullptr; }
};

void setTwentyConstants(benchmark::State& state) {
  std::vector<HlslConstant> table;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    HlslConstant c;
    // The index carries on across both kinds, giving Matrix0 to Matrix15 and then Vector16 to
    // Vector19.
    c.name = (i < 16 ? "Matrix" : "Vector") + std::to_string(i);
    // Odd indices are pixel-stage constants and even ones vertex-stage, so ten of each.
    c.pixel = i % 2;
    c.uniform = std::string(c.pixel ? "volq_ps" : "volq_vs") + std::to_string(i) + "_" + c.name;
    // A matrix takes 16 floats and a vector 4.
    c.floats = i < 16 ? 16 : 4;
    table.push_back(c);
    names.push_back(c.name);
  }
  HlslConstantValues values(table);
  IdleServices engine;
  HlslConstantServices services(&engine, &values);
  // One buffer of 16 floats serves every call; the vectors are handed the same buffer with a count
  // of 1.
  float floats[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      // The setter is picked by the same parity as c.pixel, so each name is set on the stage its
      // table entry names.
      bool done = i % 2 ? services.setPixelShaderConstant(names[i].c_str(), floats, i < 16 ? 16 : 1)
                        : services.setVertexShaderConstant(names[i].c_str(), floats, i < 16 ? 16 : 1);
      // Keeps each result alive so the call is not optimised away.
      benchmark::DoNotOptimize(done);
    }
  }
}
BENCHMARK(setTwentyConstants);

}  // namespace

BENCHMARK_MAIN();
