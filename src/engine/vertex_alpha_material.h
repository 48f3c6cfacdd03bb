// vertex_alpha_material: the system's vertex-alpha transparent materials. The colour is
// texture times vertex colour, the alpha the vertex colour's only, written as
// source + destination x (1 - alpha): vertex alpha 0 adds, 1 replaces. Particles and
// vertex-alpha surfaces are drawn with it. The bump-mapped vertex-alpha types blend the
// same way through a renderer that runs the engine's own and then sets the blend.
// Needs the engine's OpenGL driver and OpenGL's fixed-function texture stages.
#pragma once

#include <irrlicht/irrlicht.h>

// Adds the three renderers to an OpenGL driver; other drivers keep the engine's types.
void installVertexAlphaMaterials(irr::video::IVideoDriver* driver);

// The material type used wherever the engine's EMT_TRANSPARENT_VERTEX_ALPHA would be.
irr::video::E_MATERIAL_TYPE vertexAlphaMaterialType();

// The same for EMT_NORMAL_MAP_TRANSPARENT_VERTEX_ALPHA.
irr::video::E_MATERIAL_TYPE normalMapVertexAlphaMaterialType();

// The same for EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA.
irr::video::E_MATERIAL_TYPE parallaxMapVertexAlphaMaterialType();

// The system's type for an engine type: the three above for the vertex-alpha types,
// every other type unchanged.
irr::video::E_MATERIAL_TYPE systemMaterialType(irr::video::E_MATERIAL_TYPE engineType);
