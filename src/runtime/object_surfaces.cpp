// object_surfaces: the surface materials of an object, set up once and updated every evaluation.
#include "runtime/object_surfaces.h"

#include "material/surface_materials.h"
#include "runtime/objects.h"

// The count goes on as the scene gives it: the setup reports more than the 65 records the
// buffers hold and, like the update, uses only those.
void applyObjectSurfaces(ObjectRecord* object, int32_t count, SurfaceRecord* records, int32_t t) {
  if (!object) return;
  if (count < 0) count = 0;
  if (!object->surfacesInitialised) {
    surfaceSetup(object, count, records);
    object->surfacesInitialised = 1;
  }
  surfaceUpdate(object, count, records, t);
}
