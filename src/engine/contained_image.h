// contained_image: image files decoded by the engine's own loaders in a worker of the
// contained service (contained/contained_service), since those loaders crash, hang or allocate
// what a header claims on broken files. The program reads each file once and hands the bytes
// over; the worker hands the pixels back in shared memory, and the program makes the image or
// texture from them. A decoder that crashes, runs out of time or memory, or makes an image
// larger than the largest texture is reported with a message box naming the file, and the
// image is not loaded. A file that failed is remembered for the run: asked for again (the same
// file, unchanged on disk) it fails the same way at once. A file whose first bytes are those of
// a format the engine has no loader for (DDS, GIF), under a name no loader takes, is not
// handed to a worker at all.
// Needs: contained/contained_service, platform/bytes_read_file, platform/file_lookup,
// common/messages, the engine singletons (the device's logger), the engine's video driver and GUI.
#pragma once

#include <irrlicht/irrlicht.h>

// Longest edge of a decoded image: the driver's largest texture, and never more than 8192
// (as large as the Direct3D 9 cards of the demos' day took), so that one image holds at most
// 256 MiB.
#define DECODED_IMAGE_EDGE_MAX 8192

// Image files larger than this are not read.
#define IMAGE_FILE_MAX_BYTES (256ull << 20)

// The image of the file at `path` as the engine's loaders decode it; none when it is no plain
// file or they cannot decode it (silently), or after a message when decoding failed in the
// worker.
irr::video::IImage* decodeImageFile(irr::video::IVideoDriver* driver, const char* path);

// The same for an open file (all of its bytes, as the engine's loaders read it; seek before
// reading it again); messages name the file by its name.
irr::video::IImage* decodeImageFile(irr::video::IVideoDriver* driver, irr::io::IReadFile* file);

// The GUI's font of the picture at `path`: checked in a worker first (the GUI's font loader
// reads the file as XML, then decodes it as an image), then loaded by the GUI from the very
// bytes checked. None after a message when the check failed, or when the GUI makes no font.
irr::gui::IGUIFont* loadFontFile(irr::gui::IGUIEnvironment* gui, irr::video::IVideoDriver* driver,
                                 irr::io::IFileSystem* files, const char* path);

// The driver's texture named `name`: the cached one when there is one, else made from the
// image at `path` (decoded as above) and kept in the cache under `name`. None when the image
// does not load; the engine's "Could not load texture" line is logged then.
irr::video::ITexture* textureOfImageFile(irr::video::IVideoDriver* driver, const char* path, const irr::io::path& name);
