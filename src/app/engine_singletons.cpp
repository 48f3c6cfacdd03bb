// engine_singletons: storage of the program-wide engine objects.
#include "app/engine_singletons.h"

// Globals, so every pointer starts null and cameraIsFps and clearColor start at 0 until they are
// assigned.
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
