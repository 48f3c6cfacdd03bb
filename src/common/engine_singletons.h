// engine_singletons: the program-wide engine objects and id-indexed lists.
// All start empty; the engine start sets them and they live until the process ends.
#pragma once

#include <irrlicht/irrlicht.h>

#include <cstdint>

#include "common/slot_list.h"

extern irr::IrrlichtDevice* device;
extern irr::video::IVideoDriver* driver;
extern irr::scene::ISceneManager* sceneManager;
extern irr::gui::IGUIEnvironment* guiEnvironment;
extern irr::gui::IGUIFont* font;
extern irr::gui::IGUIInOutFader* fader;
extern irr::scene::ICameraSceneNode* camera;
extern irr::scene::ISceneNode* cameraRig;
extern int32_t cameraIsFps;
extern SlotList* objectList;
extern SlotList* lightList;
extern SlotList* fxEmitterList;
extern SlotList* musicList;
extern uint32_t clearColor;

// Empties every singleton but `clearColor` (the lists are forgotten, not freed).
void clearEngineSingletons();
