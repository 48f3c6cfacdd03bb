// object_surfaces: hands an object's surface records to the surface materials: the one-time
// setup on first use, then the per-evaluation update. Needs: objects, scene/surface_records.
#pragma once

#include <cstdint>

#include "scene/surface_records.h"

struct ObjectRecord;

// Sets up the object's materials once and updates them for time `t` ms from `count` records
// (only the first 65 are used; the setup reports a larger count).
void applyObjectSurfaces(ObjectRecord* object, int32_t count, SurfaceRecord* records, int32_t t);
