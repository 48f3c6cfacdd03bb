// texture_lookup: a found image file loaded under the name the data wrote for it.
#include "engine/texture_lookup.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/contained_image.h"
#include "platform/current_directory.h"

using namespace irr;

int writtenTextureName(const char* written, char* out, size_t outSize) {
  // With no room even for the terminator, nothing is written; past this point every failure leaves
  // out as an empty string.
  if (!out || outSize == 0) return -1;
  out[0] = '\0';
  // A null name is treated as empty, so it resolves to the current directory itself.
  std::string name(written ? written : "");
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name[0] != '/') {
    char directory[4096];
    // Only relative names need the current directory. For example, with directory /d/sub and
    // written name "..\\Wood.PNG", the name becomes "/d/sub/../Wood.PNG" and then "/d/Wood.PNG".
    if (readCurrentDirectory(directory, sizeof directory) != 0) return -1;
    name = std::string(directory) + "/" + name;
  }
  name = std::filesystem::path(name).lexically_normal().string();
  // The limit is >= because the terminating zero needs one more byte.
  if (name.size() >= outSize) return -1;
  name.copy(out, name.size());
  out[name.size()] = '\0';
  return 0;
}

video::ITexture* getImageTexture(video::IVideoDriver* driver, io::IFileSystem* files, const char* path) {
  if (!driver || !path || !path[0]) return nullptr;
  // Without a file system, the path as given serves as the absolute name.
  const io::path absolute = files ? files->getAbsolutePath(path) : io::path(path);
  // The cache is checked under the absolute name first and then under the name as given; the file
  // is decoded only when neither is found.
  if (video::ITexture* cached = driver->findTexture(absolute)) return cached;
  if (video::ITexture* cached = driver->findTexture(path)) return cached;
  return textureOfImageFile(driver, path, absolute);
}

video::ITexture* getTextureNamedAsWritten(video::IVideoDriver* driver, io::IFileSystem* files, const char* written,
                                          const char* found) {
  // The written name is read directly, so it must not be null.
  std::string slashed(written);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  char name[4096];
  // If the two names match once slashes are turned around, the texture is the ordinary one. For
  // example, "tex\\a.png" against "tex/a.png" takes this path, while "TEX.PNG" against "tex.png"
  // is named after the absolute written name.
  if (slashed == found || !files || writtenTextureName(written, name, sizeof name) != 0)
    return getImageTexture(driver, files, found);
  // The bytes of the file found under the written name.
  return textureOfImageFile(driver, found, name);
}
