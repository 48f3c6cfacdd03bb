// mesh_viewer: placeholder until meshes load.
#include "player/mesh_viewer.h"

#include "app/unavailable.h"

int viewMesh(const char* path) { return reportUnavailable("The mesh viewer"); }
