// mesh_image_load: one load of a mesh file's bytes from memory through a mesh loader, for the
// benchmarks that time the .x loader.
#pragma once

#include <benchmark/benchmark.h>
#include <irrlicht/irrlicht.h>

#include <string>

// One load of `image` as the file `path`, the mesh dropped; false when it was not loaded.
inline bool loadMeshImage(irr::IrrlichtDevice* device, irr::scene::IMeshLoader* loader, const std::string& image,
                          const std::string& path) {
  irr::io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
      (void*)image.data(), (irr::s32)image.size(), path.c_str(), false);
  irr::scene::IAnimatedMesh* mesh = loader->createMesh(file);
  benchmark::DoNotOptimize(mesh);
  const bool loaded = mesh != nullptr;
  if (mesh) mesh->drop();
  file->drop();
  return loaded;
}
