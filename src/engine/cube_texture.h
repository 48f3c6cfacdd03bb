// cube_texture: cube-map textures made of six face images, for shader materials that
// sample by direction. The faces are fitted to a power-of-two edge and converted to the
// texel format the driver's creation flags ask for on the CPU, then uploaded face by face
// into an OpenGL cube texture (face i to +X, -X, +Y, -Y, +Z, -Z). The engine's driver binds
// only its own textures, so the system binds a cube to its stage when a material holding
// it is set. Needs the engine's video interfaces, OpenGL and the engine singletons' device
// for its logger.
#pragma once

#include <irrlicht/irrlicht.h>

// What getTextureType tells apart.
enum TextureTypeCode { TEXTURE_TYPE_2D = 0, TEXTURE_TYPE_CUBE = 2 };

// Texture stages the system binds cube textures on.
constexpr irr::u32 CUBE_STAGE_COUNT = 8;

// Edge length of a cube face for an image size: the next power of two, but one step lower
// when that is above both the size and 64 (so 65 to 127 give 64, 300 gives 256).
irr::u32 cubeEdgeLength(irr::u32 imageSize);

// Creation flags (ETCF_*) of a driver, as one bit set.
irr::u32 textureCreationFlags(irr::video::IVideoDriver* driver);

// Texel format of a cube texture: ECF_A8R8G8B8 or ECF_A1R5G5B5, from the creation flags
// and the format of face 0.
irr::video::ECOLOR_FORMAT cubeTexelFormat(irr::u32 creationFlags,
                                          irr::video::ECOLOR_FORMAT faceFormat);

// Copies one face into `edge` x `edge` texels of `format` (rows `rowStride` texels apart),
// taking for each texel the nearest lower source pixel when the sizes differ. False when
// the face has no pixels or the format is neither texel format.
bool copyCubeFace(irr::video::IImage* face, irr::video::ECOLOR_FORMAT format, irr::u32 edge,
                  void* texels, irr::u32 rowStride);

// Makes a cube texture from six faces and keeps it in the system's list of cube textures,
// which holds the only reference. Null for an empty name, a missing face or a driver that
// is not OpenGL. Faces of unequal size give a texture without texels that binds as none.
irr::video::ITexture* addTextureCUBE(irr::video::IVideoDriver* driver, const irr::io::path& name,
                                     irr::video::IImage* face0, irr::video::IImage* face1,
                                     irr::video::IImage* face2, irr::video::IImage* face3,
                                     irr::video::IImage* face4, irr::video::IImage* face5);

// TEXTURE_TYPE_CUBE for the system's cube textures, TEXTURE_TYPE_2D for every other texture.
irr::s32 getTextureType(const irr::video::ITexture* texture);

// The OpenGL name of a cube texture's texels; 0 when it has none or is no cube texture.
irr::u32 cubeTextureGLName(const irr::video::ITexture* texture);

// Binds `texture` to `stage` by its type: a cube texture to the stage's cube target, null
// or a 2D texture clears that target (the engine binds 2D textures itself). The texture
// already on the stage sends nothing. A texture of another driver is refused and logged.
bool setActiveTexture(irr::video::IVideoDriver* driver, irr::u32 stage,
                      const irr::video::ITexture* texture);

// Binds the texture of every layer of `material` with setActiveTexture; for the callbacks
// of shader materials, when their material is set.
void bindMaterialCubeTextures(irr::video::IVideoDriver* driver,
                              const irr::video::SMaterial& material);

// Number of cube textures in the system's list.
irr::u32 cubeTextureCount();

// Drops every cube texture of the list; for the end of the device that made them.
void releaseCubeTextures();
