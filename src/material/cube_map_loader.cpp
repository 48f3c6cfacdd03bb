// cube_map_loader: six face files into one cube texture, and surface texture files.
#include "material/cube_map_loader.h"

#include <cstdio>
#include <cstring>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "engine/cube_texture.h"
#include "engine/contained_image.h"
#include "platform/file_lookup.h"
#include "engine/texture_lookup.h"

using namespace irr;

// Puts the face number as two digits before the extension, so "sky.png" with face 3 gives
// "sky03.png". Returns false when snprintf fails or the name does not fit in `size`.
bool cubeMapFaceName(const char* name, int face, char* out, int size) {
  const char* dot = std::strrchr(name, '.');
  int written;
  // Without an extension the faces have none either.
  if (dot) written = std::snprintf(out, size, "%.*s%02d.%s", (int)(dot - name), name, face, dot + 1);
  else written = std::snprintf(out, size, "%s%02d", name, face);
  return written >= 0 && written < size;
}

// Faces 0 to 5 are decoded in order and the loop stops at the first failure. `read` then counts
// exactly the images held, and the cube texture is made only when all six are present.
video::ITexture* loadCubeMap(const char* name) {
  if (!name || !driver) return nullptr;
  video::IImage* faces[6] = {};
  video::ITexture* texture = nullptr;
  int read = 0;
  // A name longer than CUBE_MAP_NAME_MAX fails at face 0 with a message, before any file is looked
  // up.
  const bool nameFits = std::strlen(name) <= CUBE_MAP_NAME_MAX;
  for (; read < 6; ++read) {
    char faceName[256];
    char path[1024];
    if (!nameFits || !cubeMapFaceName(name, read, faceName, sizeof faceName)) {
      messageBoxf("CubeMap: Fail to load '%s'\n", name);
      break;
    }
    faces[read] = lookUpDataFile(faceName, path, sizeof path) < 0 ? nullptr : decodeImageFile(driver, path);
    if (!faces[read]) {
      messageBoxf("CubeMap: Fail to load '%s'\n", faceName);
      break;
    }
  }
  if (read == 6) {
    texture = addTextureCUBE(driver, name, faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    if (!texture) messageBoxf("Fail to create cube map for '%s'\n", name);
  }
  // Only slots below `read` are non-null, because a failed face breaks out of the loop before
  // `read` grows.
  for (int i = 0; i < read; ++i) faces[i]->drop();
  return texture;
}

video::ITexture* loadSurfaceTexture(const char* name) {
  if (!name || !name[0] || !driver) return nullptr;
  char path[1024];
  const int found = lookUpDataFile(name, path, sizeof path);
  if (found < 0) return nullptr;
  io::IFileSystem* files = device ? device->getFileSystem() : nullptr;
  // A zero result loads by the found path; a positive result keeps the name as written alongside
  // the path.
  if (found == 0) return getImageTexture(driver, files, path);
  return getTextureNamedAsWritten(driver, files, name, path);
}

video::ITexture* loadNormalMap(const char* name, float amplitude) {
  if (!name || !name[0] || !driver) return nullptr;
  char imageName[4096];
  if (writtenTextureName(name, imageName, sizeof imageName) != 0) return nullptr;
  char mapName[4096 + 32];
  // The key joins the name and the amplitude, so one image with amplitudes 2.5 and 4 gives two
  // cached maps.
  snprintf(mapName, sizeof mapName, "%s#normalmap%.9g", imageName, amplitude);
  if (video::ITexture* cached = driver->findTexture(mapName)) return cached;
  char path[1024];
  if (lookUpDataFile(name, path, sizeof path) < 0) return nullptr;
  video::ITexture* normalMap = textureOfImageFile(driver, path, mapName);
  // The texture is converted in place and keeps the key name, so the next call with the same name
  // and amplitude returns it from the cache at 842.
  if (normalMap) driver->makeNormalMapTexture(normalMap, amplitude);
  return normalMap;
}
