// surface_rules: how a surface record chooses the engine material of its surface, as plain
// steps on one SMaterial: mip-map biases and culling, the blend of a shader material, the
// transparency, reflection and bump rules of a surface without a shader, outline rendering,
// and the shader time and parameters of each evaluation. Textures come in already loaded.
// Needs: scene/surface_records, material/shader_file, engine/vertex_alpha_material.
#pragma once

#include <irrlicht/irrlicht.h>

#include "material/shader_file.h"
#include "scene/surface_records.h"

// Surface slots the materials read.
#define SURFACE_SLOT_REFLECTIVITY 4
#define SURFACE_SLOT_BUMP 8
#define SURFACE_SLOT_LINE_SIZE 27
#define SURFACE_SLOT_SIDEDNESS 31
#define SURFACE_SLOT_RENDER_OUTLINES 34
#define SURFACE_CHANNEL_COUNT 10

// Parallax height of bump-mapped surfaces.
#define SURFACE_PARALLAX_HEIGHT 0.035f

// The texture image of the record's channel slot named `name` (any letter case), or none;
// *found is 1 when the name is a channel name, even one whose slot has no image.
const char* surfaceChannelTexture(const char* name, int* found, const SurfaceRecord* record);

// Mip-map biases of the four layers (terrain: fog too), double-sidedness, normalised normals.
void applySurfaceBase(irr::video::SMaterial* material, const SurfaceRecord* record, bool terrain);

// Whether a shader material on this base material blends with the frame.
bool shaderBaseBlends(irr::s32 baseMaterial);

// Lighting off and the record's material type (its base material when the shader material
// could not be made), blending kept on over a blending base; an additive blend without depth
// writes over a one-texture-blend base.
void applyShaderMaterialType(irr::video::SMaterial* material, const ShaderRecord* shader);

// Alpha-channel PNG on layer 0: alpha-channel transparency; a diffuse alpha below 255:
// vertex-alpha transparency with that alpha raised to 255; otherwise solid.
void applySurfaceTransparency(irr::video::SMaterial* material);

// The layer a reflection or bump map goes to: 1 when layer 0 has a texture, else 0.
irr::u32 surfaceExtraLayer(const irr::video::SMaterial* material);

// A reflection map (possibly none) on the extra layer and the reflection type.
void applySurfaceReflection(irr::video::SMaterial* material, irr::video::ITexture* reflection);

// A normal map (possibly none) on the extra layer and the parallax type.
void applySurfaceBump(irr::video::SMaterial* material, irr::video::ITexture* normalMap);

// With outline rendering on: solid, wireframe or points of the line size; off: unchanged.
void applySurfaceOutlines(irr::video::SMaterial* material, const SurfaceRecord* record);

// The shader time (t in milliseconds) and, for each parameter of the record, the first
// variable of that name (any letter case) takes the value in its first word, unless it is
// an automatic one.
void applyShaderParameters(ShaderRecord* shader, const SurfaceRecord* record, irr::s32 t);
