// mesh_viewer: shows one .x mesh as object 1 under a directional light on dark blue. The
// mouse (left-button drag) or the left and right arrows turn it, the wheel or the up and down
// arrows move the camera, an animated mesh loops at 30 frames per second; Escape or closing
// the window ends it. Needs: runtime objects and lights, mesh_view_state, app camera rig,
// clock, frame rendering and the event receiver.
#pragma once

#include <cstdint>

#include "player/mesh_view_state.h"

// Shows the mesh at `path` until the user ends it; 0, or -1 when it did not load.
int viewMesh(const char* path);

// The viewer in steps, for a caller that drives it with events and its own clock.
// Loads the mesh and sets up light, colour and camera at clock `now`; 0, or -1 after a message.
int openMeshView(const char* path, uint32_t now);
// One pass at clock `now`: 0 while it runs, 1 once the window closed or Escape is held.
int stepMeshView(uint32_t now);
// Removes the mesh (the light stays until the program ends).
void closeMeshView();
// The viewer's turn, distance and drag state.
const MeshViewState* meshViewState();
