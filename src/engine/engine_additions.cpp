// engine_additions: one place where the engine learns about the system's additions.
#include "engine/engine_additions.h"

#include "engine/cube_texture.h"

void installEngineAdditions(irr::IrrlichtDevice* device) {
  installXMeshLoader(device->getSceneManager(), device->getLogger());
  installMaterialAdditions(device->getVideoDriver());
}

void releaseEngineAdditions() { releaseCubeTextures(); }
