// mesh_viewer: the interactive view of one .x mesh.
#pragma once

// Shows the mesh at `path` until the user ends it; -1 when it did not load.
int viewMesh(const char* path);
