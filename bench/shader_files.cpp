// Shader files: reading a configuration block and translating HLSL programs to GLSL.
// Every surface that names a shader gets its own record and material, so both costs are
// paid once per such surface while a scene loads.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "material/shader_file.h"
#include "shader_translation/hlsl_translate.h"

static std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source tree, from where this file was compiled.
static std::string sourceTree() {
  std::string file = __FILE__;
  return file.substr(0, file.rfind("/bench/"));
}

// A shader file with a full block: 20 variables, textures and configuration lines.
static void BM_ShaderCreate(benchmark::State& state) {
  std::string path = "/tmp/bench_shader_files.hlsl";
  std::string text = "// [VOLQ_BEGIN]\n// function: vertexMain: vs;\n// config: baseMaterial: transparent;\n";
  for (int i = 0; i < 4; ++i) text += "// texture: " + std::to_string(i) + ": layer" + std::to_string(i) + ".png;\n";
  for (int i = 0; i < 20; ++i) text += "// float4: v" + std::to_string(i) + ": 1,2,3,4: both;\n";
  text += "// [VOLQ_END]\nfloat4 v0;\n";
  std::ofstream(path) << text;
  // The block's echo goes to /dev/null while timing, so the terminal does not dominate.
  fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  for (auto _ : state) {
    ShaderRecord* record = shaderCreate(path.c_str());
    benchmark::DoNotOptimize(record);
    free(record);
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
}
BENCHMARK(BM_ShaderCreate);

// Both programs of an HLSL file to GLSL.
static void translateFile(benchmark::State& state, const std::string& path, const char* vsProfile,
                          const char* psProfile) {
  std::string text = readText(path);
  HlslStageSource vertex = {text.data(), text.size(), path.c_str(), "vertexMain", vsProfile};
  HlslStageSource pixel = {text.data(), text.size(), path.c_str(), "pixelMain", psProfile};
  for (auto _ : state) {
    HlslTranslation translation;
    std::string errors;
    if (translateHlsl(&vertex, &pixel, &translation, &errors) != 0) state.SkipWithError(errors.c_str());
    benchmark::DoNotOptimize(translation);
  }
}

static void BM_TranslateEngineExample(benchmark::State& state) {
  translateFile(state, "/usr/share/doc/libirrlicht-dev/media/d3d9.hlsl", "vs_1_1", "ps_2_0");
}
BENCHMARK(BM_TranslateEngineExample)->Unit(benchmark::kMillisecond);

static void BM_TranslateManyFeatures(benchmark::State& state) {
  translateFile(state, sourceTree() + "/tests/shader_translation/fixtures/shaders/many_features.hlsl",
                "vs_3_0", "ps_3_0");
}
BENCHMARK(BM_TranslateManyFeatures)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
