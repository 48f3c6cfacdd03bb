// contained_image: image files decoded by the engine's own loaders in a contained child
// (platform/contained_run), since those loaders crash, hang or allocate what a header claims
// on broken files. The child hands the pixels back through memory shared with it; the program
// makes the image or texture from them. A decoder that crashes, runs out of time or memory,
// or makes an image larger than the largest texture is reported with a message box naming
// the file, and the image is not loaded.
// Needs: platform/contained_run, platform/file_lookup, app/messages, the engine singletons
// (the device's logger), the engine's video driver (the child calls only its image loaders,
// which touch no GL).
#pragma once

#include <irrlicht/irrlicht.h>

// Longest edge of a decoded image: the driver's largest texture, and never more than 8192
// (as large as the Direct3D 9 cards of the demos' day took), so that one image holds at most
// 256 MiB.
#define DECODED_IMAGE_EDGE_MAX 8192

// The image of the file at `path` as the engine's loaders decode it; none when it is no plain
// file or they cannot decode it (silently), or after a message when decoding failed in the
// child.
irr::video::IImage* decodeImageFile(irr::video::IVideoDriver* driver, const char* path);

// The same for an open file (read in the child from where it stands; seek before reading it
// again); messages name the file by its name.
irr::video::IImage* decodeImageFile(irr::video::IVideoDriver* driver, irr::io::IReadFile* file);

// 0 when the file at `path` is a picture the engine's GUI font loader takes safely: it reads
// the file as XML first, then as an image; -1 after a message otherwise.
int checkFontFile(irr::video::IVideoDriver* driver, irr::io::IFileSystem* files, const char* path);

// The driver's texture named `name`: the cached one when there is one, else made from the
// image at `path` (decoded as above) and kept in the cache under `name`. None when the image
// does not load; the engine's "Could not load texture" line is logged then.
irr::video::ITexture* textureOfImageFile(irr::video::IVideoDriver* driver, const char* path, const irr::io::path& name);
