// visible_light_data: the light data of the visible lights, in the order of their chain, for
// the shader callback (declared with it in material/shader_material).
#include "material/shader_material.h"
#include "runtime/lights.h"

const irr::video::SLight* visibleLightData(int index) {
  if (index < 0) return nullptr;
  const LightRecord* record = visibleLights;
  for (int position = 0; record && position < index; ++position) record = record->next;
  if (!record || !record->node) return nullptr;
  return &record->node->getLightData();
}
