// engine_additions: one place where the engine learns about the system's additions.
#include "engine/engine_additions.h"

void installEngineAdditions(irr::IrrlichtDevice* device) {
  installXMeshLoader(device->getSceneManager(), device->getLogger());
  installMaterialAdditions(device->getVideoDriver());
}
