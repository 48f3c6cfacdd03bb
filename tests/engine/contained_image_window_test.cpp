// Images decoded in a worker of the contained service: they come back as the engine's own
// decoders make them in the program, textures keep the engine's names, cache and texels, and a
// file that crashes the engine's decoder, or claims more pixels than memory or any texture
// holds, is not loaded but named in a message, wherever a scene or demo names it. A file that
// failed is not decoded again while it stays the same, and one of a format the engine has no
// loader for is known by its first bytes, without a worker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/engine_singletons.h"
#include "contained/contained_service.h"
#include "engine/contained_image.h"
#include "engine/texture_lookup.h"
#include "material/cube_map_loader.h"
#include "platform/message_output.h"
#include "runtime/fx_emitters.h"
#include "runtime/terrain.h"
#include "screen/loading_image.h"
#include "support/hostile_images.h"
#include "support/test_paths.h"
#include "support/window_harness.h"
#include "x_writer.h"

using namespace irr;

namespace {

// The program's device, in a scratch folder of the test's own made current.
class ContainedImage : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    ASSERT_EQ(startTestDevice(160, 120), 0);
    dir_ = scratchDirectory(std::string("contained_image_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  std::string dir_;
};

// A picture of w x h whose every pixel differs from its neighbours, alpha included, written by
// the engine's writer for the name's extension.
void writePicture(const std::string& name, u32 w, u32 h) {
  video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(w, h));
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) image->setPixel(x, y, video::SColor(55 + 200 * (x & 1), x * 7, y * 11, (x * y) & 255));
  ASSERT_TRUE(driver->writeImageToFile(image, name.c_str()));
  image->drop();
}

// The pixels of an image as bytes, with their format and size.
std::string imageBytes(video::IImage* image) {
  const core::dimension2du size = image->getDimension();
  std::string bytes = std::to_string(image->getColorFormat()) + " " + std::to_string(size.Width) + "x" +
                      std::to_string(size.Height) + " ";
  return bytes + std::string(static_cast<const char*>(image->lock()), image->getImageDataSizeInBytes());
}

TEST_F(ContainedImage, DecodedImagesAreTheEnginesOwnDecoding) {
  for (const char* name : {"p.png", "p.jpg", "p.bmp", "p.tga", "p.pcx", "p.ppm"}) {
    SCOPED_TRACE(name);
    writePicture(name, 37, 23);
    video::IImage* reference = driver->createImageFromFile(name);  // the engine, in the program
    ASSERT_NE(reference, nullptr);
    video::IImage* decoded = decodeImageFile(driver, name);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(imageBytes(decoded), imageBytes(reference));
    decoded->drop();
    // The same bytes as an open file: read from where it stands.
    std::string bytes = readFile(name);
    io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(&bytes[0], (s32)bytes.size(), name, false);
    decoded = decodeImageFile(driver, file);
    file->drop();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(imageBytes(decoded), imageBytes(reference));
    decoded->drop();
    reference->drop();
  }
}

// A 24-bit BMP header claiming `w` x `h` pixels, with none of them in the file.
std::string bmpClaiming(uint32_t w, uint32_t h) {
  std::string bytes = "BM";
  auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back((char)(v >> (8 * i)));
  };
  put32(54);
  put32(0);
  put32(54);
  put32(40);
  put32(w);
  put32(h);
  bytes += std::string("\x01\x00\x18\x00", 4);
  for (int i = 0; i < 6; ++i) put32(0);
  return bytes;
}

TEST_F(ContainedImage, FilesTheDecoderCannotSurviveOrThatAreTooLargeAreNamedInAMessage) {
  writeTextFile(dir_ + "/crash.bmp", bmpClaiming(4000, 4000));  // read 48 MB past its data
  writeTextFile(dir_ + "/huge.bmp", bmpClaiming(60000, 60000));   // 10 GB asked for
  writeTextFile(dir_ + "/found.bmp", crashingBmp());              // 828 MiB asked for
  writePicture("wide.png", 8193, 1);
  writePicture("high.png", 1, 8193);
  writeTextFile(dir_ + "/words.png", "not a picture at all\n");
  std::filesystem::create_directory("folder.png");
  const struct {
    const char* file;
    std::string message;  // empty: silent, as the engine is when no loader takes a file
  } cases[] = {
      {"crash.bmp", "Could not load image 'crash.bmp': the image loader crashed"},
      {"huge.bmp", "Could not load image 'huge.bmp': the image loader ran out of memory"},
      {"found.bmp", "Could not load image 'found.bmp': the image loader ran out of memory"},
      {"wide.png", "Could not load image 'wide.png': 8193 x 1 pixels, more than the largest texture of 8192 x 8192"},
      {"high.png", "Could not load image 'high.png': 1 x 8193 pixels, more than the largest texture of 8192 x 8192"},
      {"words.png", ""},
      {"folder.png", ""},
      {"missing.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int before = messageBoxCount();
    EXPECT_EQ(decodeImageFile(driver, c.file), nullptr);
    EXPECT_EQ(messageBoxCount(), before + (c.message.empty() ? 0 : 1));
    if (!c.message.empty()) EXPECT_EQ(lastMessageBoxText(), c.message);
  }
  // The largest edge itself is taken.
  writePicture("widest.png", 8192, 1);
  video::IImage* widest = decodeImageFile(driver, "widest.png");
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(widest->getDimension(), core::dimension2du(8192, 1));
  widest->drop();
}

// The name the engine's own getTexture gives the texture of `path`, in a cache without it.
std::string enginesTextureName(const std::string& path) {
  video::ITexture* texture = driver->getTexture(path.c_str());
  if (!texture) return "";
  std::string name = texture->getName().getPath().c_str();
  driver->removeTexture(texture);
  return name;
}

TEST_F(ContainedImage, TexturesHaveTheEnginesNamesAndPixels) {
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory_symlink("sub", "link");
  for (const char* name : {"sub/t.png", "sub/t.jpg", "sub/t.bmp"}) writePicture(name, 16, 8);
  for (const char* path : {"sub/t.png", "./sub/../sub/t.jpg", "link/t.bmp"}) {
    SCOPED_TRACE(path);
    const std::string expected = enginesTextureName(path);
    ASSERT_NE(expected, "");
    video::ITexture* ours = getImageTexture(driver, device->getFileSystem(), path);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(std::string(ours->getName().getPath().c_str()), expected);
    // Its texels are those of the engine's own texture of the file.
    driver->removeTexture(ours);
    ours = textureOfImageFile(driver, path, "ours");
    video::ITexture* theirs = driver->getTexture(path);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(ours->getColorFormat(), theirs->getColorFormat());
    EXPECT_EQ(ours->getSize(), theirs->getSize());
    const size_t bytes = (size_t)theirs->getPitch() * theirs->getSize().Height;
    const std::string a(static_cast<const char*>(ours->lock(video::ETLM_READ_ONLY)), bytes);
    const std::string b(static_cast<const char*>(theirs->lock(video::ETLM_READ_ONLY)), bytes);
    ours->unlock();
    theirs->unlock();
    EXPECT_EQ(a, b);
    driver->removeTexture(ours);
    driver->removeTexture(theirs);
  }
}

TEST_F(ContainedImage, ATextureInTheCacheIsNotDecodedAgain) {
  writePicture("t.png", 4, 4);
  video::ITexture* first = getImageTexture(driver, device->getFileSystem(), "t.png");
  ASSERT_NE(first, nullptr);
  // Broken after the first load: only a decode would notice.
  writeTextFile(dir_ + "/t.png", crashingBmp());
  const int before = messageBoxCount();
  EXPECT_EQ(getImageTexture(driver, device->getFileSystem(), "t.png"), first);
  EXPECT_EQ(getImageTexture(driver, device->getFileSystem(), (dir_ + "/t.png").c_str()), first);
  EXPECT_EQ(textureOfImageFile(driver, "t.png", first->getName().getPath()), first);
  EXPECT_EQ(messageBoxCount(), before);
}

// Whether `text` holds the message of a decode that failed in the worker on `file`.
bool decodeFailureReported(const std::string& text, const std::string& file) {
  return text.find("Could not load image '") != std::string::npos &&
         text.find(file + "': the image loader ") != std::string::npos;
}

// Every place a scene or demo names an image, given the BMP that takes the plain engine down:
// nothing is made of it and a message names the file; the place's own message follows.
TEST_F(ContainedImage, EveryImageAUserNamesIsDecodedContained) {
  const std::string bad = crashingBmp();
  for (const char* name : {"land.terrain_height.bmp", "bad.bmp", "bad0.png", "loading.png", "sky00.jpg", "spark.png",
                           "bump.png"})
    writeTextFile(dir_ + "/" + name, bad);
  for (int face = 1; face < 6; ++face) writePicture("sky0" + std::to_string(face) + ".jpg", 4, 4);
  writeTextFile(dir_ + "/mesh.x", volq_tools::xGridText(1, 2, "bad"));  // names bad0.png
  const struct {
    const char* what;
    const char* file;
    std::function<bool()> nothingMade;
    const char* placeMessage;  // the message of the place itself, last; none when it has none
  } cases[] = {
      {"height map", "land.terrain_height.bmp", [] { return loadTerrain("land.terrain.layer1.x") == nullptr; },
       "Cannot load height map file 'land.terrain_height.bmp'"},
      {"surface texture", "bad.bmp", [] { return loadSurfaceTexture("bad.bmp") == nullptr; }, nullptr},
      {"normal map", "bump.png", [] { return loadNormalMap("bump.png", 2.0f) == nullptr; }, nullptr},
      {"cube face", "sky00.jpg", [] { return loadCubeMap("sky.jpg") == nullptr; }, "CubeMap: Fail to load 'sky00.jpg'\n"},
      {"particle image", "spark.png",
       [] {
         addFxEmitter(7, "spark.png", 1, 1000, 0, 1, 1, 1);
         return getFxEmitter(7) == nullptr;
       },
       nullptr},
      {".x texture", "bad0.png",
       [] {
         scene::IAnimatedMesh* mesh = sceneManager->getMesh("mesh.x");
         return mesh && mesh->getMeshBuffer(0)->getMaterial().getTexture(0) == nullptr;
       },
       nullptr},
      {"loading picture", "loading.png",
       [] {
         showLoadingImage();
         return driver->findTexture(device->getFileSystem()->getAbsolutePath("loading.png")) == nullptr;
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = messageBoxCount();
    testing::internal::CaptureStderr();
    const bool nothingMade = c.nothingMade();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(nothingMade);
    EXPECT_TRUE(decodeFailureReported(err, c.file)) << err;
    EXPECT_EQ(messageBoxCount(), before + (c.placeMessage ? 2 : 1)) << err;
    if (c.placeMessage) EXPECT_STREQ(lastMessageBoxText(), c.placeMessage);
  }
}

// Files whose first bytes are those of a format the engine has no loader for, under a name
// no loader takes, are known not to be images without a worker: none is started for them.
// Under a name a loader takes, the engine would try, and so does a worker.
TEST_F(ContainedImage, FormatsTheEngineCannotDecodeAreKnownByTheirFirstBytes) {
  writeTextFile(dir_ + "/t.dds", std::string("DDS |\0\0\0\x07\x10\0\0", 12) + std::string(116, '\0'));
  writeTextFile(dir_ + "/t.gif", "GIF89a\x01\0\x01\0\0\0\0;");
  const int before = messageBoxCount();
  int pids[8];
  for (const char* name : {"t.dds", "t.gif"}) {
    EXPECT_EQ(decodeImageFile(driver, name), nullptr) << name;
    EXPECT_EQ(textureOfImageFile(driver, name, name), nullptr) << name;
    EXPECT_EQ(containedProcesses(pids, 8), 1) << name;  // the starter alone
  }
  EXPECT_EQ(messageBoxCount(), before);
  std::filesystem::copy_file("t.dds", "dds.png");
  EXPECT_EQ(decodeImageFile(driver, "dds.png"), nullptr);
  EXPECT_EQ(containedProcesses(pids, 8), 2);
}

// A file that failed fails again at once, as long as it is the same file on disk: the second
// time, the file is not read or decoded (here its bytes were changed under the same size and
// time, and still the first failure comes back); written anew, it is decoded anew.
TEST_F(ContainedImage, AFileThatFailedIsRememberedUntilItChanges) {
  writePicture("good.bmp", 4, 4);
  const std::string good = readFile("good.bmp");
  std::string bad = bmpClaiming(60000, 60000);
  bad.resize(good.size(), '\0');
  writeTextFile(dir_ + "/t.bmp", bad);
  const std::string message = "Could not load image 't.bmp': the image loader ran out of memory";
  EXPECT_EQ(decodeImageFile(driver, "t.bmp"), nullptr);
  EXPECT_EQ(lastMessageBoxText(), message);
  struct stat first;
  ASSERT_EQ(stat("t.bmp", &first), 0);
  writeTextFile(dir_ + "/t.bmp", good);
  const timespec times[2] = {first.st_atim, first.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "t.bmp", times, 0), 0);
  const int before = messageBoxCount();
  EXPECT_EQ(decodeImageFile(driver, "t.bmp"), nullptr);
  EXPECT_EQ(textureOfImageFile(driver, "t.bmp", "t"), nullptr);
  EXPECT_EQ(messageBoxCount(), before + 2);
  EXPECT_EQ(lastMessageBoxText(), message);
  // A new time: another version of the file.
  const timespec later[2] = {first.st_atim, {first.st_mtim.tv_sec + 1, first.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, "t.bmp", later, 0), 0);
  video::IImage* decoded = decodeImageFile(driver, "t.bmp");
  ASSERT_NE(decoded, nullptr);
  decoded->drop();
}

// A texture's smaller levels (made with it in the worker) are those the OpenGL driver makes of
// the engine's own texture of the file, to within the driver's rounding.
TEST_F(ContainedImage, ATexturesSmallerLevelsAreTheDriversOwn) {
  writePicture("t.png", 64, 32);
  video::ITexture* ours = textureOfImageFile(driver, "t.png", "ours");
  video::ITexture* theirs = driver->getTexture("t.png");
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(theirs, nullptr);
  ASSERT_TRUE(ours->hasMipMaps());
  int largest = 0;
  long total = 0, count = 0;
  u32 w = 64, h = 32;
  for (u32 level = 1; w > 1 || h > 1; ++level) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    const u8* a = static_cast<const u8*>(ours->lock(video::ETLM_READ_ONLY, level));
    ASSERT_NE(a, nullptr) << level;
    const std::string ourLevel(reinterpret_cast<const char*>(a), (size_t)w * h * 4);
    ours->unlock();
    const u8* b = static_cast<const u8*>(theirs->lock(video::ETLM_READ_ONLY, level));
    ASSERT_NE(b, nullptr) << level;
    for (size_t i = 0; i < ourLevel.size(); ++i, ++count) {
      const int difference = std::abs((int)(u8)ourLevel[i] - (int)b[i]);
      largest = std::max(largest, difference);
      total += difference;
    }
    theirs->unlock();
  }
  // The driver rounds in its own way; a different filter would differ by far more.
  EXPECT_LE(largest, 2);
  EXPECT_LT((double)total / (double)count, 0.5);
}

}  // namespace
