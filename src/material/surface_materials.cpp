// surface_materials: the setup and per-evaluation update of an object's surface materials.
#include "material/surface_materials.h"

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "common/object_record.h"
#include "contained/contained_service.h"
#include "material/cube_map_loader.h"
#include "material/shader_file.h"
#include "material/shader_material.h"
#include "material/surface_rules.h"

using namespace irr;

namespace {

// Amplitude factor of the normal map made from a bump image.
const float kBumpAmplitudeScale = 3.0f;

// True only when the slot names an image: a null pointer and an empty string both count as none.
bool hasImage(const SurfaceSlot* slot) { return slot->texImage && slot->texImage[0]; }

// Makes the shader record of every surface that names a shader; true when one needs tangents.
bool createSurfaceShaders(ObjectRecord* object, const SurfaceRecord* records) {
  bool tangents = false;
  for (int32_t i = 0; i < object->numSurfaces; ++i) {
    if (!records[i].hasShader) continue;
    // A record without a shader file name passes an empty string, both to shaderCreate and to the
    // error messages.
    const char* file = records[i].shaderFile ? records[i].shaderFile : "";
    ObjectSurfaceSlot* slot = &object->surfaces[i];
    slot->hasShader = 1;
    slot->shader = shaderCreate(file);
    // On failure the slot keeps hasShader = 1 with a null shader, so later steps must check both:
    // setup then leaves that material at its base settings, and update skips it.
    if (!slot->shader) {
      debugPrintf("!! ERROR !!: Cannot shaderCreate('%s') failed\n", file);
      messageBoxf("!! ERROR !!: Cannot shaderCreate('%s') failed", file);
    } else if (slot->shader->needsTangents) {
      tangents = true;
    }
  }
  return tangents;
}

// Replaces a static mesh object's node by one on a tangent-space copy of its mesh.
void giveMeshTangents(ObjectRecord* object) {
  scene::IMeshManipulator* manipulator = sceneManager->getMeshManipulator();
  // Without a mesh manipulator, or when the copy fails, the object keeps its current node and
  // mesh.
  scene::IMesh* tangentMesh = manipulator ? manipulator->createMeshWithTangents(object->mesh, false, false, false, true)
                                          : nullptr;
  if (!tangentMesh) return;
  // The new node has no parent and sits at the origin with no rotation and unit scale.
  scene::IMeshSceneNode* tangentNode = sceneManager->addMeshSceneNode(
      tangentMesh, nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(1, 1, 1), false);
  // The old node is removed only once its replacement exists, so a failed node creation leaves the
  // object as it was.
  if (tangentNode) {
    if (object->node) object->node->remove();
    object->node = tangentNode;
    object->mesh = tangentNode->getMesh();
  }
  // Only the reference from createMeshWithTangents is released here; the new node keeps the mesh
  // alive.
  tangentMesh->drop();
}

// Whether the node's mesh needs tangents: a bump image on a surface that has a material, or
// a shader that asks for them.
bool meshNeedsTangents(const ObjectRecord* object, const SurfaceRecord* records, bool shaderTangents) {
  if (shaderTangents) return true;
  scene::ISceneNode* node = objectNode(object);
  const u32 materials = node ? node->getMaterialCount() : 0;
  // Only surfaces that have a material on the node count. For example, with 3 surfaces and 2
  // materials, a bump image on surface 2 adds no tangents.
  for (int32_t i = 0; i < object->numSurfaces && static_cast<u32>(i) < materials; ++i)
    if (hasImage(&records[i].slots[SURFACE_SLOT_BUMP])) return true;
  return false;
}

// The texture of one used shader texture slot; k < 4 goes to its layer.
void bindShaderTexture(video::SMaterial* material, const ShaderRecord* shader, u32 k, const SurfaceRecord* record) {
  const ShaderTextureSlot* slot = &shader->textures[k];
  // Slots at or past MATERIAL_MAX_TEXTURES are still loaded, so load failures are still reported,
  // but they are never bound.
  const bool hasLayer = k < video::MATERIAL_MAX_TEXTURES;
  if (slot->isCube) {
    video::ITexture* cube = loadCubeMap(slot->name);
    if (hasLayer) material->setTexture(k, cube);
    return;
  }
  int isChannel = 0;
  // A slot named after a channel, such as "Bump", loads that channel's image from the record; any
  // other name is loaded as a file name.
  const char* image = surfaceChannelTexture(slot->name, &isChannel, record);
  video::ITexture* texture = loadSurfaceTexture(isChannel ? image : slot->name);
  if (texture) {
    if (hasLayer) material->setTexture(k, texture);
  } else if (isChannel) {
    messageBoxf("Shader '%s': can't load texture '%s' (ref='%s')", shader->vsFile, image ? image : "(null)",
                slot->name);
  } else {
    messageBoxf("Shader '%s': can't load texture '%s'", shader->vsFile, slot->name);
  }
}

void setupShaderMaterial(video::SMaterial* material, const ShaderRecord* shader, const SurfaceRecord* record) {
  applyShaderMaterialType(material, shader);
  for (u32 k = 0; k < SHADER_TEXTURE_SLOTS; ++k)
    if (shader->textures[k].used) bindShaderTexture(material, shader, k, record);
}

void setupFixedFunctionMaterial(video::SMaterial* material, const SurfaceRecord* record) {
  // This must come first. The reflection and bump steps read the type it sets to choose their
  // transparent variants, and they read layer 0 to pick their own layer.
  applySurfaceTransparency(material);
  const SurfaceSlot* reflection = &record->slots[SURFACE_SLOT_REFLECTIVITY];
  if (hasImage(reflection)) applySurfaceReflection(material, loadSurfaceTexture(reflection->texImage));
  const SurfaceSlot* bump = &record->slots[SURFACE_SLOT_BUMP];
  // The bump slot's first value times 3 is the amplitude, so 0.5 gives 1.5.
  if (hasImage(bump)) applySurfaceBump(material, loadNormalMap(bump->texImage, bump->value.f[0] * kBumpAmplitudeScale));
}

}  // namespace

int surfaceSetup(ObjectRecord* object, int32_t n, const SurfaceRecord* records) {
  if (!object) return 0;
  // A count above the maximum is reported and cut to the maximum. A negative count, or no records,
  // means zero surfaces.
  if (n > NOF_SURFACE_MAX) {
    debugPrintf("surfaceSetup(): numSurfaces=%d > MAX_SURFACES=%d\n", n, NOF_SURFACE_MAX);
    messageBoxf("surfaceSetup(): numSurfaces=%d > MAX_SURFACES=%d", n, NOF_SURFACE_MAX);
    n = NOF_SURFACE_MAX;
  }
  if (n < 0 || !records) n = 0;
  object->numSurfaces = n;

  // Shaders are made before the tangent decision because a shader may be the only thing that asks
  // for tangents.
  const bool shaderTangents = createSurfaceShaders(object, records);
  if (object->isStatic && !object->isTerrain && object->mesh && sceneManager &&
      meshNeedsTangents(object, records, shaderTangents))
    giveMeshTangents(object);

  for (int32_t i = 0; i < object->numSurfaces; ++i) {
    ShaderRecord* shader = object->surfaces[i].shader;
    // Without the decoding service no shader compiles; it said so once.
    if (object->surfaces[i].hasShader && shader && shaderSetupGpuMaterial(shader) != 0 && !containedServiceGone())
      messageBoxf("shaderSetupGpuMaterial(%s) of surface %d failed\n", shader->vsFile, i);
  }

  // The node is read only now because giveMeshTangents may have replaced it.
  scene::ISceneNode* node = objectNode(object);
  if (!node) return 0;
  const bool terrain = object->isTerrain != 0;
  for (int32_t i = 0; i < object->numSurfaces && static_cast<u32>(i) < node->getMaterialCount(); ++i) {
    video::SMaterial* material = &node->getMaterial(i);
    applySurfaceBase(material, &records[i], terrain);
    const ObjectSurfaceSlot* slot = &object->surfaces[i];
    if (slot->hasShader) {
      if (slot->shader) setupShaderMaterial(material, slot->shader, &records[i]);
    } else if (!terrain) {
      setupFixedFunctionMaterial(material, &records[i]);
    }
  }
  return 0;
}

int surfaceUpdate(ObjectRecord* object, int32_t n, const SurfaceRecord* records, int32_t t) {
  scene::ISceneNode* node = object ? objectNode(object) : nullptr;
  if (!node || !records) return 0;
  // Unlike setup, update neither reports nor rejects a bad count. A negative n simply runs no
  // iterations.
  if (n > NOF_SURFACE_MAX) n = NOF_SURFACE_MAX;
  for (int32_t i = 0; i < n && static_cast<u32>(i) < node->getMaterialCount(); ++i) {
    const ObjectSurfaceSlot* slot = &object->surfaces[i];
    // Parameters go to the shader only when setup made it and this evaluation's record still names
    // a shader.
    if (slot->hasShader && slot->shader && records[i].hasShader)
      applyShaderParameters(slot->shader, &records[i], t);
    // Outlines apply to every material, with or without a shader.
    applySurfaceOutlines(&node->getMaterial(i), &records[i]);
  }
  return 0;
}
