// Fuzz target: arbitrary bytes as the images a scene names, on the engine's null driver:
// a raw height map converted and built into a terrain, a BMP height map built into a
// terrain, a texture loaded through the texture cache, and six cube faces fitted and copied
// as a cube texture's texels. The first byte chooses: low two bits the kind; for a raw map
// bit 2 keeps the bytes as they are (any size) instead of repeating them to fill a 257 map,
// bit 3 fills a 513 map; for a texture the second byte picks the file extension.
#include <irrlicht/irrlicht.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/engine_singletons.h"
#include "engine/cube_texture.h"
#include "material/cube_map_loader.h"
#include "null_engine.h"
#include "runtime/terrain.h"

using namespace irr;

namespace {

// Outlives every object: exit handlers run after the statics are gone.
char removeAtExit[4096];

// The null engine in a directory of its own, made current only while an input runs.
struct Target {
  Target() {
    const char* tmp = getenv("TMPDIR");
    dir = std::string(tmp ? tmp : "/tmp") + "/fuzz_scene_images." + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    if (!getcwd(home, sizeof home)) abort();
    startNullEngine();
    snprintf(removeAtExit, sizeof removeAtExit, "%s", dir.c_str());
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(removeAtExit, ec);
    });
  }
  void enter() { (void)!chdir(dir.c_str()); }
  void leave() { (void)!chdir(home); }
  char home[4096];
  std::string dir;
};

void writeFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = fopen(name, "wb");
  if (!f) return;
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

// The terrain of the object "land.terrain.layer1.x", built and taken away again.
void buildTerrain() {
  scene::ITerrainSceneNode* node = loadTerrain("land.terrain.layer1.x");
  if (!node) return;
  node->getMesh();
  node->getHeight(100.0f, 100.0f);
  node->remove();
}

void rawHeightMap(uint8_t mode, const uint8_t* data, size_t size) {
  if (mode & 4) {
    writeFile("land.terrain_height.raw", data, size);
  } else {
    // Any bytes make a map of the right size: the conversion and the build see them all.
    std::vector<uint8_t> map((mode & 8) ? HEIGHT_RAW_SIZE_513 : HEIGHT_RAW_SIZE_257);
    for (size_t i = 0; i < map.size(); ++i) map[i] = size ? data[i % size] : 0;
    writeFile("land.terrain_height.raw", map.data(), map.size());
  }
  buildTerrain();
  remove("land.terrain_height.raw");
}

void bmpHeightMap(const uint8_t* data, size_t size) {
  writeFile("land.terrain_height.bmp", data, size);
  buildTerrain();
  remove("land.terrain_height.bmp");
}

void texture(const uint8_t* data, size_t size) {
  static const char* const names[] = {"t.bmp", "t.png", "t.jpg", "t.tga", "t.pcx", "t.psd", "t.ppm", "t.wal"};
  if (size < 1) return;
  const char* name = names[data[0] % 8];
  writeFile(name, data + 1, size - 1);
  video::ITexture* loaded = loadSurfaceTexture(name);
  if (loaded) driver->removeTexture(loaded);
  remove(name);
}

// Six faces from one image file, as a cube map's faces are read, fitted and copied in both
// texel formats.
void cubeFaces(const uint8_t* data, size_t size) {
  writeFile("sky00.png", data, size);
  video::IImage* face = driver->createImageFromFile("sky00.png");
  remove("sky00.png");
  if (!face) return;
  const u32 edge = cubeEdgeLength(face->getDimension().Width);
  if (edge <= 1024) {  // larger faces take the same path, only slower
    std::vector<u32> texels(static_cast<size_t>(edge) * edge);
    copyCubeFace(face, video::ECF_A8R8G8B8, edge, texels.data(), edge);
    copyCubeFace(face, video::ECF_A1R5G5B5, edge, texels.data(), edge);
  }
  face->drop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  // The conversion's trace lines would drown the fuzzer's output.
  static FILE* quiet = freopen("/dev/null", "w", stdout);
  (void)quiet;
  if (size < 1) return 0;
  target.enter();
  const uint8_t mode = data[0];
  switch (mode & 3) {
    case 0: rawHeightMap(mode, data + 1, size - 1); break;
    case 1: bmpHeightMap(data + 1, size - 1); break;
    case 2: texture(data + 1, size - 1); break;
    case 3: cubeFaces(data + 1, size - 1); break;
  }
  target.leave();
  return 0;
}
