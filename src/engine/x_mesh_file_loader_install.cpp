// x_mesh_file_loader_install: puts the system's .x loader in front of the engine's own.
#include "engine/engine_additions.h"
#include "engine/x_mesh_file_loader.h"

void installXMeshLoader(irr::scene::ISceneManager* sceneManager, irr::ILogger* logger) {
  volq::CXMeshFileLoader* loader =
      new volq::CXMeshFileLoader(sceneManager, sceneManager->getFileSystem(), logger);
  // Loaders added last are asked first, so this one takes every ".x".
  sceneManager->addExternalMeshLoader(loader);
  loader->drop();
}
