// cube_texture: the system's cube textures, their CPU face copy and their binding.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/cube_texture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/engine_singletons.h"

using namespace irr;
using namespace irr::video;

namespace {

const char* const kNotOwned = "Fatal Error: Tried to set a texture not owned by this driver.";
bool reportingRefusal = false;

// Logs through the engine's logger when the engine is running.
void logError(const char* text) {
  if (!device || !device->getLogger()) return;
  reportingRefusal = true;
  device->getLogger()->log(text, ELL_ERROR);
  reportingRefusal = false;
}

// The engine refuses a cube texture in a material layer with a log line on every draw,
// because only the system can bind it. This receiver, put in front of the device's own
// once a cube texture exists, drops those lines and passes everything else on.
struct CubeRefusalFilter : IEventReceiver {
  IEventReceiver* next = nullptr;
  bool OnEvent(const SEvent& event) override {
    if (event.EventType == EET_LOG_TEXT_EVENT && !reportingRefusal && event.LogEvent.Text &&
        std::strcmp(event.LogEvent.Text, kNotOwned) == 0)
      return true;
    return next ? next->OnEvent(event) : false;
  }
};
CubeRefusalFilter refusalFilter;

// Puts the filter in front of the receiver of the device that makes cube textures.
void filterEngineRefusals(IVideoDriver* driver) {
  if (!device || device->getVideoDriver() != driver) return;
  IEventReceiver* current = device->getEventReceiver();
  if (current == &refusalFilter) return;
  refusalFilter.next = current;
  device->setEventReceiver(&refusalFilter);
}

// A1R5G5B5 from a 32-bit ARGB colour by keeping the top bits of each channel.
inline u16 toA1R5G5B5(u32 c) {
  return static_cast<u16>(((c >> 16) & 0x8000) | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) |
                          ((c >> 3) & 0x001F));
}

// One source pixel in the target format: raw when the image already has it, else converted.
template <typename Texel>
inline Texel sourceTexel(IImage* face, const u8* pixels, u32 pitch, bool sameFormat, u32 x, u32 y) {
  if (sameFormat) return reinterpret_cast<const Texel*>(pixels + y * pitch)[x];
  const u32 argb = face->getPixel(x, y).color;
  if (sizeof(Texel) == 4) return static_cast<Texel>(argb);
  return static_cast<Texel>(toA1R5G5B5(argb));
}

template <typename Texel>
void copyFace(IImage* face, ECOLOR_FORMAT format, u32 edge, Texel* texels, u32 rowStride) {
  const core::dimension2du size = face->getDimension();
  const bool sameFormat = face->getColorFormat() == format;
  const u32 pitch = face->getPitch();
  const u8* pixels = static_cast<const u8*>(face->lock());
  if (size.Width == edge && size.Height == edge) {
    for (u32 y = 0; y < edge; ++y)
      for (u32 x = 0; x < edge; ++x)
        texels[y * rowStride + x] = sourceTexel<Texel>(face, pixels, pitch, sameFormat, x, y);
  } else {
    // Nearest lower pixel; the row position accumulates in f32 as the copy always did.
    const f32 xStep = static_cast<f32>(size.Width) / static_cast<f32>(edge);
    const f32 yStep = static_cast<f32>(size.Height) / static_cast<f32>(edge);
    std::vector<u32> column(edge);
    for (u32 x = 0; x < edge; ++x)
      column[x] = core::min_(static_cast<u32>(static_cast<f32>(x) * xStep), size.Width - 1);
    f32 sy = 0.0f;
    for (u32 y = 0; y < edge; ++y, sy += yStep) {
      const u32 row = core::min_(static_cast<u32>(sy), size.Height - 1);
      for (u32 x = 0; x < edge; ++x)
        texels[y * rowStride + x] =
            sourceTexel<Texel>(face, pixels, pitch, sameFormat, column[x], row);
    }
  }
  face->unlock();
}

// A cube texture of the system: the faces' texels in one OpenGL cube texture.
class CubeTexture : public ITexture {
 public:
  CubeTexture(IImage* const faces[6], IVideoDriver* driver, u32 flags, const io::path& name)
      : ITexture(name), Driver(driver) {
    for (int i = 0; i < 6; ++i) Faces[i] = faces[i];
    if (!acceptFaces()) {
      for (int i = 0; i < 6; ++i) Faces[i] = nullptr;
      return;
    }
    for (int i = 0; i < 6; ++i) Faces[i]->grab();
    ImageSize = Faces[0]->getDimension();
    ColorFormat = cubeTexelFormat(flags, Faces[0]->getColorFormat());
    // Cube faces are square: both axes are fitted to the edge of the width.
    const u32 edge = cubeEdgeLength(ImageSize.Width);
    TextureSize.set(edge, edge);
    upload();
  }

  ~CubeTexture() override {
    if (GLName != 0) glDeleteTextures(1, &GLName);
    for (int i = 0; i < 6; ++i)
      if (Faces[i]) Faces[i]->drop();
  }

  void* lock(E_TEXTURE_LOCK_MODE mode, u32 mipmapLevel) override { return nullptr; }
  void unlock() override {}
  const core::dimension2du& getOriginalSize() const override { return ImageSize; }
  const core::dimension2du& getSize() const override { return TextureSize; }
  // Not the engine's driver type: the engine must refuse it rather than bind it as its own.
  E_DRIVER_TYPE getDriverType() const override { return EDT_NULL; }
  ECOLOR_FORMAT getColorFormat() const override { return ColorFormat; }
  u32 getPitch() const override { return Pitch; }
  bool hasMipMaps() const override { return false; }
  void regenerateMipMapLevels(void* mipmapData) override {}
  bool isRenderTarget() const override { return false; }

  IVideoDriver* driver() const { return Driver; }
  GLuint glName() const { return GLName; }

 private:
  // All six faces present, with pixels, and of face 0's size.
  bool acceptFaces() const {
    for (int i = 0; i < 6; ++i)
      if (!Faces[i]) return false;
    const core::dimension2du size = Faces[0]->getDimension();
    if (size.Width == 0 || size.Height == 0) return false;
    for (int i = 1; i < 6; ++i)
      if (Faces[i]->getDimension() != size) return false;
    return true;
  }

  // Copies the faces on the CPU and sends them one by one; keeps the caller's GL bindings.
  void upload() {
    const bool wide = ColorFormat == ECF_A8R8G8B8;
    const u32 edge = TextureSize.Width;
    const u32 texelSize = wide ? 4 : 2;
    // An edge OpenGL cannot make stays without texels before anything is copied: six faces
    // of 32769 x 1 pixels, a few kilobytes each, would otherwise ask for a 4 GB copy.
    GLint most = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &most);
    if (most <= 0 || edge > static_cast<u32>(most)) return;
    std::vector<u8> texels(static_cast<size_t>(edge) * edge * texelSize);

    while (glGetError() != GL_NO_ERROR) {
    }
    GLint previous = 0, alignment = 4, rowLength = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    glGenTextures(1, &GLName);
    glBindTexture(GL_TEXTURE_CUBE_MAP, GLName);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    for (int i = 0; i < 6; ++i) {
      copyCubeFace(Faces[i], ColorFormat, edge, texels.data(), edge);
      Pitch = edge * texelSize;
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, wide ? GL_RGBA8 : GL_RGB5_A1, edge,
                   edge, 0, GL_BGRA, wide ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_1_5_5_5_REV,
                   texels.data());
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(previous));
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);

    // A texture OpenGL could not make (too large, out of memory) stays without texels.
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &GLName);
      GLName = 0;
    }
  }

  IImage* Faces[6] = {};
  IVideoDriver* Driver;
  GLuint GLName = 0;
  core::dimension2du TextureSize{0, 0};
  core::dimension2du ImageSize{0, 0};
  u32 Pitch = 0;
  ECOLOR_FORMAT ColorFormat = ECF_UNKNOWN;
};

std::vector<CubeTexture*> cubeTextures;

// What the system last bound on each stage, for the driver it bound for.
struct StageBindings {
  IVideoDriver* driver = nullptr;
  const ITexture* texture[CUBE_STAGE_COUNT] = {};
};
StageBindings bindings;

const CubeTexture* asCube(const ITexture* texture) {
  return dynamic_cast<const CubeTexture*>(texture);
}

}  // namespace

// Power of two at or above the size, one step lower when that overshoots above 64.
u32 cubeEdgeLength(u32 imageSize) {
  u32 edge = 1;
  while (edge < imageSize && edge < 0x80000000u) edge <<= 1;
  if (edge > imageSize && edge > 64) edge >>= 1;
  return edge;
}

// The four creation flags that choose a texel format.
u32 textureCreationFlags(IVideoDriver* driver) {
  u32 flags = 0;
  const E_TEXTURE_CREATION_FLAG read[] = {ETCF_ALWAYS_16_BIT, ETCF_ALWAYS_32_BIT,
                                          ETCF_OPTIMIZED_FOR_QUALITY, ETCF_OPTIMIZED_FOR_SPEED};
  for (E_TEXTURE_CREATION_FLAG flag : read)
    if (driver->getTextureCreationFlag(flag)) flags |= flag;
  return flags;
}

// Speed and 16-bit give A1R5G5B5, 32-bit A8R8G8B8, quality follows face 0.
ECOLOR_FORMAT cubeTexelFormat(u32 flags, ECOLOR_FORMAT faceFormat) {
  if (flags & ETCF_OPTIMIZED_FOR_SPEED) return ECF_A1R5G5B5;
  if (flags & ETCF_ALWAYS_16_BIT) return ECF_A1R5G5B5;
  if (flags & ETCF_ALWAYS_32_BIT) return ECF_A8R8G8B8;
  if (flags & ETCF_OPTIMIZED_FOR_QUALITY)
    return faceFormat == ECF_R8G8B8 || faceFormat == ECF_A8R8G8B8 ? ECF_A8R8G8B8 : ECF_A1R5G5B5;
  return ECF_A1R5G5B5;
}

// Fills one face's texels in either texel format.
bool copyCubeFace(IImage* face, ECOLOR_FORMAT format, u32 edge, void* texels, u32 rowStride) {
  if (!face || edge == 0 || rowStride < edge) return false;
  const core::dimension2du size = face->getDimension();
  if (size.Width == 0 || size.Height == 0) return false;
  if (format == ECF_A8R8G8B8)
    copyFace(face, format, edge, static_cast<u32*>(texels), rowStride);
  else if (format == ECF_A1R5G5B5)
    copyFace(face, format, edge, static_cast<u16*>(texels), rowStride);
  else
    return false;
  return true;
}

// Makes and lists a new cube texture; no texture of the same name is looked for.
ITexture* addTextureCUBE(IVideoDriver* driver, const io::path& name, IImage* face0,
                         IImage* face1, IImage* face2, IImage* face3, IImage* face4,
                         IImage* face5) {
  IImage* const faces[6] = {face0, face1, face2, face3, face4, face5};
  if (!driver || name.size() == 0) return nullptr;
  for (IImage* face : faces)
    if (!face) return nullptr;
  if (driver->getDriverType() != EDT_OPENGL) return nullptr;
  CubeTexture* texture = new CubeTexture(faces, driver, textureCreationFlags(driver), name);
  cubeTextures.push_back(texture);  // the list keeps the creation reference
  filterEngineRefusals(driver);
  return texture;
}

// 2 for the system's cube textures, 0 for everything else.
s32 getTextureType(const ITexture* texture) {
  return asCube(texture) ? TEXTURE_TYPE_CUBE : TEXTURE_TYPE_2D;
}

// The GL texture behind a cube texture, or 0.
u32 cubeTextureGLName(const ITexture* texture) {
  const CubeTexture* cube = asCube(texture);
  return cube ? cube->glName() : 0;
}

// Binding by type, skipping what the stage already holds.
bool setActiveTexture(IVideoDriver* driver, u32 stage, const ITexture* texture) {
  if (!driver || stage >= CUBE_STAGE_COUNT) return false;
  if (bindings.driver != driver) bindings = StageBindings{driver, {}};
  if (texture == bindings.texture[stage]) return true;

  const CubeTexture* cube = asCube(texture);
  const bool owned = cube ? cube->driver() == driver
                          : !texture || texture->getDriverType() == driver->getDriverType();
  if (!owned) {
    logError(kNotOwned);
    return false;
  }
  bindings.texture[stage] = texture;

  // 2D textures are the engine's to bind; a cube from an earlier material must not linger.
  GLint active = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(GL_TEXTURE0 + stage);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube ? cube->glName() : 0);
  glActiveTexture(static_cast<GLenum>(active));
  return true;
}

// Every layer of the material, so cube layers reach their stages.
void bindMaterialCubeTextures(IVideoDriver* driver, const SMaterial& material) {
  for (u32 i = 0; i < MATERIAL_MAX_TEXTURES && i < CUBE_STAGE_COUNT; ++i)
    setActiveTexture(driver, i, material.getTexture(i));
}

u32 cubeTextureCount() { return static_cast<u32>(cubeTextures.size()); }

// Drops the list; the stages forget what they held so a new texture at an old address binds.
void releaseCubeTextures() {
  for (CubeTexture* texture : cubeTextures) texture->drop();
  cubeTextures.clear();
  bindings = StageBindings{};
}
