// x_mesh_loader_install: placeholder until the system's .x loader exists.
#include "engine/engine_additions.h"

void installXMeshLoader(irr::scene::ISceneManager* sceneManager) {}
