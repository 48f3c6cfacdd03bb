// contained_image: the child decodes and copies the pixels into a shared mapping made before
// the fork, then answers with a small header through the pipe.
#include "platform/contained_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/engine_singletons.h"
#include "app/messages.h"
#include "platform/contained_run.h"
#include "platform/file_lookup.h"

using namespace irr;

namespace {

// The child's answer besides the pixels: what it made of the file.
enum DecodeStatus : uint32_t {
  DECODE_NO_IMAGE = 0,  // no loader took the file
  DECODE_IMAGE = 1,     // the pixels are in the shared mapping
  DECODE_TOO_LARGE = 2, // an image wider or higher than the largest texture
  DECODE_XML_FONT = 3,  // the GUI would read the file as an XML font
};

struct DecodeAnswer {
  uint32_t status;
  uint32_t format;
  uint32_t width;
  uint32_t height;
};

// A decode may take this long and this much memory beyond the program's own: the largest
// image (256 MiB) twice, in the loader and in the shared copy, and the loader's buffers.
const ContainmentLimits kDecodeLimits = {5000, 768ull << 20, sizeof(DecodeAnswer)};

struct DecodeJob {
  video::IVideoDriver* driver;
  const char* path;        // the file to decode when `file` is none
  io::IReadFile* file;
  io::IFileSystem* files;  // when set, the file is read as an XML font first, as the GUI does
  u32 edgeMax;
  u8* pixels;              // the shared mapping, edgeMax x edgeMax x 4 bytes
};

// Bytes a pixel of the formats the engine's loaders make; 0 for any other.
u32 bytesPerPixel(uint32_t format) {
  switch (format) {
    case video::ECF_A1R5G5B5:
    case video::ECF_R5G6B5: return 2;
    case video::ECF_R8G8B8: return 3;
    case video::ECF_A8R8G8B8: return 4;
    default: return 0;
  }
}

// Whether the GUI's font loader finds a font element when it reads the file as XML.
bool readsAsXmlFont(io::IFileSystem* files, const char* path) {
  io::IXMLReader* xml = files->createXMLReader(path);
  if (!xml) return false;
  bool font = false;
  while (!font && xml->read())
    font = xml->getNodeType() == io::EXN_ELEMENT && core::stringw(L"font") == xml->getNodeName();
  xml->drop();
  return font;
}

// The child: the engine's loaders on the file, the pixels into the shared mapping, the answer.
void decodeInChild(void* context, std::string* reply) {
  const DecodeJob* job = static_cast<const DecodeJob*>(context);
  DecodeAnswer answer = {DECODE_NO_IMAGE, 0, 0, 0};
  video::IImage* image = nullptr;
  if (job->files && readsAsXmlFont(job->files, job->path)) answer.status = DECODE_XML_FONT;
  else image = job->file ? job->driver->createImageFromFile(job->file) : job->driver->createImageFromFile(job->path);
  if (image) {
    const core::dimension2du size = image->getDimension();
    answer.format = image->getColorFormat();
    answer.width = size.Width;
    answer.height = size.Height;
    const u32 pixel = bytesPerPixel(answer.format);
    if (size.Width > job->edgeMax || size.Height > job->edgeMax) {
      answer.status = DECODE_TOO_LARGE;
    } else if (pixel != 0 && size.Width > 0 && size.Height > 0 && image->getPitch() == size.Width * pixel) {
      std::memcpy(job->pixels, image->lock(), (size_t)image->getPitch() * size.Height);
      answer.status = DECODE_IMAGE;
    }
  }
  reply->assign(reinterpret_cast<const char*>(&answer), sizeof answer);
}

// Pixels decoded by a child, in memory shared with it.
struct Decoded {
  u8* pixels = nullptr;  // the mapping, none when nothing was decoded
  size_t mapped = 0;
  video::ECOLOR_FORMAT format = video::ECF_UNKNOWN;
  core::dimension2du size;
};

void release(Decoded* decoded) {
  if (decoded->pixels) munmap(decoded->pixels, decoded->mapped);
  decoded->pixels = nullptr;
}

// Runs the decode of `job` (its driver and file set) in a child; true with the pixels in
// `decoded`, false after a message, or silently when there is no plain file at the path or no
// loader took the file.
bool decodeContained(DecodeJob job, const char* name, Decoded* decoded) {
  if (!job.file && !isRegularFile(job.path)) return false;  // nothing to decode, or no end to it
  const core::dimension2du largest = job.driver->getMaxTextureSize();
  job.edgeMax = DECODED_IMAGE_EDGE_MAX;
  if (largest.Width > 0) job.edgeMax = std::min(job.edgeMax, largest.Width);
  if (largest.Height > 0) job.edgeMax = std::min(job.edgeMax, largest.Height);
  // Address space only: pages are made as the child writes them and go with the mapping.
  decoded->mapped = (size_t)job.edgeMax * job.edgeMax * 4;
  void* shared = mmap(nullptr, decoded->mapped, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (shared == MAP_FAILED) {
    messageBoxf("Could not load image '%s': no memory to decode it in", name);
    return false;
  }
  decoded->pixels = static_cast<u8*>(shared);
  job.pixels = decoded->pixels;
  std::string reply;
  const ContainedOutcome outcome = runContained(decodeInChild, &job, kDecodeLimits, &reply);
  DecodeAnswer answer = {DECODE_NO_IMAGE, 0, 0, 0};
  if (outcome == CONTAINED_DONE && reply.size() == sizeof answer) std::memcpy(&answer, reply.data(), sizeof answer);
  else if (outcome == CONTAINED_DONE) answer.status = ~0u;
  const u32 pixel = bytesPerPixel(answer.format);
  const bool fits = answer.width > 0 && answer.height > 0 && answer.width <= job.edgeMax && answer.height <= job.edgeMax;
  if (outcome == CONTAINED_DONE && answer.status == DECODE_IMAGE && pixel != 0 && fits) {
    decoded->format = static_cast<video::ECOLOR_FORMAT>(answer.format);
    decoded->size = core::dimension2du(answer.width, answer.height);
    return true;
  }
  release(decoded);
  if (outcome != CONTAINED_DONE)
    messageBoxf("Could not load image '%s': the image loader %s", name, containedOutcomeText(outcome));
  else if (answer.status == DECODE_TOO_LARGE)
    messageBoxf("Could not load image '%s': %u x %u pixels, more than the largest texture of %u x %u", name,
                answer.width, answer.height, job.edgeMax, job.edgeMax);
  else if (answer.status == DECODE_XML_FONT)
    messageBoxf("Could not load font '%s': it reads as an XML font, not as a picture", name);
  else if (answer.status != DECODE_NO_IMAGE)
    messageBoxf("Could not load image '%s': the image loader's answer cannot be read", name);
  return false;
}

// A new image owning a copy of the decoded pixels.
video::IImage* copiedImage(video::IVideoDriver* driver, Decoded* decoded) {
  video::IImage* image = driver->createImageFromData(decoded->format, decoded->size, decoded->pixels, false, true);
  release(decoded);
  return image;
}

// Logs through the engine's logger, as the engine's own texture loading did.
void logEngine(const char* text, const char* hint, ELOG_LEVEL level) {
  if (device && device->getLogger()) device->getLogger()->log(text, hint, level);
}

}  // namespace

video::IImage* decodeImageFile(video::IVideoDriver* driver, const char* path) {
  if (!driver || !path) return nullptr;
  Decoded decoded;
  if (!decodeContained({driver, path, nullptr, nullptr, 0, nullptr}, path, &decoded)) return nullptr;
  return copiedImage(driver, &decoded);
}

video::IImage* decodeImageFile(video::IVideoDriver* driver, io::IReadFile* file) {
  if (!driver || !file) return nullptr;
  Decoded decoded;
  const io::path name = file->getFileName();
  if (!decodeContained({driver, nullptr, file, nullptr, 0, nullptr}, name.c_str(), &decoded)) return nullptr;
  return copiedImage(driver, &decoded);
}

int checkFontFile(video::IVideoDriver* driver, io::IFileSystem* files, const char* path) {
  if (!driver || !files || !path) return -1;
  Decoded decoded;
  if (!decodeContained({driver, path, nullptr, files, 0, nullptr}, path, &decoded)) return -1;
  release(&decoded);
  return 0;
}

video::ITexture* textureOfImageFile(video::IVideoDriver* driver, const char* path, const io::path& name) {
  if (!driver || !path || name.size() == 0) return nullptr;
  if (video::ITexture* cached = driver->findTexture(name)) return cached;
  if (!isRegularFile(path)) {
    logEngine("Could not open file of texture", path, ELL_WARNING);
    return nullptr;
  }
  Decoded decoded;
  video::ITexture* texture = nullptr;
  if (decodeContained({driver, path, nullptr, nullptr, 0, nullptr}, path, &decoded)) {
    // The image only lends the shared pixels to the driver, which copies them.
    video::IImage* image = driver->createImageFromData(decoded.format, decoded.size, decoded.pixels, true, false);
    if (image) {
      texture = driver->addTexture(name, image);
      image->drop();
    }
    release(&decoded);
  }
  if (!texture) logEngine("Could not load texture", path, ELL_ERROR);
  return texture;
}
