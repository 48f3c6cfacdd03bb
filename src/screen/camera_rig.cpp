// camera_rig: rig placement and the camera update from it.
#include "screen/camera_rig.h"

#include "common/engine_singletons.h"

using irr::core::vector3df;

// Sets the rig's place, then re-aims the camera with a zero offset, so the camera sits exactly on
// the rig and keeps no earlier offset.
void setCameraRigPosition(float x, float y, float z) {
  if (!cameraRig) return;
  cameraRig->setPosition(vector3df(x, y, z));
  cameraFollowRig(0, 0, 0);
}

void setCameraRigRotation(float x, float y, float z) {
  if (!cameraRig) return;
  cameraRig->setRotation(vector3df(x, y, z));
  // With the FPS camera, a rig turn does not move or re-aim the camera, because the user steers
  // it.
  if (!cameraIsFps) cameraFollowRig(0, 0, 0);
}

void cameraFollowRig(float offsetX, float offsetY, float offsetZ) {
  if (!cameraRig || !camera) return;
  irr::core::matrix4 rotation;
  // Rig rotation is kept in degrees. Multiplying by pi/180 turns 90 degrees into about 1.5708
  // radians.
  rotation.setRotationRadians(cameraRig->getRotation() * 0.017453292f);
  vector3df forward(0, 0, 1), up(0, 1, 0), offset(offsetX, offsetY, offsetZ);
  rotation.transformVect(forward);
  rotation.transformVect(up);
  rotation.transformVect(offset);
  vector3df rig = cameraRig->getPosition();
  camera->setPosition(rig + offset);
  camera->setUpVector(up);
  // Target from the rig, not from the offset camera position.
  camera->setTarget(rig + forward);
}
