// texture_lookup: a found image file loaded under the name the data wrote for it.
#include "platform/texture_lookup.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/current_directory.h"

using namespace irr;

int writtenTextureName(const char* written, char* out, size_t outSize) {
  if (!out || outSize == 0) return -1;
  out[0] = '\0';
  std::string name(written ? written : "");
  std::replace(name.begin(), name.end(), '\\', '/');
  // After the backslash swap, a name not starting with `/` is taken relative to the current
  // directory, so "tex\a.png" read in /data becomes "/data/tex/a.png".
  if (name.empty() || name[0] != '/') {
    char directory[4096];
    if (readCurrentDirectory(directory, sizeof directory) != 0) return -1;
    name = std::string(directory) + "/" + name;
  }
  // Removes "." and ".." segments without touching the disk, e.g. "/data/x/../a.png" becomes
  // "/data/a.png".
  name = std::filesystem::path(name).lexically_normal().string();
  if (name.size() >= outSize) return -1;
  name.copy(out, name.size());
  out[name.size()] = '\0';
  return 0;
}

video::ITexture* getTextureNamedAsWritten(video::IVideoDriver* driver, io::IFileSystem* files, const char* written,
                                          const char* found) {
  std::string slashed(written);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  char name[4096];
  // When the written name already is the found path, or no file system or normalized name is
  // available, the texture loads under its found path.
  if (slashed == found || !files || writtenTextureName(written, name, sizeof name) != 0)
    return driver->getTexture(found);
  // A texture made earlier under the written name is reused instead of being read again.
  if (video::ITexture* cached = driver->findTexture(name)) return cached;
  io::IReadFile* file = files->createAndOpenFile(found);
  if (!file) return nullptr;
  // The same bytes under the written name, which the engine gives the texture it makes.
  io::IReadFile* named = files->createLimitReadFile(name, file, 0, file->getSize());
  file->drop();
  if (!named) return nullptr;
  // The texture takes the name of `named`, so a later findTexture with the written name finds it.
  video::ITexture* texture = driver->getTexture(named);
  named->drop();
  return texture;
}
