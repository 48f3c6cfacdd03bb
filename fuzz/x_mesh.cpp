// Fuzz target: any bytes through the system's .x loader from a memory read file. An input
// that does not start with "xof " gets one of the four uncompressed headers (text or binary,
// 32- or 64-bit floats) chosen by its first byte, so both encodings are reached quickly. A mesh
// that loads is animated and skinned once, as the first frame that shows it would be: a joint
// graph whose walk the loader let through would stall there.
#include <irrlicht/irrlicht.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/x_mesh_file_loader.h"

using namespace irr;

namespace {

struct Target {
  IrrlichtDevice* device = nullptr;
  volq::CXMeshFileLoader* loader = nullptr;

  Target() {
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_NONE;
    device = createDeviceEx(params);
    loader = new volq::CXMeshFileLoader(device->getSceneManager(), device->getFileSystem(),
                                        device->getLogger());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target target;
  static const char* headers[4] = {"xof 0303txt 0032\n", "xof 0303bin 0032", "xof 0303txt 0064\n",
                                   "xof 0303bin 0064"};
  std::string image;
  if (size >= 4 && std::memcmp(data, "xof ", 4) == 0) {
    image.assign((const char*)data, size);
  } else if (size > 0) {
    image = headers[data[0] & 3];
    image.append((const char*)data + 1, size - 1);
  }
  io::IReadFile* file = target.device->getFileSystem()->createMemoryReadFile(
      (void*)image.data(), (s32)image.size(), "fuzz.x", false);
  scene::IAnimatedMesh* mesh = target.loader->createMesh(file);
  if (mesh) {
    scene::ISkinnedMesh* skinned = static_cast<scene::ISkinnedMesh*>(mesh);
    skinned->animateMesh(1.f, 1.f);
    skinned->skinMesh();
    mesh->drop();
  }
  file->drop();
  return 0;
}
