// solid_order: solid objects drawn in an order that is the same on every run.
// The engine draws its solid scene nodes sorted by the address of their first texture, and
// which of two textures lies lower in memory changes from run to run (the heap is laid out as
// the workers' answers and the GL driver's threads happen to come). Where two solid objects
// meet at equal depth the one drawn last shows, so a frame could differ between two runs of
// the program. While the nodes register for a frame their first textures are set aside: the
// engine's sort then finds them all alike and keeps an order that follows the scene graph.
// A node under the camera puts the textures back once every node has registered, before
// anything is drawn. Needs: the engine's scene manager.
#pragma once

#include <irrlicht/irrlicht.h>

// Adds the node that puts the textures back, under `camera` (registered before the frame's
// first drawing pass); false when it cannot be made.
bool installSolidOrder(irr::scene::ISceneManager* manager, irr::scene::ISceneNode* camera);

// Sets aside the first texture of every node under `root`; call right before drawing the scene.
void setFirstTexturesAside(irr::scene::ISceneNode* root);

// Puts back what is still set aside (after a drawing that never reached the node above).
void putFirstTexturesBack();
