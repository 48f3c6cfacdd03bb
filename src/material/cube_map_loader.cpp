// cube_map_loader: six face files into one cube texture, and surface texture files.
#include "material/cube_map_loader.h"

#include <cstdio>
#include <cstring>

#include "app/engine_singletons.h"
#include "app/messages.h"
#include "engine/cube_texture.h"
#include "platform/file_lookup.h"

using namespace irr;

bool cubeMapFaceName(const char* name, int face, char* out, int size) {
  const char* dot = std::strrchr(name, '.');
  int written;
  // Without an extension the faces have none either.
  if (dot) written = std::snprintf(out, size, "%.*s%02d.%s", (int)(dot - name), name, face, dot + 1);
  else written = std::snprintf(out, size, "%s%02d", name, face);
  return written >= 0 && written < size;
}

video::ITexture* loadCubeMap(const char* name) {
  if (!name || !driver) return nullptr;
  video::IImage* faces[6] = {};
  video::ITexture* texture = nullptr;
  int read = 0;
  const bool nameFits = std::strlen(name) <= CUBE_MAP_NAME_MAX;
  for (; read < 6; ++read) {
    char faceName[256];
    char path[1024];
    if (!nameFits || !cubeMapFaceName(name, read, faceName, sizeof faceName)) {
      messageBoxf("CubeMap: Fail to load '%s'\n", name);
      break;
    }
    // A folder or device would be read by the engine as a file of 2^63 bytes.
    resolveDataPath(faceName, path, sizeof path);
    faces[read] = isRegularFile(path) ? driver->createImageFromFile(path) : nullptr;
    if (!faces[read]) {
      messageBoxf("CubeMap: Fail to load '%s'\n", faceName);
      break;
    }
  }
  if (read == 6) {
    texture = addTextureCUBE(driver, name, faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
    if (!texture) messageBoxf("Fail to create cube map for '%s'\n", name);
  }
  for (int i = 0; i < read; ++i) faces[i]->drop();
  return texture;
}

video::ITexture* loadSurfaceTexture(const char* name) {
  if (!name || !name[0] || !driver) return nullptr;
  char path[1024];
  resolveDataPath(name, path, sizeof path);
  return isRegularFile(path) ? driver->getTexture(path) : nullptr;
}
