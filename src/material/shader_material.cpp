// shader_material: shader materials of shader records and their per-draw constants.
#include "material/shader_material.h"

#include <vector>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "engine/cube_texture.h"
#include "engine/vertex_alpha_material.h"
#include "material/shader_constants.h"
#include "shader_translation/shader_compile.h"

using namespace irr;

namespace {

// Records that are the user data of a material; the index is the user data.
std::vector<ShaderRecord*> userDataRecords;

// Sends `count` floats (HLSL) or registers (assembly) of one variable to one stage.
void sendVariable(video::IMaterialRendererServices* services, const ShaderRecord* record,
                  const ShaderVariable* variable, bool pixel, const float* data, int count) {
  if (record->isHLSL) {
    if (pixel) services->setPixelShaderConstant(variable->name, data, count);
    else services->setVertexShaderConstant(variable->name, data, count);
  } else {
    if (pixel) services->setPixelShaderConstant(data, variable->registerIndex, count);
    else services->setVertexShaderConstant(data, variable->registerIndex, count);
  }
}

}  // namespace

s32 shaderUserData(ShaderRecord* record) {
  for (size_t i = 0; i < userDataRecords.size(); ++i)
    if (userDataRecords[i] == record) return static_cast<s32>(i);
  userDataRecords.push_back(record);
  return static_cast<s32>(userDataRecords.size() - 1);
}

ShaderRecord* shaderRecordOfUserData(s32 userData) {
  if (userData < 0 || static_cast<size_t>(userData) >= userDataRecords.size()) return nullptr;
  return userDataRecords[userData];
}

void MyShaderCallBack::OnSetMaterial(const video::SMaterial& material) {
  if (driver) bindMaterialCubeTextures(driver, material);
}

void MyShaderCallBack::OnSetConstants(video::IMaterialRendererServices* services, s32 userData) {
  const ShaderRecord* record = shaderRecordOfUserData(userData);
  if (!record) return;
  video::IVideoDriver* videoDriver = services->getVideoDriver();
  ShaderDrawState state;
  state.projection = videoDriver->getTransform(video::ETS_PROJECTION);
  state.view = videoDriver->getTransform(video::ETS_VIEW);
  state.world = videoDriver->getTransform(video::ETS_WORLD);
  scene::ICameraSceneNode* activeCamera = sceneManager ? sceneManager->getActiveCamera() : nullptr;
  core::vector3df cameraPosition;
  if (activeCamera) cameraPosition = activeCamera->getAbsolutePosition();
  state.cameraPosition = activeCamera ? &cameraPosition : nullptr;
  state.lights[0] = visibleLightData(0);
  state.lights[1] = visibleLightData(1);
  state.time = record->time;

  const int count = record->varCount < SHADER_VARIABLES_MAX ? record->varCount : SHADER_VARIABLES_MAX;
  for (int i = 0; i < count; ++i) {
    const ShaderVariable* variable = &record->variables[i];
    float data[16];
    int amount = shaderVariableData(variable, record->isHLSL, &state, data);
    if (amount <= 0) continue;
    if (variable->toVertex == 1) sendVariable(services, record, variable, false, data, amount);
    if (variable->toPixel == 1) sendVariable(services, record, variable, true, data, amount);
  }
}

int shaderSetupGpuMaterial(ShaderRecord* record) {
  video::IGPUProgrammingServices* gpu = driver ? driver->getGPUProgrammingServices() : nullptr;
  if (!gpu) return -1;
  MyShaderCallBack* callback = new MyShaderCallBack;
  // A vertex-alpha base blends as the system's vertex-alpha material does.
  video::E_MATERIAL_TYPE base = systemMaterialType(static_cast<video::E_MATERIAL_TYPE>(record->baseMaterial));
  s32 userData = shaderUserData(record);
  // The traces name the engine calls that made these materials from the files on Windows. Here
  // the translation hands the engine its own programs and those calls are never made; the
  // traces keep the Windows words.
  s32 material;
  if (record->isHLSL == 1) {
    material = addHlslShaderMaterial(gpu, record->vsFile, record->vsEntry[0] ? record->vsEntry : "vertexMain",
                                     video::EVST_VS_1_1, record->psFile,
                                     record->psEntry[0] ? record->psEntry : "pixelMain", video::EPST_PS_2_0,
                                     callback, base, userData);
    if (material == -1) debugPrintf("!! ERROR: addHighLevelShaderMaterialFromFiles('%s') failed\n", record->psFile);
  } else {
    material = addAsmShaderMaterial(gpu, record->vsFile, record->psFile, callback, base, userData);
    if (material == -1)
      debugPrintf("!! ERROR: addShaderMaterialFromFiles('%s'+'%s') failed\n", record->vsFile, record->psFile);
  }
  // The material renderer holds its own reference; a failed one holds none.
  callback->drop();
  record->gpuMaterial = material < 0 ? -1 : material;
  return record->gpuMaterial == -1 ? -1 : 0;
}
