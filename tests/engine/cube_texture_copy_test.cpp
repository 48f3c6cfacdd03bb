// Cube faces on the CPU: the edge rule, the texel format from the creation flags, the
// nearest-lower scaled copy and the 32- and 16-bit conversions. No window needed.
#include "engine/cube_texture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace irr;
using namespace irr::video;

namespace {

// An engine without a window, for its images.
struct NullEngine {
  IrrlichtDevice* device = createDevice(EDT_NULL);
  ~NullEngine() { device->drop(); }
  IVideoDriver* driver() { return device->getVideoDriver(); }

  // A face whose pixel (x, y) has red x, green y and blue 7 (alpha from `alpha`).
  IImage* patternFace(ECOLOR_FORMAT format, u32 width, u32 height, u32 alpha = 255) {
    IImage* image = driver()->createImage(format, core::dimension2du(width, height));
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < width; ++x) image->setPixel(x, y, SColor(alpha, x, y, 7));
    return image;
  }
};

}  // namespace

TEST(CubeTextureCopy, EdgeIsPowerOfTwoLoweredAboveSixtyFour) {
  const struct {
    u32 size, edge;
  } cases[] = {{0, 1},     {1, 1},     {2, 2},     {3, 4},     {33, 64},   {50, 64},
               {64, 64},   {65, 64},   {100, 64},  {127, 64},  {128, 128}, {129, 128},
               {255, 128}, {256, 256}, {300, 256}, {512, 512}, {0xFFFFFFFFu, 0x80000000u}};
  for (const auto& c : cases) EXPECT_EQ(cubeEdgeLength(c.size), c.edge) << "size " << c.size;
}

TEST(CubeTextureCopy, TexelFormatFollowsTheFirstFlagThatHolds) {
  const struct {
    u32 flags;
    ECOLOR_FORMAT face, want;
  } cases[] = {
      {0, ECF_A8R8G8B8, ECF_A1R5G5B5},
      {ETCF_OPTIMIZED_FOR_SPEED | ETCF_ALWAYS_32_BIT, ECF_A8R8G8B8, ECF_A1R5G5B5},
      {ETCF_ALWAYS_16_BIT | ETCF_ALWAYS_32_BIT, ECF_A8R8G8B8, ECF_A1R5G5B5},
      {ETCF_ALWAYS_32_BIT, ECF_A1R5G5B5, ECF_A8R8G8B8},
      {ETCF_ALWAYS_32_BIT | ETCF_OPTIMIZED_FOR_QUALITY, ECF_R5G6B5, ECF_A8R8G8B8},
      {ETCF_OPTIMIZED_FOR_QUALITY, ECF_R8G8B8, ECF_A8R8G8B8},
      {ETCF_OPTIMIZED_FOR_QUALITY, ECF_A8R8G8B8, ECF_A8R8G8B8},
      {ETCF_OPTIMIZED_FOR_QUALITY, ECF_R5G6B5, ECF_A1R5G5B5},
      {ETCF_CREATE_MIP_MAPS | ETCF_ALWAYS_32_BIT, ECF_R8G8B8, ECF_A8R8G8B8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cubeTexelFormat(c.flags, c.face), c.want) << "flags " << c.flags;
}

TEST(CubeTextureCopy, ScaledFacesTakeTheNearestLowerPixel) {
  NullEngine engine;
  const struct {
    u32 size, edge;
    std::vector<std::pair<u32, u32>> samples;  // texel column -> source column
  } cases[] = {
      {100, 64, {{0, 0}, {1, 1}, {2, 3}, {31, 48}, {63, 98}}},  // step 1.5625
      {50, 64, {{0, 0}, {1, 0}, {2, 1}, {5, 3}, {63, 49}}},     // step 0.78125, pixels repeat
      {128, 128, {{0, 0}, {1, 1}, {77, 77}, {127, 127}}},       // copied as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    IImage* face = engine.patternFace(ECF_A8R8G8B8, c.size, c.size);
    ASSERT_EQ(cubeEdgeLength(c.size), c.edge);
    const u32 stride = c.edge + 3;  // rows further apart than the edge stay apart
    std::vector<u32> texels(stride * c.edge, 0xDEADBEEF);
    ASSERT_TRUE(copyCubeFace(face, ECF_A8R8G8B8, c.edge, texels.data(), stride));
    for (const auto& s : c.samples) {
      // Both axes follow the same rule: texel (s, s) comes from pixel (src, src).
      EXPECT_EQ(texels[s.first * stride + s.first], SColor(255, s.second, s.second, 7).color)
          << "texel " << s.first;
      EXPECT_EQ(texels[s.first], SColor(255, s.second, 0, 7).color);
    }
    for (u32 y = 0; y < c.edge; ++y) EXPECT_EQ(texels[y * stride + c.edge], 0xDEADBEEF);
    face->drop();
  }
}

TEST(CubeTextureCopy, NonSquareFacesAreFittedToTheEdgeOnBothAxes) {
  NullEngine engine;
  IImage* face = engine.patternFace(ECF_A8R8G8B8, 100, 50);
  std::vector<u32> texels(64 * 64, 0xDEADBEEF);
  ASSERT_TRUE(copyCubeFace(face, ECF_A8R8G8B8, 64, texels.data(), 64));
  EXPECT_EQ(texels[63 * 64 + 63], SColor(255, 98, 49, 7).color);  // steps 1.5625 and 0.78125
  EXPECT_EQ(texels[2 * 64 + 2], SColor(255, 3, 1, 7).color);
  face->drop();
}

TEST(CubeTextureCopy, OpaqueFacesGiveFullAlphaAndSixteenBitsKeepOneAlphaBit) {
  NullEngine engine;
  // JPEG-like faces without alpha become opaque 32-bit texels.
  IImage* rgb = engine.patternFace(ECF_R8G8B8, 100, 100);
  std::vector<u32> wide(64 * 64);
  ASSERT_TRUE(copyCubeFace(rgb, ECF_A8R8G8B8, 64, wide.data(), 64));
  for (u32 texel : wide) ASSERT_EQ(texel >> 24, 255u);
  EXPECT_EQ(wide[64 * 10 + 20], SColor(255, 31, 15, 7).color);
  rgb->drop();

  // 16 bits keep the top bits: alpha 128 and above is 1, each channel its top five bits.
  const struct {
    SColor colour;
    u16 texel;
  } cases[] = {
      {SColor(200, 0xFF, 0x80, 0x08), 0xFE01},
      {SColor(128, 0, 0, 0), 0x8000},
      {SColor(127, 0xFF, 0xFF, 0xFF), 0x7FFF},
      {SColor(0, 0x07, 0x07, 0x07), 0x0000},
  };
  for (const auto& c : cases) {
    IImage* face = engine.driver()->createImage(ECF_A8R8G8B8, core::dimension2du(2, 2));
    face->fill(c.colour);
    u16 narrow[4] = {};
    ASSERT_TRUE(copyCubeFace(face, ECF_A1R5G5B5, 2, narrow, 2));
    for (u16 t : narrow) EXPECT_EQ(t, c.texel) << std::hex << c.colour.color;
    face->drop();
  }

  // A face already in 16 bits is copied as it is, scaled the same way.
  IImage* sixteen = engine.driver()->createImage(ECF_A1R5G5B5, core::dimension2du(3, 3));
  u16* pixels = static_cast<u16*>(sixteen->lock());
  for (u32 i = 0; i < 9; ++i) pixels[i] = static_cast<u16>(0x1234 + i);
  sixteen->unlock();
  u16 out[4 * 4] = {};
  ASSERT_TRUE(copyCubeFace(sixteen, ECF_A1R5G5B5, 4, out, 4));
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[3 * 4 + 3], 0x1234 + 8);  // step 0.75: texel 3 from pixel 2
  EXPECT_EQ(out[1 * 4 + 2], 0x1234 + 1);      // row 0.75 -> 0, column 1.5 -> 1
  EXPECT_EQ(out[2 * 4 + 2], 0x1234 + 3 + 1);  // row 1.5 -> 1
  sixteen->drop();
}

TEST(CubeTextureCopy, FacesThatCannotBeCopiedAreRefused) {
  NullEngine engine;
  IImage* face = engine.patternFace(ECF_A8R8G8B8, 4, 4);
  u32 texels[16];
  EXPECT_FALSE(copyCubeFace(nullptr, ECF_A8R8G8B8, 4, texels, 4));
  EXPECT_FALSE(copyCubeFace(face, ECF_R8G8B8, 4, texels, 4));
  EXPECT_FALSE(copyCubeFace(face, ECF_A8R8G8B8, 4, texels, 3));
  face->drop();

  // Only an OpenGL driver makes cube textures.
  IImage* faces[6];
  for (IImage*& f : faces) f = engine.patternFace(ECF_A8R8G8B8, 8, 8);
  EXPECT_EQ(addTextureCUBE(engine.driver(), "sky.jpg", faces[0], faces[1], faces[2], faces[3],
                           faces[4], faces[5]),
            nullptr);
  EXPECT_EQ(cubeTextureCount(), 0u);
  for (IImage* f : faces) f->drop();
}
