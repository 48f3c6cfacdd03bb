// engine_additions: plugs the system's additions into a freshly created engine device.
// Called by the engine start right after the scene manager exists.
#pragma once

#include <irrlicht/irrlicht.h>

// Registers the .x mesh loader and the material renderers of the system with the device.
void installEngineAdditions(irr::IrrlichtDevice* device);

// The system's .x loader, tried before the engine's own for every ".x"; it reports to `logger`.
void installXMeshLoader(irr::scene::ISceneManager* sceneManager, irr::ILogger* logger);

// The system's material renderers (vertex-alpha transparency and its bump-mapped twins).
void installMaterialAdditions(irr::video::IVideoDriver* driver);
