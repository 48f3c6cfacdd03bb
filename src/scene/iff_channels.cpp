// iff_channels: channel look-up by group and channel names.
#include "scene/iff_channels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/iff_run_index.h"
#include "scene/surface_records.h"

namespace {

// "Volq.World:" + an item name is formed here.
char groupNameBuffer[256];

// The index of each name is the ITEM_* index that itemParam reads, so this order must stay in step
// with those constants.
const char* itemChannelNames[ITEM_CHANNEL_COUNT] = {"Position.X", "Position.Y", "Position.Z",
                                                    "Rotation.H", "Rotation.P", "Rotation.B",
                                                    "Scale.X",    "Scale.Y",    "Scale.Z"};

// The surface channels and the slots they animate; a slot with one name is scalar.
struct SurfaceChannelName {
  // Index into the surface's slots, as read by firstSurfaceSlot, for example 5 for transparency.
  int slot;
  // Unused trailing names are nullptr, which bindSurfaceChannels tests to tell scalar entries from
  // three-channel entries.
  const char* names[3];
};

// Slots missing from this list keep no channel.
const SurfaceChannelName surfaceChannelNames[] = {
    {0, {"Color.R", "Color.G", "Color.B"}}, {1, {"Luminosity"}},  {2, {"Diffuse"}},
    {3, {"Specular"}},                      {4, {"Reflective"}},  {5, {"Transparency"}},
    {6, {"Translucency"}},                  {7, {"Refractive Index"}}, {8, {"Bump_chanvals_ref"}},
    {9, {"Glossiness"}},                    {25, {"GlowIntensity"}}, {27, {"PolygonOutlineSize"}}};

// Builds the name in a shared buffer. A name that would exceed 255 characters is cut and then
// matches no group.
ChannelGroupNode* itemGroup(const IffScene* scene, const char* name) {
  snprintf(groupNameBuffer, sizeof groupNameBuffer, "%s%s", ITEM_GROUP_PREFIX, name);
  return findTopGroup(scene, groupNameBuffer);
}

// strncmp over the prefix length, so the prefix must appear exactly at the start.
bool startsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// The text after the first colon of a node name, cut at the first blank, into `out`.
void copyNodeData(const char* nodeName, char* out, size_t outSize) {
  // For example, "Shader:water.fx extra" gives "water.fx". A name without a colon gives an empty
  // string. The copy is cut to outSize - 1 characters and always terminated.
  const char* data = strchr(nodeName, ':');
  data = data ? data + 1 : nodeName + strlen(nodeName);
  size_t n = strcspn(data, " ");
  if (n > outSize - 1) n = outSize - 1;
  memcpy(out, data, n);
  out[n] = 0;
}

}  // namespace

// A linear search returning the first group whose name matches exactly; groups without a name are
// skipped.
ChannelGroupNode* findTopGroup(const IffScene* scene, const char* name) {
  for (int32_t i = 0; i < scene->groupCount; ++i) {
    if (scene->groups[i].name && strcmp(scene->groups[i].name, name) == 0) return &scene->groups[i];
  }
  return nullptr;
}

ChannelGroupNode* findSubgroup(const ChannelGroupNode* group, const char* name) {
  if (!group) return nullptr;
  for (int32_t i = 0; i < group->subgroupCount; ++i) {
    if (group->subgroups[i].name && strcmp(group->subgroups[i].name, name) == 0) return &group->subgroups[i];
  }
  return nullptr;
}

// Returns the channel's VALS body offset, which is the reference that sampling takes; 0 means no
// group or no such channel.
IffChannelRef findChannel(const ChannelGroupNode* group, const char* name) {
  if (!group) return 0;
  for (int32_t i = 0; i < group->channelCount; ++i) {
    if (group->channels[i].name && strcmp(group->channels[i].name, name) == 0) return group->channels[i].valsOffset;
  }
  return 0;
}

void bindItemChannels(const ChannelGroupNode* group, IffChannelRef* channels) {
  for (int c = 0; c < ITEM_CHANNEL_COUNT; ++c) channels[c] = findChannel(group, itemChannelNames[c]);
}

// Links the object to the first scene object with the same file name, which firstSurfaceSlot and
// iffObjectSurfaceCount then read. The item channels come from the world group.
void bindObjectChannels(IffScene* scene, IffObject* object) {
  if (!object->name) return;
  for (int32_t i = 0; i < scene->sceneObjectCount && object->fileName; ++i) {
    const char* fileName = scene->sceneObjects[i].fileName;
    if (fileName && strcmp(fileName, object->fileName) == 0) {
      object->sceneObject = &scene->sceneObjects[i];
      break;
    }
  }
  object->group = itemGroup(scene, object->name);
  if (object->group) bindItemChannels(object->group, object->channels);
}

// Every light gets the same Global ambient channels. After its item channels are bound, `group` is
// replaced by the top-level group named exactly after the light, which holds range, colour,
// intensity and cone channels. It ends as nullptr if that group is absent.
void bindLightChannels(IffScene* scene, IffLight* light) {
  ChannelGroupNode* global = findTopGroup(scene, "Global");
  if (global) {
    light->ambientChannels[0] = findChannel(global, "AmbientColor.R");
    light->ambientChannels[1] = findChannel(global, "AmbientColor.G");
    light->ambientChannels[2] = findChannel(global, "AmbientColor.B");
  }
  if (!light->name) return;
  light->group = itemGroup(scene, light->name);
  if (!light->group) return;
  bindItemChannels(light->group, light->channels);
  light->group = findTopGroup(scene, light->name);
  if (!light->group) return;
  light->rangeChannel = findChannel(light->group, "Range");
  light->colorChannels[0] = findChannel(light->group, "Color.R");
  light->colorChannels[1] = findChannel(light->group, "Color.G");
  light->colorChannels[2] = findChannel(light->group, "Color.B");
  light->intensityChannel = findChannel(light->group, "Intensity");
  light->coneAngleChannel = findChannel(light->group, "ConeAngle");
  light->edgeAngleChannel = findChannel(light->group, "EdgeAngle");
}

// The surface's group is the subgroup named after the surface under its source object's group in
// "Surfaces". Three-name entries fill vectorChannels, while scalar entries go into words[1], the
// word that firstSurfaceSlot tests.
void bindSurfaceChannels(const ChannelGroupNode* sourceObjectGroup, IffSurface* surface) {
  if (!surface->name) return;
  surface->surfaceGroup = findSubgroup(sourceObjectGroup, surface->name);
  if (!surface->surfaceGroup) return;
  for (const SurfaceChannelName& c : surfaceChannelNames) {
    IffSurfaceSlot* slot = &surface->slots[c.slot];
    if (c.names[1]) {
      for (int k = 0; k < 3; ++k) slot->vectorChannels[k] = findChannel(surface->surfaceGroup, c.names[k]);
    } else {
      slot->words[1] = findChannel(surface->surfaceGroup, c.names[0]);
    }
  }
  bindSurfaceShaderNodes(surface->surfaceGroup, surface);
}

// Each node is classified by its name prefix. "ShaderParam:" does not start with "Shader:", so no
// node matches two prefixes. Parameters grow by one record at a time; on failure -1 is returned
// and earlier parameters stay. bindSurfaceChannels ignores this result.
int bindSurfaceShaderNodes(ChannelGroupNode* surfaceGroup, IffSurface* surface) {
  surface->nodesGroup = findSubgroup(surfaceGroup, "Nodes");
  if (!surface->nodesGroup) return 0;
  for (int32_t i = 0; i < surface->nodesGroup->subgroupCount; ++i) {
    const ChannelGroupNode* node = &surface->nodesGroup->subgroups[i];
    if (!node->name) continue;
    if (startsWith(node->name, "Shader:")) {
      copyNodeData(node->name, surface->shaderFile, sizeof surface->shaderFile);
      surface->hasShader = 1;
    }
    if (startsWith(node->name, "ShaderVertexFunction:")) {
      copyNodeData(node->name, surface->vertexFunction, sizeof surface->vertexFunction);
    }
    if (startsWith(node->name, "ShaderPixelFunction:")) {
      copyNodeData(node->name, surface->pixelFunction, sizeof surface->pixelFunction);
    }
    if (startsWith(node->name, "ShaderParam:")) {
      void* grown = realloc(surface->shaderParams, size_t(surface->shaderParamCount + 1) * sizeof(IffShaderParam));
      if (!grown) return -1;
      surface->shaderParams = static_cast<IffShaderParam*>(grown);
      IffShaderParam* param = &surface->shaderParams[surface->shaderParamCount];
      // Zeroing leaves the parameter's channel at 0 when "Scalar" is absent and keeps the name
      // terminated.
      memset(param, 0, sizeof *param);
      copyNodeData(node->name, param->name, sizeof param->name);
      param->scalarChannel = findChannel(node, "Scalar");
      surface->shaderParamCount += 1;
    }
  }
  return 0;
}

// Binding order: camera selector, objects, lights, cameras, surfaces, then empty-slot marking over
// all surfaces (including unbound ones), then emitters. The run index is completed last.
int bindIffChannels(IffScene* scene) {
  ChannelGroupNode* mc = findTopGroup(scene, "MC");
  if (mc) scene->scene->cameraSelector = findChannel(mc, "CameraSelector");
  for (int32_t i = 0; i < scene->objectCount; ++i) bindObjectChannels(scene, &scene->objects[i]);
  for (int32_t i = 0; i < scene->lightCount; ++i) bindLightChannels(scene, &scene->lights[i]);
  for (int32_t i = 0; i < scene->cameraCount; ++i) {
    IffCamera* camera = &scene->cameras[i];
    if (!camera->name) continue;
    camera->group = itemGroup(scene, camera->name);
    if (!camera->group) continue;
    bindItemChannels(camera->group, camera->channels);
    camera->group = findTopGroup(scene, camera->name);
    if (camera->group) camera->zoomFactorChannel = findChannel(camera->group, "ZoomFactor");
  }
  ChannelGroupNode* surfaces = findTopGroup(scene, "Surfaces");
  for (int32_t i = 0; i < scene->sceneObjectCount && surfaces; ++i) {
    IffSceneObject* so = &scene->sceneObjects[i];
    if (!so->name) continue;
    ChannelGroupNode* soGroup = findSubgroup(surfaces, so->name);
    if (!soGroup) continue;
    for (int32_t s = 0; s < so->surfaceCount; ++s) bindSurfaceChannels(soGroup, &so->surfaces[s]);
  }
  for (int32_t i = 0; i < scene->sceneObjectCount; ++i) {
    IffSceneObject* so = &scene->sceneObjects[i];
    for (int32_t s = 0; s < so->surfaceCount; ++s) markEmptySurfaceSlots(&so->surfaces[s]);
  }
  for (int32_t i = 0; i < scene->emitterCount; ++i) {
    IffEmitter* emitter = &scene->emitters[i];
    if (!emitter->name) continue;
    emitter->group = itemGroup(scene, emitter->name);
    if (emitter->group) bindItemChannels(emitter->group, emitter->channels);
  }
  // The runs noted while the file was read become an index that sampling finds channels by.
  finishIffRunIndex(scene->runIndex);
  return 0;
}
