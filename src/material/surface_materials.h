// surface_materials: an object's surface records drive the materials of its scene node
// (surface i drives material i). The setup, once per object, makes the shader materials,
// gives the mesh tangents when bump maps or shaders need them and chooses every material's
// type and textures; the update, on every evaluation, passes the scene time and shader
// parameters to the shaders and switches outline rendering.
// Needs: runtime/objects, scene/surface_records, material/shader_file, shader_material,
// surface_rules, cube_map_loader, common/messages and the engine singletons.
#pragma once

#include <cstdint>

#include "scene/surface_records.h"

struct ObjectRecord;

// Sets up the materials of `object` from `n` records filled for one time; always 0.
int surfaceSetup(ObjectRecord* object, int32_t n, const SurfaceRecord* records);

// Updates the materials of `object` for the slot's local time `t` in milliseconds; always 0.
int surfaceUpdate(ObjectRecord* object, int32_t n, const SurfaceRecord* records, int32_t t);
