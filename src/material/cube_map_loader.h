// cube_map_loader: cube maps named like one image file, made of six face files beside it
// ("sky.jpg" is sky00.jpg to sky05.jpg, faces +X, -X, +Y, -Y, +Z, -Z), and the loading of
// the plain textures and normal maps that surfaces name. Names made on Windows are found as
// data files.
// Needs: engine/cube_texture, platform/file_lookup, engine/texture_lookup, common/messages, the
// engine singletons.
#pragma once

#include <irrlicht/irrlicht.h>

// Longest cube map name: the face names, two characters longer, must fit 255.
#define CUBE_MAP_NAME_MAX 253

// The file name of face `face` of the cube map `name`; false when it does not fit `size`.
bool cubeMapFaceName(const char* name, int face, char* out, int size);

// A new cube texture of the six faces of `name` (every call makes a new one), or none after
// a message box.
irr::video::ITexture* loadCubeMap(const char* name);

// The engine texture of an image file named by a scene or shader, through the texture
// cache; none for an empty name or a file that does not load.
irr::video::ITexture* loadSurfaceTexture(const char* name);

// The normal map of the bump image `name` at `amplitude`: made once and kept in the texture
// cache under a name of its own, so that surfaces sharing the image share it and the image's
// own texture stays as it is. None for an empty name or a file that does not load.
irr::video::ITexture* loadNormalMap(const char* name, float amplitude);
