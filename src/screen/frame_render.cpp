// frame_render: the one place a frame is drawn.
#include "screen/frame_render.h"

#include "common/engine_singletons.h"
#include "engine/solid_order.h"
#include "screen/overlay.h"

void drawFrame() {
  driver->beginScene(true, true, irr::video::SColor(clearColor));
  setFirstTexturesAside(sceneManager->getRootSceneNode());  // solid objects in the same order on every run
  sceneManager->drawAll();
  putFirstTexturesBack();
  guiEnvironment->drawAll();
  drawOverlayLines();  // above the GUI, even above a full fade
}

void renderFrame() {
  if (!driver) return;
  drawFrame();
  driver->endScene();
}
