// object_surfaces: the surface materials of an object, set up once and updated every evaluation.
#include "runtime/object_surfaces.h"

#include "material/surface_materials.h"
#include "runtime/objects.h"

// The buffers hold 65 records; the slot load has already told the user about more.
void applyObjectSurfaces(ObjectRecord* object, int32_t count, SurfaceRecord* records, int32_t t) {
  if (!object) return;
  if (count > NOF_SURFACE_MAX) count = NOF_SURFACE_MAX;
  if (count < 0) count = 0;
  if (!object->surfacesInitialised) {
    surfaceSetup(object, count, records);
    object->surfacesInitialised = 1;
  }
  surfaceUpdate(object, count, records, t);
}
