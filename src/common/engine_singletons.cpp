// engine_singletons: storage of the program-wide engine objects.
#include "common/engine_singletons.h"

// As namespace-scope objects these start as null or 0 before any code runs, so a null pointer here
// means the engine start has not set it yet; clearEngineSingletons brings them back to that state.
irr::IrrlichtDevice* device;
irr::video::IVideoDriver* driver;
irr::scene::ISceneManager* sceneManager;
irr::gui::IGUIEnvironment* guiEnvironment;
irr::gui::IGUIFont* font;
irr::gui::IGUIInOutFader* fader;
irr::scene::ICameraSceneNode* camera;
irr::scene::ISceneNode* cameraRig;
int32_t cameraIsFps;
SlotList* objectList;
SlotList* lightList;
SlotList* fxEmitterList;
SlotList* musicList;
uint32_t clearColor;

void clearEngineSingletons() {
  device = nullptr;
  driver = nullptr;
  sceneManager = nullptr;
  guiEnvironment = nullptr;
  font = nullptr;
  fader = nullptr;
  camera = nullptr;
  cameraRig = nullptr;
  cameraIsFps = 0;
  objectList = lightList = fxEmitterList = musicList = nullptr;
}
