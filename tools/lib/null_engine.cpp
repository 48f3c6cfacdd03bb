// null_engine: what the engine start sets, minus the window.
#include "null_engine.h"

#include <irrlicht/irrlicht.h>

#include "common/engine_singletons.h"
#include "engine/engine_additions.h"

void startNullEngine() {
  // The null driver gives a device without a window, and the driver, scene manager and GUI all
  // come from it.
  device = irr::createDevice(irr::video::EDT_NULL);
  driver = device->getVideoDriver();
  sceneManager = device->getSceneManager();
  guiEnvironment = device->getGUIEnvironment();
  installEngineAdditions(device);
  camera = sceneManager->addCameraSceneNode();
  cameraRig = sceneManager->addEmptySceneNode();
  objectList = createSlotList(1000);
  lightList = createSlotList(1000);
  fxEmitterList = createSlotList(1000);
  musicList = createSlotList(50);
}

void stopNullEngine() {
  // Covers a stop without a started device.
  if (device) device->drop();
  clearEngineSingletons();
}
