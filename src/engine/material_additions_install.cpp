// material_additions_install: gives the engine the system's material renderers.
#include "engine/engine_additions.h"
#include "engine/vertex_alpha_material.h"

void installMaterialAdditions(irr::video::IVideoDriver* driver) {
  installVertexAlphaMaterials(driver);
}
