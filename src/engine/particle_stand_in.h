// particle_stand_in: a scene node that draws one particle quad with a given material, the way
// the engine's particle-system node draws its particles (vertex list of standard vertices,
// two triangles, 16-bit indices, the world moved to the node's place, in the transparent
// pass when the material is transparent). It lets a particle material be drawn without an
// emitter: no particle, no random number, no count changes anywhere.
// Needs the engine's scene node interface and video driver.
#pragma once

#include <irrlicht/irrlicht.h>

// A stand-in with `material` at `position`, never culled, without a parent; the caller owns
// the one reference and places it in a child list itself.
irr::scene::ISceneNode* createParticleStandIn(irr::scene::ISceneManager* manager,
                                             const irr::video::SMaterial& material,
                                             const irr::core::vector3df& position);
