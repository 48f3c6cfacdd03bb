// mesh_view_state: what the mesh viewer does with the user's input and the clock, as plain
// numbers: the object's turn, the camera distance and the animation frame. No engine calls.
#pragma once

#include <cstdint>

struct MeshViewInput {
  bool leftButton, rightButton;
  int32_t mouseX, mouseY;
  float wheel;  // summed wheel deltas
  bool keyLeft, keyRight, keyUp, keyDown;
};

struct MeshViewState {
  float r;           // depth of the mesh, 20 when it has none
  float z;           // camera z, in front of the object
  float rotX, rotY;  // object turn in degrees
  int32_t dragging;
  int32_t dragX, dragY;  // cursor last seen while dragging
  int32_t lastWheel;
  int32_t frames;        // animation frames, 1 for a static mesh
  uint32_t t0;           // clock when the animation loop starts
};

enum MeshViewChange { MESH_VIEW_TURNED = 1, MESH_VIEW_MOVED = 2 };

// Starts the view of a mesh `depth` deep with `frames` frames at clock `now`.
void beginMeshViewState(MeshViewState* view, float depth, const MeshViewInput* input, int32_t frames,
                        uint32_t now);

// Applies one frame of input; returns the MeshViewChange bits of what changed.
int stepMeshViewState(MeshViewState* view, const MeshViewInput* input);

// Frames past the start frame to show at clock `now` (30 frames per second, looping).
float meshViewFrameOffset(const MeshViewState* view, uint32_t now);
