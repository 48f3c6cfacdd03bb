// Fuzz target: arbitrary bytes as the images a scene names, on the engine's null driver.
// The low two bits of the first byte choose what the rest becomes:
//   0  a raw height map ("_height.raw"), converted and built into a terrain; bit 2 keeps the
//      bytes as they are (any size), otherwise they are repeated to fill a 257 map (bit 3: 513);
//   1  a decoded picture (width, height and pixel format from the next bytes, then pixels),
//      built into a terrain from a "_height.bmp" and fitted and copied as a cube face;
//   2  the bytes as a "_height.bmp" file, built into a terrain;
//   3  the bytes as a texture file of the extension the next byte picks, or as a cube face.
// Files are decoded as the program decodes them: by the engine's loaders in a worker of the
// contained service, whose crashes and exhaustion (the engine's own faults) are messages,
// not findings.
#include <irrlicht/irrlicht.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "engine/cube_texture.h"
#include "material/cube_map_loader.h"
#include "null_engine.h"
#include "engine/contained_image.h"
#include "runtime/terrain.h"
#include "scratch_files.h"

using namespace irr;

namespace {

const char* const kTextureNames[] = {"t.bmp", "t.png", "t.jpg", "t.tga", "t.pcx", "t.psd", "t.ppm", "t.wal"};

// The target's directory; files are named by absolute paths, so the fuzzer's own files stay
// where it started.
std::string directory;

std::string path(const char* name) { return directory + "/" + name; }

// The terrain of the object "land.terrain.layer1.x", built and taken away again.
void buildTerrain() {
  scene::ITerrainSceneNode* node = loadTerrain(path("land.terrain.layer1.x").c_str());
  if (!node) return;
  node->getHeight(100.0f, 100.0f);
  node->remove();
}

void rawHeightMap(uint8_t mode, const uint8_t* data, size_t size) {
  const std::string raw = path("land.terrain_height.raw");
  if (mode & 4) {
    writeScratchFile(raw, data, size);
  } else {
    // Any bytes make a map of the right size: the conversion and the build see them all.
    std::vector<uint8_t> map((mode & 8) ? HEIGHT_RAW_SIZE_513 : HEIGHT_RAW_SIZE_257);
    for (size_t i = 0; i < map.size(); ++i) map[i] = size ? data[i % size] : 0;
    writeScratchFile(raw, map.data(), map.size());
  }
  buildTerrain();
  remove(raw.c_str());
}

// Fits and copies one face as a cube texture does, in both texel formats.
void copyAsCubeFace(video::IImage* face) {
  const u32 edge = cubeEdgeLength(face->getDimension().Width);
  if (edge > 1024) return;  // larger faces take the same path, only slower
  std::vector<u32> texels(static_cast<size_t>(edge) * edge);
  copyCubeFace(face, video::ECF_A8R8G8B8, edge, texels.data(), edge);
  copyCubeFace(face, video::ECF_A1R5G5B5, edge, texels.data(), edge);
}

// A picture of up to 300 x 64 pixels in one of four formats, its pixels the bytes repeated.
void decodedPicture(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const video::ECOLOR_FORMAT formats[] = {video::ECF_R8G8B8, video::ECF_A8R8G8B8,
                                          video::ECF_A1R5G5B5, video::ECF_R5G6B5};
  const u32 width = 1 + (data[0] | (data[1] << 8)) % 300;
  const u32 height = 1 + data[2] % 64;
  video::IImage* image = driver->createImage(formats[data[3] % 4], core::dimension2du(width, height));
  u8* pixels = static_cast<u8*>(image->lock());
  const size_t bytes = static_cast<size_t>(image->getPitch()) * height;
  for (size_t i = 0; i < bytes; ++i) pixels[i] = size > 4 ? data[4 + i % (size - 4)] : 0;
  image->unlock();
  const std::string bmp = path("land.terrain_height.bmp");
  if (driver->writeImageToFile(image, bmp.c_str())) buildTerrain();
  remove(bmp.c_str());
  copyAsCubeFace(image);
  image->drop();
}

void bmpHeightMap(const uint8_t* data, size_t size) {
  const std::string bmp = path("land.terrain_height.bmp");
  writeScratchFile(bmp, data, size);
  buildTerrain();
  remove(bmp.c_str());
}

// A texture file through the texture cache, or (bit 3 of the first byte) the same bytes as a
// cube face: one decode for each input, so that a decoder that runs out of time does so once.
void textureFile(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const std::string file = path(kTextureNames[data[0] % 8]);
  writeScratchFile(file, data + 1, size - 1);
  if (data[0] & 8) {
    video::IImage* face = decodeImageFile(driver, file.c_str());
    if (face) {
      copyAsCubeFace(face);
      face->drop();
    }
  } else if (video::ITexture* loaded = loadSurfaceTexture(file.c_str())) {
    driver->removeTexture(loaded);
  }
  remove(file.c_str());
}

}  // namespace

// A header may claim any size, and the engine's loaders allocate it. One allocation of more
// than 2000 MB fails (below the fuzzer's own 2048 MB limit, which would end the decoding
// worker as a finding of its own before its memory limit does).
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2000"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  directory = startScratchDirectory("scene_images");
  startNullEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  switch (mode & 3) {
    case 0: rawHeightMap(mode, data + 1, size - 1); break;
    case 1: decodedPicture(data + 1, size - 1); break;
    case 2: bmpHeightMap(data + 1, size - 1); break;
    case 3: textureFile(data + 1, size - 1); break;
  }
  return 0;
}
