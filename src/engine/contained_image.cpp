// contained_image: the worker decodes and answers with a small header and the pixels in shared
// memory; the program makes the image or texture of them, and remembers failures.
#include "engine/contained_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "contained/contained_service.h"
#include "contained/file_bytes.h"
#include "platform/bytes_read_file.h"
#include "platform/file_lookup.h"

using namespace irr;

namespace {

// The worker's answer besides the pixels: what it made of the file.
enum DecodeStatus : uint32_t {
  DECODE_NO_IMAGE = 0,  // no loader took the file
  DECODE_IMAGE = 1,     // the pixels are in the answer's data (when asked for)
  DECODE_TOO_LARGE = 2, // an image wider or higher than the largest texture
  DECODE_XML_FONT = 3,  // the GUI would read the file as an XML font
};

struct DecodeAnswer {
  uint32_t status;
  uint32_t format;
  uint32_t width;
  uint32_t height;
  uint32_t levels;  // of the pixels answered: the image, and its smaller levels when made
};

// What the worker is asked, followed by the file's name (its extension chooses the loader).
struct DecodeRequest {
  uint32_t edgeMax;
  uint32_t logLevel;       // the program's, so that the loaders' lines show as they would there
  uint32_t textureFormat;  // for a texture: the format the driver keeps it in (the image is
                           // converted to it as the driver would), else ECF_UNKNOWN
  uint8_t xmlFontFirst;    // read as an XML font first, as the GUI does
  uint8_t pixels;          // the pixels are wanted (not for a check alone)
  uint8_t extensionTaken;  // a loader of the engine takes the name's extension
  uint8_t mipmaps;         // for a texture: its smaller levels are wanted too
};

// A decode may take this long and this much memory beyond the worker's own: the largest
// image (256 MiB) twice, in the loader and in the shared copy, and the loader's buffers.
const ContainmentLimits kDecodeLimits = {5000, 768ull << 20, sizeof(DecodeAnswer)};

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

// The worker's own engine: a null-driver device, whose driver has the engine's image loaders.
IrrlichtDevice* workerDevice(ELOG_LEVEL level) {
  static IrrlichtDevice* own = nullptr;
  if (!own) {
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = level;
    own = createDeviceEx(params);
  }
  if (own) own->getLogger()->setLogLevel(level);
  return own;
}

// Whether the GUI's font loader finds a font element when it reads the file as XML.
bool readsAsXmlFont(io::IFileSystem* files, io::IReadFile* file) {
  io::IXMLReader* xml = files->createXMLReader(file);
  if (!xml) return false;
  bool font = false;
  while (!font && xml->read())
    font = xml->getNodeType() == io::EXN_ELEMENT && core::stringw(L"font") == xml->getNodeName();
  xml->drop();
  return font;
}

// The levels of a texture after its image: each half the one before (a dimension of 1
// stays 1), every texel the rounded mean of the 2 x 2 texels it covers, down to 1 x 1; for
// images of 32-bit texels whose sides are powers of two (which the driver never rescales).
// How many levels there are in all (1 for the image alone) and their bytes.
uint32_t levelCount(const core::dimension2du& size, uint32_t format, bool wanted, size_t* bytes) {
  *bytes = (size_t)size.Width * size.Height * bytesPerPixel(format);
  const bool powers = (size.Width & (size.Width - 1)) == 0 && (size.Height & (size.Height - 1)) == 0;
  if (!wanted || format != video::ECF_A8R8G8B8 || !powers) return 1;
  uint32_t levels = 1;
  for (u32 w = size.Width, h = size.Height; w > 1 || h > 1; ++levels) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    *bytes += (size_t)w * h * 4;
  }
  return levels;
}

struct Levels {
  video::IVideoDriver* driver;
  video::IImage* image;
  uint32_t format;  // of the texture: the image's own, or the one it is converted to
  size_t imageBytes;
  uint32_t levels;
};

// Writes the image (converted to the texture's format, as the driver converts an image it
// makes a texture of) and the levels after it.
void writeLevels(void* context, char* to) {
  const Levels* levels = static_cast<const Levels*>(context);
  const core::dimension2du size = levels->image->getDimension();
  if (levels->format == (uint32_t)levels->image->getColorFormat()) {
    memcpy(to, levels->image->lock(), levels->imageBytes);
    levels->image->unlock();
  } else {
    video::IImage* converted =
        levels->driver->createImageFromData(static_cast<video::ECOLOR_FORMAT>(levels->format), size, to, true, false);
    if (!converted) throw std::bad_alloc();
    levels->image->copyTo(converted);
    converted->drop();
  }
  const u8* from = reinterpret_cast<const u8*>(to);
  u8* next = reinterpret_cast<u8*>(to) + levels->imageBytes;
  u32 w = size.Width, h = size.Height;
  for (uint32_t level = 1; level < levels->levels; ++level) {
    const u32 nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    for (u32 y = 0; y < nh; ++y)
      for (u32 x = 0; x < nw; ++x) {
        const u8* rows[2] = {from + (size_t)(2 * y) * w * 4, from + (size_t)std::min(2 * y + 1, h - 1) * w * 4};
        const u32 columns[2] = {2 * x * 4, std::min(2 * x + 1, w - 1) * 4};
        for (u32 c = 0; c < 4; ++c)
          next[((size_t)y * nw + x) * 4 + c] =
              (u8)((rows[0][columns[0] + c] + rows[0][columns[1] + c] + rows[1][columns[0] + c] +
                    rows[1][columns[1] + c] + 2) / 4);
      }
    from = next;
    next += (size_t)nw * nh * 4;
    w = nw;
    h = nh;
  }
}

// The pixels of `image` for the answer into shared memory: as decoded, or converted to the
// texture's format with its levels.
void answerPixels(video::IVideoDriver* driver, video::IImage* image, const DecodeRequest& request,
                  DecodeAnswer* answer, ContainedOutput* output) {
  const core::dimension2du size = image->getDimension();
  Levels levels = {driver, image, (uint32_t)image->getColorFormat(), 0, 0};
  if (request.textureFormat != video::ECF_UNKNOWN) levels.format = request.textureFormat;
  size_t bytes;
  levels.levels = levelCount(size, levels.format, request.mipmaps, &bytes);
  levels.imageBytes = (size_t)size.Width * size.Height * bytesPerPixel(levels.format);
  answer->format = levels.format;
  answer->levels = levels.levels;
  output->dataFd = sealedMemoryOf(bytes, writeLevels, &levels);
  output->dataBytes = bytes;
  if (output->dataFd < 0) throw std::bad_alloc();
}

// The task: the engine's loaders on the bytes, the pixels into shared memory.
void decodeTask(const ContainedInput* input, ContainedOutput* output) {
  DecodeRequest request;
  if (input->requestSize < sizeof request) return;
  memcpy(&request, input->request, sizeof request);
  const io::path name(std::string(input->request + sizeof request, input->requestSize - sizeof request).c_str());
  DecodeAnswer answer = {DECODE_NO_IMAGE, 0, 0, 0, 0};
  IrrlichtDevice* own = workerDevice(static_cast<ELOG_LEVEL>(request.logLevel));
  io::IReadFile* file = own ? createBytesReadFile(input->file, input->fileSize, name, false) : nullptr;
  video::IImage* image = nullptr;
  if (file && request.xmlFontFirst && readsAsXmlFont(own->getFileSystem(), file)) {
    answer.status = DECODE_XML_FONT;
  } else if (file) {
    file->seek(0);
    image = own->getVideoDriver()->createImageFromFile(file);
  }
  if (file) file->drop();
  if (image) {
    const core::dimension2du size = image->getDimension();
    answer.format = image->getColorFormat();
    answer.width = size.Width;
    answer.height = size.Height;
    const u32 pixel = bytesPerPixel(answer.format);
    if (size.Width > request.edgeMax || size.Height > request.edgeMax) {
      answer.status = DECODE_TOO_LARGE;
    } else if (pixel != 0 && size.Width > 0 && size.Height > 0 && image->getPitch() == size.Width * pixel) {
      answer.status = DECODE_IMAGE;
      if (request.pixels) answerPixels(own->getVideoDriver(), image, request, &answer, output);
    }
    image->drop();
  }
  output->reply.assign(reinterpret_cast<const char*>(&answer), sizeof answer);
}

// Formats this engine build has no loader for, by their first bytes.
bool undecodableHead(const char* file, size_t size) {
  return size >= 4 && (memcmp(file, "DDS ", 4) == 0 || memcmp(file, "GIF8", 4) == 0);
}

// The engine's TGA loader knows a file by its last bytes, whatever its first ones.
bool hasTgaFooter(const char* file, size_t size) {
  static const char kSignature[] = "TRUEVISION-XFILE.";
  return size >= sizeof kSignature && memcmp(file + size - sizeof kSignature, kSignature, sizeof kSignature) == 0;
}

// Keeps from the workers what no loader would take: a name no loader's extension and bytes
// that no loader recognises.
bool screenImage(const char* request, size_t requestSize, const char* file, size_t fileSize) {
  DecodeRequest header;
  if (requestSize < sizeof header) return true;
  memcpy(&header, request, sizeof header);
  return header.extensionTaken || !undecodableHead(file, fileSize) || hasTgaFooter(file, fileSize);
}

const int kDecodeTask = registerContainedTask(decodeTask, kDecodeLimits, screenImage);

// Whether a loader of the driver takes the name's extension.
bool extensionTaken(video::IVideoDriver* driver, const io::path& name) {
  for (u32 i = 0; i < driver->getImageLoaderCount(); ++i) {
    video::IImageLoader* loader = driver->getImageLoader(i);
    if (loader && loader->isALoadableFileExtension(name)) return true;
  }
  return false;
}

// The format the driver keeps every texture in, when its creation flags make it one (32 bits
// always); ECF_UNKNOWN when it depends on the image.
uint32_t textureFormatOf(video::IVideoDriver* driver) {
  const bool always32 = driver->getTextureCreationFlag(video::ETCF_ALWAYS_32_BIT) &&
                        !driver->getTextureCreationFlag(video::ETCF_ALWAYS_16_BIT) &&
                        !driver->getTextureCreationFlag(video::ETCF_OPTIMIZED_FOR_SPEED) &&
                        !driver->getTextureCreationFlag(video::ETCF_NO_ALPHA_CHANNEL);
  return always32 ? video::ECF_A8R8G8B8 : video::ECF_UNKNOWN;
}

// What a decode is for.
enum DecodeUse { DECODE_FOR_IMAGE, DECODE_FOR_TEXTURE, DECODE_FOR_FONT_CHECK };

// The job of decoding `name` (a file at `path`, or bytes of the program's own).
ContainedJob decodeJob(video::IVideoDriver* driver, const char* path, const FileBytes* own, const char* name,
                       DecodeUse use) {
  DecodeRequest request;
  memset(&request, 0, sizeof request);
  const core::dimension2du largest = driver->getMaxTextureSize();
  request.edgeMax = DECODED_IMAGE_EDGE_MAX;
  if (largest.Width > 0) request.edgeMax = std::min(request.edgeMax, largest.Width);
  if (largest.Height > 0) request.edgeMax = std::min(request.edgeMax, largest.Height);
  ILogger* logger = device ? device->getLogger() : nullptr;
  request.logLevel = logger ? logger->getLogLevel() : ELL_WARNING;
  request.xmlFontFirst = use == DECODE_FOR_FONT_CHECK;
  request.pixels = use != DECODE_FOR_FONT_CHECK;
  request.textureFormat = video::ECF_UNKNOWN;
  if (use == DECODE_FOR_TEXTURE) {
    request.textureFormat = textureFormatOf(driver);
    request.mipmaps = driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
  }
  request.extensionTaken = extensionTaken(driver, name);
  ContainedJob job = containedFileJob(kDecodeTask, &request, sizeof request, name, IMAGE_FILE_MAX_BYTES);
  job.filePath = own ? nullptr : path;
  job.ownBytes = own;
  // Whether a file decodes does not depend on what the pixels are for.
  request.pixels = 0;
  request.textureFormat = video::ECF_UNKNOWN;
  request.mipmaps = 0;
  job.failureKey.assign(reinterpret_cast<const char*>(&request), sizeof request);
  job.failureKey += name;
  return job;
}

// Pixels decoded by a worker, in memory shared with it.
struct Decoded {
  u8* pixels = nullptr;  // a private mapping, none when nothing was decoded
  size_t mapped = 0;
  video::ECOLOR_FORMAT format = video::ECF_UNKNOWN;
  core::dimension2du size;
  uint32_t levels = 0;  // the image and its smaller levels after it
  ContainedAnswer answer;  // holds the file as it was read
};

void release(Decoded* decoded) {
  if (decoded->pixels) munmap(decoded->pixels, decoded->mapped);
  decoded->pixels = nullptr;
  releaseContainedAnswer(&decoded->answer);
}

// Runs `job`; true with the pixels in `decoded` (when asked for), false after a message, or
// silently when there is no plain file at the path or no loader took the file. Failures are
// remembered.
bool decodeContained(const ContainedJob& job, const char* name, Decoded* decoded) {
  runContainedJob(&job, &decoded->answer);
  const ContainedAnswer& answer = decoded->answer;
  if (answer.fileRead == PLAIN_FILE_TOO_LARGE)
    messageBoxf("Could not load image '%s': the file is larger than %llu bytes", name, IMAGE_FILE_MAX_BYTES);
  if (answer.fileRead != PLAIN_FILE_READ) return false;  // nothing to decode, or no end to it
  DecodeRequest request;
  memcpy(&request, job.request.data(), sizeof request);
  DecodeAnswer result = {DECODE_NO_IMAGE, 0, 0, 0, 0};
  if (answer.outcome == CONTAINED_DONE && answer.reply.size() == sizeof result)
    memcpy(&result, answer.reply.data(), sizeof result);
  else if (answer.outcome == CONTAINED_DONE) result.status = ~0u;
  const u32 pixel = bytesPerPixel(result.format);
  const bool fits = result.width > 0 && result.height > 0 && result.width <= request.edgeMax &&
                    result.height <= request.edgeMax;
  size_t bytes = 0;
  const core::dimension2du size(result.width, result.height);
  const bool levelsAsAsked = result.levels == levelCount(size, result.format, request.mipmaps, &bytes);
  const bool formatAsAsked = request.textureFormat == video::ECF_UNKNOWN || result.format == request.textureFormat;
  const bool whole =
      !request.pixels || (answer.dataFd >= 0 && answer.dataBytes == bytes && levelsAsAsked && formatAsAsked);
  if (answer.outcome == CONTAINED_DONE && result.status == DECODE_IMAGE && pixel != 0 && fits && whole) {
    decoded->format = static_cast<video::ECOLOR_FORMAT>(result.format);
    decoded->size = size;
    decoded->levels = result.levels;
    if (!request.pixels) return true;
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, answer.dataFd, 0);
    if (mapping != MAP_FAILED) {
      decoded->pixels = static_cast<u8*>(mapping);
      decoded->mapped = bytes;
      return true;
    }
    messageBoxf("Could not load image '%s': no memory to take it in", name);
    return false;
  }
  if (answer.quiet) {
    // The service said once that it is gone.
  } else if (answer.outcome != CONTAINED_DONE && answer.outcome != CONTAINED_REFUSED)
    messageBoxf("Could not load image '%s': the image loader %s", name, containedOutcomeText(answer.outcome));
  else if (result.status == DECODE_TOO_LARGE)
    messageBoxf("Could not load image '%s': %u x %u pixels, more than the largest texture of %u x %u", name,
                result.width, result.height, request.edgeMax, request.edgeMax);
  else if (result.status == DECODE_XML_FONT)
    messageBoxf("Could not load font '%s': it reads as an XML font, not as a picture", name);
  else if (result.status != DECODE_NO_IMAGE)
    messageBoxf("Could not load image '%s': the image loader's answer cannot be read", name);
  rememberContainedAnswer(&job, &answer);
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

// The GUI's file system serves one file from memory under its name while the GUI reads it.
class CheckedFileArchive : public io::IFileArchive {
 public:
  CheckedFileArchive(io::IFileSystem* files, const io::path& name, char* bytes, u32 size)
      : files_(files), name_(name), absolute_(files->getAbsolutePath(name)), bytes_(bytes), size_(size) {
    list_ = files->createEmptyFileList("", false, false);
    list_->addItem(absolute_, 0, size_, false);
  }
  ~CheckedFileArchive() override { list_->drop(); }
  io::IReadFile* createAndOpenFile(const io::path& filename) override {
    if (filename != name_ && files_->getAbsolutePath(filename) != absolute_) return nullptr;
    return createBytesReadFile(bytes_, size_, name_, false);
  }
  io::IReadFile* createAndOpenFile(u32 index) override { return index == 0 ? createAndOpenFile(name_) : nullptr; }
  const io::IFileList* getFileList() const override { return list_; }

 private:
  io::IFileSystem* files_;
  io::path name_, absolute_;
  char* bytes_;
  u32 size_;
  io::IFileList* list_;
};

}  // namespace

video::IImage* decodeImageFile(video::IVideoDriver* driver, const char* path) {
  if (!driver || !path) return nullptr;
  Decoded decoded;
  if (!decodeContained(decodeJob(driver, path, nullptr, path, DECODE_FOR_IMAGE), path, &decoded)) {
    release(&decoded);
    return nullptr;
  }
  return copiedImage(driver, &decoded);
}

video::IImage* decodeImageFile(video::IVideoDriver* driver, io::IReadFile* file) {
  if (!driver || !file) return nullptr;
  const io::path name = file->getFileName();
  // The engine's loaders read a file from its start.
  const long size = file->getSize();
  std::string bytes(size > 0 ? (size_t)size : 0, '\0');
  if (!file->seek(0) || (size > 0 && file->read(&bytes[0], (u32)size) != (s32)size)) return nullptr;
  FileBytes own;
  if (!fileBytesOf(bytes.data(), bytes.size(), &own)) return nullptr;
  Decoded decoded;
  const bool made = decodeContained(decodeJob(driver, nullptr, &own, name.c_str(), DECODE_FOR_IMAGE), name.c_str(), &decoded);
  releaseFileBytes(&own);
  if (!made) {
    release(&decoded);
    return nullptr;
  }
  return copiedImage(driver, &decoded);
}

gui::IGUIFont* loadFontFile(gui::IGUIEnvironment* gui, video::IVideoDriver* driver, io::IFileSystem* files,
                            const char* path) {
  if (!gui || !driver || !files || !path) return nullptr;
  Decoded decoded;
  gui::IGUIFont* font = nullptr;
  if (decodeContained(decodeJob(driver, path, nullptr, path, DECODE_FOR_FONT_CHECK), path, &decoded)) {
    char* bytes = mapFileBytes(&decoded.answer.file);
    if (bytes) {
      // The file system takes the archive over, and drops it when it is removed.
      CheckedFileArchive* archive = new CheckedFileArchive(files, path, bytes, (u32)decoded.answer.file.size);
      if (files->addFileArchive(archive)) {
        font = gui->getFont(path);
        files->removeFileArchive(archive);
      } else {
        archive->drop();
      }
      unmapFileBytes(bytes, decoded.answer.file.size);
    }
  }
  release(&decoded);
  return font;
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
  if (decodeContained(decodeJob(driver, path, nullptr, path, DECODE_FOR_TEXTURE), path, &decoded)) {
    // The image only lends the pixels to the driver, which copies them, and the smaller levels
    // after them.
    video::IImage* image = driver->createImageFromData(decoded.format, decoded.size, decoded.pixels, true, false);
    if (image) {
      u8* levels = decoded.levels > 1 ? decoded.pixels + image->getImageDataSizeInBytes() : nullptr;
      texture = driver->addTexture(name, image, levels);
      image->drop();
    }
  }
  release(&decoded);
  if (!texture) logEngine("Could not load texture", path, ELL_ERROR);
  return texture;
}
