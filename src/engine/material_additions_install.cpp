// material_additions_install: placeholder until the system's material renderers exist.
#include "engine/engine_additions.h"

void installMaterialAdditions(irr::video::IVideoDriver* driver) {}
