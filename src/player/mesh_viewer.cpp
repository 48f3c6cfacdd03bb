// mesh_viewer: object 1, light 1, and the camera rig moved along Z.
#include "platform/file_lookup.h"
#include "player/mesh_viewer.h"

#include <chrono>
#include <thread>

#include "screen/camera_rig.h"
#include "screen/clock.h"
#include "common/engine_singletons.h"
#include "screen/event_receiver.h"
#include "screen/frame_render.h"
#include "common/messages.h"
#include "runtime/lights.h"
#include "runtime/objects.h"

using namespace irr;

// The single viewer state: openMeshView sets it up, then stepMeshView and meshViewState use it.
static MeshViewState view;

// Copies the event receiver's buttons, cursor, wheel total and arrow keys into the plain input
// that mesh_view_state works on.
static MeshViewInput currentInput() {
  MeshViewInput in;
  in.leftButton = eventReceiver.leftButton != 0;
  in.rightButton = eventReceiver.rightButton != 0;
  in.mouseX = eventReceiver.mouseX;
  in.mouseY = eventReceiver.mouseY;
  in.wheel = eventReceiver.wheel;
  in.keyLeft = eventReceiver.keyDown[KEY_LEFT];
  in.keyRight = eventReceiver.keyDown[KEY_RIGHT];
  in.keyUp = eventReceiver.keyDown[KEY_UP];
  in.keyDown = eventReceiver.keyDown[KEY_DOWN];
  return in;
}

// The animated node of object 1, or none for a static mesh or a terrain.
static scene::IAnimatedMeshSceneNode* animatedNode(const ObjectRecord* object) {
  // Only an object that is neither static nor terrain and has a node is handled as an animated
  // mesh.
  if (!object || object->isStatic || object->isTerrain || !object->node) return nullptr;
  return static_cast<scene::IAnimatedMeshSceneNode*>(object->node);
}

const MeshViewState* meshViewState() { return &view; }

// Object 1 and light 1, the ids the Windows viewer gave them (a demo's lights start at 0).
int openMeshView(const char* path, uint32_t now) {
  // With no path nothing is loaded, and whatever object 1 already holds is viewed.
  if (path) loadObject(path, 1);
  ObjectRecord* object = getObject(1);
  if (!object) {
    messageBoxWithReason(fileOpenError(path), "Failed to load object %s\n", path ? path : "");
    return -1;
  }
  float depth = firstObjectDepth();
  addLight(1);
  LightRecord* light = getLight(1);
  if (light && light->node) light->node->setLightType(video::ELT_DIRECTIONAL);
  clearColor = 0x00113366;

  scene::IAnimatedMeshSceneNode* animated = animatedNode(object);
  int32_t frames = 1;
  // The frame range counts both ends: start 0 and end 29 give 30 frames.
  if (animated) frames = animated->getEndFrame() - animated->getStartFrame() + 1;
  // The current cursor and wheel become the baseline, so input from before the viewer opened is
  // not applied as a turn or move.
  MeshViewInput in = currentInput();
  beginMeshViewState(&view, depth, &in, frames, now);
  // A terrain is never turned; any other mesh starts unrotated, matching the state's rotX and rotY
  // of 0.
  if (!object->isTerrain) objectNode(object)->setRotation(core::vector3df(0, 0, 0));
  // The camera takes the state's starting z, one and a half depths in front.
  setCameraRigPosition(0, 0, view.z);
  return 0;
}

int stepMeshView(uint32_t now) {
  // Checked before any input is read, so closing the window or Escape ends the loop without
  // drawing another frame.
  if (!device || !device->run() || eventReceiver.keyDown[KEY_ESCAPE]) return 1;
  ObjectRecord* object = getObject(1);
  MeshViewInput in = currentInput();
  int changes = stepMeshViewState(&view, &in);
  // The node's rotation and the camera are set only when the step reports a change.
  if ((changes & MESH_VIEW_TURNED) && object && !object->isTerrain)
    objectNode(object)->setRotation(core::vector3df(view.rotX, view.rotY, 0));
  if (changes & MESH_VIEW_MOVED) setCameraRigPosition(0, 0, view.z);

  scene::IAnimatedMeshSceneNode* animated = animatedNode(object);
  // The frame is derived from the clock rather than advanced per pass, so the animation speed does
  // not depend on the frame rate.
  if (animated && view.frames > 1)
    animated->setCurrentFrame(static_cast<f32>(animated->getStartFrame()) + meshViewFrameOffset(&view, now));
  renderFrame();
  // While the window is inactive, each pass waits 20 ms, which slows the loop.
  if (!device->isWindowActive()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}

// The light stays, as it did on Windows: the program ends after the viewer.
void closeMeshView() { removeObject(1); }

int viewMesh(const char* path) {
  // The same clock drives the opening and every step, so the animation loop counts from the moment
  // of opening.
  if (openMeshView(path, elapsedMs()) != 0) return -1;
  while (stepMeshView(elapsedMs()) == 0) {
  }
  closeMeshView();
  return 0;
}
