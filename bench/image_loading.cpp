// Image loading: what one 1024 x 1024 JPEG or PNG costs the engine's own decoder in the
// program and the same decoder in a worker of the contained service (as an image, and as a
// texture with its smaller levels), and what loading the bundled sample demo costs with every
// image it names. Runs on the engine's null driver, so the figures leave out texture uploads.
// Wall time: work done in a worker is the program's wait.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/engine_singletons.h"
#include "null_engine.h"
#include "engine/contained_image.h"
#include "player/demo_player.h"

using namespace irr;

namespace {

// A 1024 x 1024 picture with smooth shading and fine detail, as a photograph has both, written
// by the engine's own writer for the name's extension; its path.
std::string writePicture(const char* name) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  video::IImage* image = driver->createImage(video::ECF_R8G8B8, core::dimension2du(1024, 1024));
  for (u32 y = 0; y < 1024; ++y)
    for (u32 x = 0; x < 1024; ++x)
      image->setPixel(x, y, video::SColor(255, x / 4, y / 4, ((x * 7) ^ (y * 13)) & 255));
  driver->writeImageToFile(image, path.c_str(), 90);
  image->drop();
  return path;
}

// One way of decoding an image file.
typedef video::IImage* (*Decoder)(const char* path);

// The engine's decoder, called in the program.
video::IImage* decodeInProgram(const char* path) { return driver->createImageFromFile(path); }

// The same decoder in a worker, the pixels handed back.
video::IImage* decodeInWorker(const char* path) { return decodeImageFile(driver, path); }

}  // namespace

static void BM_Decode(benchmark::State& state, const char* name, Decoder decode) {
  startNullEngine();
  std::string path = writePicture(name);
  for (auto _ : state) {
    video::IImage* image = decode(path.c_str());
    if (!image) {
      state.SkipWithError("the picture did not load");
      break;
    }
    image->drop();
  }
  unlink(path.c_str());
  stopNullEngine();
}
BENCHMARK_CAPTURE(BM_Decode, engine_jpeg, "volq_bench_picture.jpg", decodeInProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, engine_png, "volq_bench_picture.png", decodeInProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, contained_jpeg, "volq_bench_picture.jpg", decodeInWorker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, contained_png, "volq_bench_picture.png", decodeInWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// A texture made from a worker's decode, as every texture a demo names is made.
static void BM_ContainedTexture(benchmark::State& state, const char* name) {
  startNullEngine();
  std::string path = writePicture(name);
  for (auto _ : state) {
    video::ITexture* texture = textureOfImageFile(driver, path.c_str(), "bench");
    if (!texture) {
      state.SkipWithError("the picture did not load");
      break;
    }
    driver->removeTexture(texture);
  }
  unlink(path.c_str());
  stopNullEngine();
}
BENCHMARK_CAPTURE(BM_ContainedTexture, jpeg, "volq_bench_picture.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ContainedTexture, png, "volq_bench_picture.png")->Unit(benchmark::kMillisecond)->UseRealTime();

// The sample demo loaded and released, its meshes and textures read anew each time.
static void BM_PrepareSampleDemo(benchmark::State& state) {
  startNullEngine();
  std::unique_ptr<DemoScript> script(new DemoScript{});
  const std::string path = std::string(VOLQ_SOURCE_DIR) + "/examples/sample/sample.demo.ini";
  for (auto _ : state) {
    if (prepareDemo(script.get(), path.c_str()) != 0) {
      state.SkipWithError("the sample did not load");
      break;
    }
    releaseDemo(script.get());
    sceneManager->getMeshCache()->clear();  // its meshes hold textures
    driver->removeAllTextures();
  }
  stopNullEngine();
}
BENCHMARK(BM_PrepareSampleDemo)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
