// texture_lookup: a found image file loaded under the name the data wrote for it.
#include "platform/texture_lookup.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/current_directory.h"

using namespace irr;

// The written name as the engine makes a name absolute: from the current directory, with
// "." and ".." taken out, the letter case kept.
static bool absoluteWrittenName(const char* written, std::string* name) {
  *name = written;
  std::replace(name->begin(), name->end(), '\\', '/');
  if (name->empty() || (*name)[0] != '/') {
    char directory[4096];
    if (readCurrentDirectory(directory, sizeof directory) != 0) return false;
    *name = std::string(directory) + "/" + *name;
  }
  *name = std::filesystem::path(*name).lexically_normal().string();
  return true;
}

video::ITexture* getTextureNamedAsWritten(video::IVideoDriver* driver, io::IFileSystem* files, const char* written,
                                          const char* found) {
  std::string slashed(written);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string name;
  if (slashed == found || !files || !absoluteWrittenName(written, &name)) return driver->getTexture(found);
  if (video::ITexture* cached = driver->findTexture(name.c_str())) return cached;
  io::IReadFile* file = files->createAndOpenFile(found);
  if (!file) return nullptr;
  // The same bytes under the written name, which the engine gives the texture it makes.
  io::IReadFile* named = files->createLimitReadFile(name.c_str(), file, 0, file->getSize());
  file->drop();
  if (!named) return nullptr;
  video::ITexture* texture = driver->getTexture(named);
  named->drop();
  return texture;
}
