// object_surfaces: the surface materials of an object, set up once and updated every evaluation.
#include "runtime/object_surfaces.h"

#include "runtime/objects.h"

// LOCAL STAND-IN until the surface materials land on main: 0 leaves materials untouched.
#define HAVE_SURFACE_MATERIALS 0
#if HAVE_SURFACE_MATERIALS
#include "material/surface_materials.h"
#endif

// The buffers hold 65 records; the slot load has already told the user about more.
void applyObjectSurfaces(ObjectRecord* object, int32_t count, SurfaceRecord* records, int32_t t) {
  if (!object) return;
  if (count > NOF_SURFACE_MAX) count = NOF_SURFACE_MAX;
  if (count < 0) count = 0;
  if (!object->surfacesInitialised) {
#if HAVE_SURFACE_MATERIALS
    surfaceSetup(object, count, records);
#endif
    object->surfacesInitialised = 1;
  }
#if HAVE_SURFACE_MATERIALS
  surfaceUpdate(object, count, records, t);
#else
  (void)records;
  (void)t;
#endif
}
