// surface_rules: per-material steps of the surface materials.
#include "material/surface_rules.h"

#include <strings.h>

#include <cstring>

#include "engine/vertex_alpha_material.h"

using namespace irr;
using video::SMaterial;

namespace {

const char* const kChannelNames[SURFACE_CHANNEL_COUNT] = {
    "Color",        "Luminosity",   "Diffuse",         "Specularity", "Reflectivity",
    "Transparency", "Translucency", "RefractionIndex", "Bump",        "Glossiness"};

// Mip-map biases of layers 0 to 3: terrains keep their base texture sharp.
const s8 kTerrainBias[4] = {-16, -4, -8, -8};
const s8 kObjectBias = -8;

// A texture with an alpha channel loaded from a PNG file.
bool isAlphaPng(const video::ITexture* texture) {
  return texture && texture->hasAlpha() && std::strstr(texture->getName().getPath().c_str(), ".png");
}

}  // namespace

const char* surfaceChannelTexture(const char* name, int* found, const SurfaceRecord* record) {
  *found = 0;
  if (!name) return nullptr;
  for (int slot = 0; slot < SURFACE_CHANNEL_COUNT; ++slot) {
    if (strcasecmp(name, kChannelNames[slot]) == 0) {
      *found = 1;
      return record->slots[slot].texImage;
    }
  }
  return nullptr;
}

void applySurfaceBase(SMaterial* material, const SurfaceRecord* record, bool terrain) {
  if (terrain) material->FogEnable = true;
  for (u32 layer = 0; layer < 4 && layer < video::MATERIAL_MAX_TEXTURES; ++layer)
    material->TextureLayer[layer].LODBias = terrain ? kTerrainBias[layer] : kObjectBias;
  if (record->slots[SURFACE_SLOT_SIDEDNESS].value.i[0] == 3) material->setFlag(video::EMF_BACK_FACE_CULLING, false);
  material->NormalizeNormals = true;
}

bool shaderBaseBlends(s32 baseMaterial) {
  switch (baseMaterial) {
    case video::EMT_TRANSPARENT_ADD_COLOR:
    case video::EMT_TRANSPARENT_ALPHA_CHANNEL:
    case video::EMT_TRANSPARENT_VERTEX_ALPHA:
    case video::EMT_ONETEXTURE_BLEND: return true;
    default: return false;
  }
}

void applyShaderMaterialType(SMaterial* material, const ShaderRecord* shader) {
  material->setFlag(video::EMF_LIGHTING, false);
  // A shader material that could not be made draws as its base material: type -1 selects no
  // renderer, and the engine then draws with whatever state the last material left, which
  // also blackened the surfaces drawn after it.
  material->MaterialType = shader->gpuMaterial >= 0
                               ? static_cast<video::E_MATERIAL_TYPE>(shader->gpuMaterial)
                               : systemMaterialType(static_cast<video::E_MATERIAL_TYPE>(shader->baseMaterial));
  // The OpenGL shader renderers apply the basic render states after their base material
  // set its blend, and a reset there turns blending off again unless the material asks for it.
  if (shaderBaseBlends(shader->baseMaterial)) material->BlendOperation = video::EBO_ADD;
  if (shader->baseMaterial == video::EMT_ONETEXTURE_BLEND) {
    material->MaterialTypeParam =
        video::pack_textureBlendFunc(video::EBF_ONE, video::EBF_ONE, video::EMFN_MODULATE_1X, video::EAS_NONE);
    material->setFlag(video::EMF_ZWRITE_ENABLE, false);
  }
}

void applySurfaceTransparency(SMaterial* material) {
  if (isAlphaPng(material->getTexture(0))) {
    material->MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
  } else if (material->DiffuseColor.getAlpha() < 255) {
    material->MaterialType = vertexAlphaMaterialType();
    material->DiffuseColor.setAlpha(255);
  } else {
    material->MaterialType = video::EMT_SOLID;
  }
}

u32 surfaceExtraLayer(const SMaterial* material) { return material->getTexture(0) ? 1 : 0; }

void applySurfaceReflection(SMaterial* material, video::ITexture* reflection) {
  material->setTexture(surfaceExtraLayer(material), reflection);
  material->MaterialType = material->MaterialType == vertexAlphaMaterialType()
                               ? video::EMT_TRANSPARENT_REFLECTION_2_LAYER
                               : video::EMT_REFLECTION_2_LAYER;
}

void applySurfaceBump(SMaterial* material, video::ITexture* normalMap) {
  material->setTexture(surfaceExtraLayer(material), normalMap);
  material->MaterialTypeParam = SURFACE_PARALLAX_HEIGHT;
  material->MaterialType = material->MaterialType == vertexAlphaMaterialType() ? parallaxMapVertexAlphaMaterialType()
                                                                               : video::EMT_PARALLAX_MAP_SOLID;
}

void applySurfaceOutlines(SMaterial* material, const SurfaceRecord* record) {
  if (record->slots[SURFACE_SLOT_RENDER_OUTLINES].value.i[0] == 0) return;
  const float size = record->slots[SURFACE_SLOT_LINE_SIZE].value.f[0];
  if (size >= 1.0f) {
    material->setFlag(video::EMF_WIREFRAME, false);
    material->setFlag(video::EMF_POINTCLOUD, true);
    material->Thickness = size;
  } else if (size > 0.0f) {
    material->setFlag(video::EMF_POINTCLOUD, false);
    material->setFlag(video::EMF_WIREFRAME, true);
  } else {
    material->setFlag(video::EMF_WIREFRAME, false);
    material->setFlag(video::EMF_POINTCLOUD, false);
  }
}

void applyShaderParameters(ShaderRecord* shader, const SurfaceRecord* record, s32 t) {
  shader->time = static_cast<float>(t) / 1000.0f;
  const int params = record->paramCount < SURFACE_PARAM_MAX ? record->paramCount : SURFACE_PARAM_MAX;
  const int variables = shader->varCount < SHADER_VARIABLES_MAX ? shader->varCount : SHADER_VARIABLES_MAX;
  for (int p = 0; p < params; ++p) {
    const char* name = record->params[p].name;
    if (!name) continue;
    for (int v = 0; v < variables; ++v) {
      if (strcasecmp(shader->variables[v].name, name) == 0) {
        // An automatic variable keeps its source: its first word is the automatic id.
        if (!shader->variables[v].isAuto) shader->variables[v].value[0] = record->params[p].value;
        break;
      }
    }
  }
}
