// One shader material's translation, the sample's pulse.hlsl, as the program makes it: the
// compiler runs in a worker of the contained service. The argument is the memory the program
// holds besides (MiB, all of it used), as a program with a GL context and loaded scenes does:
// the workers were started before it grew, so the cost does not grow with it. "containment" is
// a job that does nothing, the round trip alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contained/contained_service.h"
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

void answerNothing(const ContainedInput*, ContainedOutput*) {}

const int kNothing = registerContainedTask(answerNothing, {5000, 256u << 20, 1u << 20});

void containment(benchmark::State& state) {
  holdMemory(state);
  ContainedJob job;
  job.task = kNothing;
  for (auto _ : state) {
    ContainedAnswer answer;
    runContainedJob(&job, &answer);
    if (answer.outcome != CONTAINED_DONE) state.SkipWithError("no answer");
  }
}
BENCHMARK(containment)->Arg(0)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  startContainedService();  // as the program does first, while it is small
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
