// One shader material's translation, the sample's pulse.hlsl, as the program makes it: the
// compiler runs in a contained child, so its cost grows with the program's size at the fork.
// The argument is the memory the program holds besides (MiB, all of it used), as a program
// with a GL context and loaded scenes does; "containment" is the child alone, with no work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/contained_run.h"
#include "shader_translation/hlsl_translate.h"

namespace {

// Memory the program holds while it translates.
std::vector<char> held;

void holdMemory(benchmark::State& state) {
  std::vector<char>((size_t)state.range(0) << 20, 1).swap(held);
}

std::string pulseShader() {
  std::ifstream in(VOLQ_SOURCE_DIR "/examples/sample/shaders/pulse.hlsl");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void translateMaterial(benchmark::State& state) {
  holdMemory(state);
  std::string text = pulseShader();
  HlslStageSource vertex = {text.data(), text.size(), "pulse.hlsl", "pulseVertex", "vs_1_1"};
  HlslStageSource pixel = {text.data(), text.size(), "pulse.hlsl", "pulsePixel", "ps_2_0"};
  for (auto _ : state) {
    HlslTranslation translation;
    std::string errors;
    if (translateHlsl(&vertex, &pixel, &translation, &errors) != 0) state.SkipWithError(errors.c_str());
  }
}
BENCHMARK(translateMaterial)->Arg(0)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void answerNothing(void*, std::string*) {}

void containment(benchmark::State& state) {
  holdMemory(state);
  const ContainmentLimits limits = {5000, 256u << 20, 1u << 20};
  for (auto _ : state) {
    std::string reply;
    if (runContained(answerNothing, nullptr, limits, &reply) != CONTAINED_DONE) state.SkipWithError("no answer");
  }
}
BENCHMARK(containment)->Arg(0)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
