// terrain: height maps into engine terrains.
#include "runtime/terrain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "engine/contained_image.h"
#include "platform/file_lookup.h"
#include "engine/texture_lookup.h"

using namespace irr;

// Extra bytes of the BMP buffer beyond the pixels: header and row padding of both map sizes.
#define BMP_BUFFER_SLACK 16384
#define TERRAIN_SPAN 7680.0
// Widest height map built: four times the largest raw map. The terrain keeps two copies of
// its vertices, about 90 bytes a sample, so this bounds it at some 400 MB.
#define TERRAIN_SIZE_MAX 2049

// Added R, G, B for the fraction of a grey step, first matching row from the top; each row
// raises the engine's luminance 0.3 R + 0.59 G + 0.11 B by about the fraction.
struct FractionStep {
  double threshold;
  int r, g, b;
};
static const FractionStep fractionSteps[] = {
    {0.95, 1, 1, 1}, {0.86, 3, 0, 0}, {0.76, 0, 1, 2}, {0.66, 0, 1, 1}, {0.57, 2, 0, 0},
    {0.47, 1, 0, 2}, {0.38, 1, 0, 1}, {0.27, 1, 0, 0}, {0.17, 0, 0, 2}, {0.06, 0, 0, 1},
};

void heightToRgb(double height, double maximum, int* r, int* g, int* b) {
  double v = height / maximum * 250.0;
  int base = (int)floor(v);
  double frac = v - base;
  *r = *g = *b = base;
  for (const FractionStep& step : fractionSteps) {
    if (frac >= step.threshold) {
      *r += step.r;
      *g += step.g;
      *b += step.b;
      return;
    }
  }
}

// The samples as an image, the file's first row at the bottom.
static video::IImage* heightImage(const u8* samples, u32 n) {
  video::IImage* image =
      driver->createImage(video::ECF_R8G8B8, core::dimension2d<u32>(n, n));
  if (!image) return nullptr;
  image->fill(video::SColor(0));
  for (u32 row = 0; row < n; row++) {
    for (u32 x = 0; x < n; x++) {
      const u8* p = samples + (row * n + x) * 2;
      int r, g, b;
      heightToRgb((double)(p[0] | (p[1] << 8)), 65535.0, &r, &g, &b);
      image->setPixel(x, n - 1 - row, video::SColor(255, r, g, b), false);
    }
  }
  return image;
}

io::IReadFile* openHeightMapFileRaw(const char* path, u32* width, u32* height) {
  if (!sceneManager || !driver || !device) return nullptr;
  // Most terrains have no raw map and are drawn from their BMP: only a raw map that is there
  // and cannot be opened is worth a line.
  char resolved[1024];
  const int found = lookUpDataFile(path, resolved, sizeof resolved);
  if (found == 0) return nullptr;
  io::IReadFile* file = found > 0 ? sceneManager->getFileSystem()->createAndOpenFile(resolved) : nullptr;
  if (!file) {
    debugPrintf("openHeightMapFileRaw(%s) file not found\n", path);
    return nullptr;
  }
  long size = file->getSize();
  u32 n = 0;
  if (size == HEIGHT_RAW_SIZE_257) n = 257;
  if (size == HEIGHT_RAW_SIZE_513) n = 513;
  if (!n) {
    debugPrintf("height map raw file '%s' is not 257 or 513 size\n", path);
    messageBoxf("height map raw file '%s' is not 257 or 513 size", path);
    file->drop();
    return nullptr;
  }
  *width = *height = n;
  u8* samples = static_cast<u8*>(malloc(size));
  if (!samples) {
    debugPrintf("openHeightMapFileRaw(%s) failed to malloc buffer\n", path);
    file->drop();
    return nullptr;
  }
  s32 got = file->read(samples, size);
  file->drop();
  if (got < size) {
    free(samples);
    return nullptr;
  }
  video::IImage* image = heightImage(samples, n);
  free(samples);
  if (!image) {
    debugPrintf("openHeightMapFileRaw(%s) failed to create image\n", path);
    return nullptr;
  }
  core::dimension2d<u32> dim = image->getDimension();
  size_t bmpSize = (size_t)dim.Width * dim.Height * 3 + BMP_BUFFER_SLACK;
  // The readable file takes the buffer over: it is released with the file, once the terrain
  // builder has read it.
  c8* bmp = new (std::nothrow) c8[bmpSize]();  // the engine frees it as c8[]
  if (!bmp) {
    debugPrintf("openHeightMapFileRaw(%s) failed to malloc buffer for bmp file\n", path);
    image->drop();
    return nullptr;
  }
  io::IFileSystem* fs = device->getFileSystem();
  io::IWriteFile* out = fs->createMemoryWriteFile(bmp, (s32)bmpSize, "foo.bmp", false);
  if (!out || !driver->writeImageToFile(image, out, 0)) {
    debugPrintf("openHeightMapFileRaw(%s) failed to writeImageToFile(image, memoryFile)\n", path);
    if (out) out->drop();
    image->drop();
    delete[] bmp;
    return nullptr;
  }
  out->drop();
  image->drop();
  io::IReadFile* in = fs->createMemoryReadFile(bmp, (s32)bmpSize, "heightmap", true);
  if (!in) {
    debugPrintf("openHeightMapFileRaw(%s) failed to createMemoryReadFile()\n", path);
    delete[] bmp;
    return nullptr;
  }
  debugPrintf("openHeightMapFileRaw(%s) success\n", path);
  return in;
}

video::IImage* openHeightMapImageBmp(const char* path) {
  if (!sceneManager || !driver) return nullptr;
  char resolved[1024];
  if (!resolveDataFile(path, resolved, sizeof resolved)) return nullptr;
  return decodeImageFile(driver, resolved);
}

// A pixel's height in grey steps: its luminance, which keeps the fraction of a grey step
// that the raw map's colours carry. In hundredths first, so that a grey is its own level.
static f32 luminance(video::SColor c) {
  return (f32)(30 * c.getRed() + 59 * c.getGreen() + 11 * c.getBlue()) / 100.0f;
}

// The engine's terrain builder takes a pixel's lightness (max + min) / 2 for its height, which
// keeps only half steps and can put a lower sample higher. It is handed the heights instead:
// one float a vertex, in the order in which it reads the pixels of an image (vertex (x, z) is
// pixel (size - 1 - x, z), a square as wide as the image, rows past its height at 0).
static io::IReadFile* heightsOfImage(video::IImage* image, u32* size) {
  const core::dimension2du dim = image->getDimension();
  *size = dim.Width;
  if (dim.Width < 2 || dim.Width > TERRAIN_SIZE_MAX) return nullptr;
  const size_t bytes = (size_t)dim.Width * dim.Width * sizeof(f32);
  c8* heights = new (std::nothrow) c8[bytes];  // the engine frees it as c8[]
  if (!heights) return nullptr;
  for (u32 x = 0; x < dim.Width; x++) {
    for (u32 z = 0; z < dim.Width; z++) {
      f32 h = z < dim.Height ? luminance(image->getPixel(dim.Width - 1 - x, z)) : 0.0f;
      memcpy(heights + ((size_t)x * dim.Width + z) * sizeof(f32), &h, sizeof h);
    }
  }
  io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(heights, (s32)bytes, "heights", true);
  if (!file) delete[] heights;
  return file;
}

// The terrain of a height-map image at the fixed place, turn and scale of every terrain.
static scene::ITerrainSceneNode* buildTerrain(video::IImage* image) {
  const u32 width = image->getDimension().Width, height = image->getDimension().Height;
  u32 size = 0;
  io::IReadFile* heights = heightsOfImage(image, &size);
  if (!heights) return nullptr;
  scene::ITerrainSceneNode* node = sceneManager->addTerrainSceneNode(
      (io::IReadFile*)nullptr, nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, -180, 0),
      core::vector3df((f32)(TERRAIN_SPAN / width), 8.0f, (f32)(TERRAIN_SPAN / height)),
      video::SColor(0xffffffff), 1, scene::ETPS_33, 0, true);
  if (node && !node->loadHeightMapRAW(heights, 32, true, true, (s32)size, video::SColor(0xffffffff), 0)) {
    node->remove();
    node = nullptr;
  }
  heights->drop();
  return node;
}

static video::ITexture* terrainTexture(const char* name) {
  char resolved[1024];
  if (!resolveDataFile(name, resolved, sizeof resolved)) return nullptr;
  return getImageTexture(driver, sceneManager->getFileSystem(), resolved);
}

int isTerrainMeshFile(const char* path) { return strstr(path, ".terrain") != nullptr; }

int terrainFileNames(const char* path, TerrainFiles* files) {
  // The base and the longest suffix fill one name buffer; a longer base has no files.
  const char* layer = strstr(path, ".layer");
  size_t baseLength = layer ? (size_t)(layer - path) : strlen(path);
  if (baseLength > TERRAIN_BASE_MAX) return -1;
  memcpy(files->base, path, baseLength);
  files->base[baseLength] = '\0';
  snprintf(files->raw, sizeof files->raw, "%s_height.raw", files->base);
  snprintf(files->bmp, sizeof files->bmp, "%s_height.bmp", files->base);
  snprintf(files->texture, sizeof files->texture, "%s_texture.jpg", files->base);
  snprintf(files->details, sizeof files->details, "%s_details.jpg", files->base);
  return 0;
}

scene::ITerrainSceneNode* loadTerrain(const char* path) {
  if (!sceneManager || !driver || !path) return nullptr;
  TerrainFiles files;
  if (terrainFileNames(path, &files) != 0) {
    const char* layer = strstr(path, ".layer");
    messageBoxf("Cannot load height map file '%.*s_height.bmp'", (int)(layer ? layer - path : (ptrdiff_t)strlen(path)),
                path);
    return nullptr;
  }
  const char* base = files.base;
  const char* rawName = files.raw;
  const char* bmpName = files.bmp;
  const char* textureName = files.texture;
  const char* detailsName = files.details;

  u32 width = 0, height = 0;
  video::IImage* image = nullptr;
  io::IReadFile* file = openHeightMapFileRaw(rawName, &width, &height);
  if (file) {
    image = decodeImageFile(driver, file);  // the BMP made of the raw map
    file->drop();
  } else if (!(image = openHeightMapImageBmp(bmpName))) {
    messageBoxf("Cannot load height map file '%s'", bmpName);
    return nullptr;
  }
  scene::ITerrainSceneNode* node = image ? buildTerrain(image) : nullptr;
  if (image) image->drop();
  if (!node) {
    messageBoxf("Cannot load terrain basename='%s'. Check height map file '%s'", base, bmpName);
    return nullptr;
  }
  node->setMaterialFlag(video::EMF_LIGHTING, false);
  video::ITexture* colour = terrainTexture(textureName);
  if (colour) node->setMaterialTexture(0, colour);
  video::ITexture* details = terrainTexture(detailsName);
  if (details) {
    node->setMaterialTexture(1, details);
    node->setMaterialType(video::EMT_DETAIL_MAP);
    node->scaleTexture(1.0f, 20.0f);
  }
  return node;
}
