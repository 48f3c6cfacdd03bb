// terrain: engine terrains for ".terrain" objects. The height map is a raw 16-bit square
// ("_height.raw", 257 or 513 samples a side) converted in memory into a BMP whose grey levels
// carry the height with sub-step precision, or else a "_height.bmp" image; "_texture.jpg"
// colours it and "_details.jpg" adds a repeated detail layer. A pixel's height is its
// luminance, handed to the engine's terrain builder as heights (the builder itself would take
// the lightness). Nothing is written to disk.
// Needs: the engine singletons (device, driver, scene manager), common/messages and
// engine/contained_image (every image file is decoded there).
#pragma once

#include <irrlicht/irrlicht.h>

#define TERRAIN_NAME_SIZE 128
#define HEIGHT_RAW_SIZE_257 132098
#define HEIGHT_RAW_SIZE_513 526338

#define TERRAIN_BASE_MAX (TERRAIN_NAME_SIZE - 1 - 12)

// The files a terrain object is made of, named after its mesh file up to ".layer".
struct TerrainFiles {
  char base[TERRAIN_BASE_MAX + 1];
  char raw[TERRAIN_NAME_SIZE];      // "_height.raw", the height map when there is one
  char bmp[TERRAIN_NAME_SIZE];      // "_height.bmp", the height map otherwise
  char texture[TERRAIN_NAME_SIZE];  // "_texture.jpg", its colours, when there
  char details[TERRAIN_NAME_SIZE];  // "_details.jpg", its detail layer, when there
};

// 1 when the object's mesh file name stands for a terrain.
int isTerrainMeshFile(const char* path);

// The terrain files of the object whose mesh file is `path`; -1 when the base is too long.
int terrainFileNames(const char* path, TerrainFiles* files);

// A terrain node for the object at `path` (as the scene names it), or none after a message.
irr::scene::ITerrainSceneNode* loadTerrain(const char* path);

// A readable memory file holding the raw map at `path` as a BMP image; both outputs n.
// None when the file is missing (silently), not of either size, or cannot be converted.
irr::io::IReadFile* openHeightMapFileRaw(const char* path, irr::u32* width, irr::u32* height);

// The image of the file at `path`, decoded once (in a contained worker); none when it does not
// load, after a message when its decoder failed there.
irr::video::IImage* openHeightMapImageBmp(const char* path);

// The colour whose luminance is height / maximum x 250 to about a tenth of a grey step.
void heightToRgb(double height, double maximum, int* r, int* g, int* b);
