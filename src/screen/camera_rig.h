// camera_rig: the camera follows an empty scene node (the rig) instead of being moved directly.
#pragma once

// Places the rig and sets the camera from it (with the free camera too).
void setCameraRigPosition(float x, float y, float z);

// Turns the rig (degrees, engine Euler order); the free camera is left to the user.
void setCameraRigRotation(float x, float y, float z);

// Sets camera position (rig + rotated offset), up vector and target (rig + rotated forward).
void cameraFollowRig(float offsetX, float offsetY, float offsetZ);
