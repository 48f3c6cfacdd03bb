// engine_additions: plugs the system's additions into a freshly created engine device, and
// releases what they hold before the device goes. Called by the engine start right after
// the scene manager exists, and by the engine stop.
#pragma once

#include <irrlicht/irrlicht.h>

// Registers the .x mesh loader and the material renderers of the system with the device.
void installEngineAdditions(irr::IrrlichtDevice* device);

// Releases what the additions made on the device (the cube textures and their OpenGL
// textures); while its context is still current, before the device is dropped.
void releaseEngineAdditions();

// The system's .x loader, tried before the engine's own for every ".x"; it reports to `logger`.
void installXMeshLoader(irr::scene::ISceneManager* sceneManager, irr::ILogger* logger);

// The system's material renderers (vertex-alpha transparency and its bump-mapped twins).
void installMaterialAdditions(irr::video::IVideoDriver* driver);
