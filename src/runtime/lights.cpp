// lights: light nodes under ids, and the chain of visible lights.
#include "runtime/lights.h"

#include <cstdio>
#include <cstdlib>

#include "common/engine_singletons.h"

using namespace irr;

LightRecord* visibleLights = nullptr;

LightRecord* getLight(int32_t id) {
  return static_cast<LightRecord*>(slotListGet(lightList, id));
}

// Appends at the end, so the chain keeps the order in which lights became visible.
static void chainLight(LightRecord* light) {
  light->visible = 1;
  light->next = nullptr;
  if (!visibleLights) {
    light->prev = nullptr;
    visibleLights = light;
    return;
  }
  LightRecord* last = visibleLights;
  while (last->next) last = last->next;
  last->next = light;
  light->prev = last;
}

// The record's own links are left; appending sets them again.
static void unchainLight(LightRecord* light) {
  light->visible = 0;
  if (!visibleLights) {
    printf("ERROR: make the light not visible but no visible light present!\n");
    return;
  }
  if (!light->prev) {
    visibleLights = light->next;
    if (light->next) light->next->prev = nullptr;
  } else {
    light->prev->next = light->next;
    if (light->next) light->next->prev = light->prev;
  }
}

void addLight(int32_t id) {
  if (!sceneManager || !lightList) return;
  LightRecord* light = static_cast<LightRecord*>(calloc(1, sizeof(LightRecord)));
  if (!light) return;
  light->node = sceneManager->addLightSceneNode(nullptr, core::vector3df(0, 0, 0),
                                                video::SColorf(1, 1, 1, 1), 100.0f, -1);
  if (!light->node) {
    free(light);
    return;
  }
  if (slotListAdd(lightList, id, light) != 0) {
    light->node->remove();  // a light no id reaches would light every scene
    free(light);
    return;
  }
  chainLight(light);
}

// The radius goes into the light data directly so the attenuation of the creation radius stays.
void makeSpotLight(int32_t id, float inner, float outer) {
  LightRecord* light = getLight(id);
  if (!light || !light->node) return;
  light->node->setLightType(video::ELT_SPOT);
  video::SLight& data = light->node->getLightData();
  data.InnerCone = inner;
  data.OuterCone = outer;
  data.Radius = SPOT_LIGHT_RADIUS;
}

void hideLight(int32_t id) {
  LightRecord* light = getLight(id);
  if (!light) return;
  if (light->node) light->node->setVisible(false);
  if (light->visible) unchainLight(light);
}

void showLight(int32_t id) {
  LightRecord* light = getLight(id);
  if (!light) return;
  if (light->node) light->node->setVisible(true);
  if (!light->visible) chainLight(light);
}

void removeLight(int32_t id) {
  LightRecord* light = getLight(id);
  if (!light) return;
  if (light->visible) unchainLight(light);
  if (light->node) light->node->remove();
  free(light);
  slotListRemove(lightList, id);
}
