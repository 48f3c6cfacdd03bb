// shader_material: turns a shader record into an engine shader material and feeds the
// record's variables to the GPU on every draw with it. The record travels as the material's
// 32-bit user data, as an index into a process-wide table of records (records live for the
// whole process). Needs: material/shader_file, material/shader_constants,
// shader_translation/shader_compile for the materials, engine/cube_texture for cube layers, the
// engine singletons (driver, scene manager) and the chain of visible lights.
#pragma once

#include <irrlicht/irrlicht.h>

#include "material/shader_file.h"

// The engine's constant callback of a shader material; all it needs comes with each call.
class MyShaderCallBack : public irr::video::IShaderConstantSetCallBack {
 public:
  // Binds the cube textures of the material's layers, which the engine does not bind.
  void OnSetMaterial(const irr::video::SMaterial& material) override;
  // Sends every variable of the record given as userData.
  void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;
};

// Makes the record's shader material and stores its type in gpuMaterial; 0, or -1 (and
// gpuMaterial -1) when it could not be made.
int shaderSetupGpuMaterial(ShaderRecord* record);

// The light data of the index-th visible light (from 0), or none.
const irr::video::SLight* visibleLightData(int index);

// The user data that names `record`, and the record that user data names (none for an
// unknown value).
irr::s32 shaderUserData(ShaderRecord* record);
ShaderRecord* shaderRecordOfUserData(irr::s32 userData);
