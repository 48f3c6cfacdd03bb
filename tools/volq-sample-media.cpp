// volq-sample-media DIRECTORY [TUNE.wav]: writes the generated files of the bundled sample
// demo below DIRECTORY (examples/sample): the .x meshes and pictures of its scenes, the
// loading picture and, when a second argument is given, the music as a WAV file there (the
// sample ships it converted to MP3, see examples/sample/make-media.sh).
#include <irrlicht/irrlicht.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "sample_images.h"
#include "sample_meshes.h"
#include "sample_tune.h"

using namespace irr;

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// Writes the picture in the format its extension names (JPEG at quality 90).
bool writeImage(video::IVideoDriver* driver, const std::string& path, const volq_tools::SampleImage& picture) {
  video::IImage* image =
      driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(u32(picture.width), u32(picture.height)));
  if (!image) return false;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      image->setPixel(u32(x), u32(y), video::SColor(picture.pixels[size_t(y * picture.width + x)]));
  bool written = driver->writeImageToFile(image, path.c_str(), 90);
  image->drop();
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: volq-sample-media DIRECTORY [TUNE.wav]\n");
    return 1;
  }
  const std::string directory = argv[1];
  int failures = 0;
  for (const auto& mesh : volq_tools::sampleMeshFiles()) {
    std::string path = directory + "/scenes/" + mesh.first;
    if (!writeFile(path, mesh.second)) {
      fprintf(stderr, "volq-sample-media: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  IrrlichtDevice* device = createDevice(video::EDT_NULL);
  if (!device) {
    fprintf(stderr, "volq-sample-media: no engine device for the image writer\n");
    return 1;
  }
  device->getLogger()->setLogLevel(ELL_ERROR);
  for (const volq_tools::SampleImage& picture : volq_tools::sampleImages()) {
    std::string path = directory + "/" + picture.file;
    if (!writeImage(device->getVideoDriver(), path, picture)) {
      fprintf(stderr, "volq-sample-media: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  device->drop();
  if (argc == 3 && !writeFile(argv[2], volq_tools::sampleTuneWav(24.5))) {
    fprintf(stderr, "volq-sample-media: cannot write %s\n", argv[2]);
    ++failures;
  }
  return failures ? 1 : 0;
}
