// texture_lookup: engine textures of image files named by data made on Windows.
// There a name finds its file in any letter case and the engine names the texture after the
// name as written (made absolute): rules that read a texture's name (a see-through PNG is one
// whose name contains ".png") and the texture cache go by that name, not by the file's own.
// Images are decoded in a contained worker (engine/contained_image), never by the engine's
// loaders in the program.
// Needs: platform/current_directory, engine/contained_image, the engine's video driver and
// file system.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstddef>

// The name the engine gives the texture of `written`: made absolute from the current
// directory, "." and ".." taken out, `\` read as `/`, the letter case kept. 0, or -1 when the
// current directory cannot be read or the name does not fit `out`.
int writtenTextureName(const char* written, char* out, size_t outSize);

// The driver's texture of the image file `path`, named and cached as the engine's own
// getTexture names it (its absolute path, links resolved); none when the file does not load.
irr::video::ITexture* getImageTexture(irr::video::IVideoDriver* driver, irr::io::IFileSystem* files, const char* path);

// The driver's texture of the file `found` that the look-up gave for `written`, through the
// texture cache and named after `written` when the two differ; none when the file does not
// load.
irr::video::ITexture* getTextureNamedAsWritten(irr::video::IVideoDriver* driver, irr::io::IFileSystem* files,
                                               const char* written, const char* found);
