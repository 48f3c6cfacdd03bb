// mesh_file_loading: meshes from a user's files, through the scene manager's mesh cache.
// A name goes to the one loader that takes it: the engine's getMesh hands a file that loader
// refuses to the next one, so a broken ".x" our reader refused reached the engine's own .x
// reader. The system's .x reader runs in the program; every other format is read by the
// engine's loaders, which crash or allocate without end on broken files: the program reads
// the file once, a worker of the contained service (contained/contained_service) tries the
// engine's loader on those bytes on a device of its own with the null driver, and only when
// that went well does the program's loader read the very same bytes. A file that failed is
// remembered for the run.
// Needs: engine/x_mesh_file_loader (to know its own reader), contained/contained_service,
// platform/bytes_read_file, common/messages.
#pragma once

#include <irrlicht/irrlicht.h>

// Mesh files of other formats larger than this are not read.
#define MESH_FILE_MAX_BYTES (256ull << 20)

// The mesh at `path` (a file found already), cached under that name; none when no loader
// takes it or it cannot be read (the engine's line is logged), or after a message naming the
// file when the engine's loader crashed, ran out of time or memory in the worker, or the file
// is larger than MESH_FILE_MAX_BYTES.
irr::scene::IAnimatedMesh* loadMeshFile(irr::scene::ISceneManager* sceneManager, const char* path);
