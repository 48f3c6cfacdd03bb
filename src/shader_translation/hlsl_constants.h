// hlsl_constants: the constants of a translated HLSL material, set by name as Direct3D 9 set
// them. Each program has constants of its own: a constant set for the vertex program does not
// reach the pixel program, and the reverse. The floats sent fill the constant as the Direct3D 9
// constant table filled its registers: fewer floats set its first components and the others
// keep what they held (0 in a new program), floats beyond its size are dropped; ints and bools
// are taken as those floats, and a sampler takes nothing. A name the program does not read is
// reported once per material, with the names it does read.
// Needs: hlsl_translate for what the programs read, the engine's material services,
// common/messages for the report.
#pragma once

#include <irrlicht/irrlicht.h>

#include <set>
#include <string>
#include <vector>

#include "shader_translation/hlsl_translate.h"

// What the constants of one material hold.
class HlslConstantValues {
 public:
  explicit HlslConstantValues(const std::vector<HlslConstant>& constants);

  // Sets the first `count` floats of the constant `name` of one program and hands the whole
  // constant to the engine through `services`; false when that program does not read it.
  bool set(irr::video::IMaterialRendererServices* services, bool pixel, const char* name, const float* floats,
           int count);

 private:
  // The first entry of the constant `name` of one program, or -1. Callers set their constants
  // in the same order at every draw, so the search starts where the last constant ended.
  int find(bool pixel, const char* name);
  void reportMissing(bool pixel, const char* name);

  std::vector<HlslConstant> constants_;
  std::vector<std::vector<float>> values_;  // one per entry of constants_
  std::set<std::string> reported_;
  size_t next_ = 0;
};

// The engine's services as a material's callback sees them: constants set by name go through
// `values`, everything else straight to the engine.
class HlslConstantServices : public irr::video::IMaterialRendererServices {
 public:
  HlslConstantServices(irr::video::IMaterialRendererServices* engine, HlslConstantValues* values)
      : engine_(engine), values_(values) {}
  void setBasicRenderStates(const irr::video::SMaterial& material, const irr::video::SMaterial& lastMaterial,
                            bool resetAllRenderstates) override;
  bool setVertexShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override;
  bool setVertexShaderConstant(const irr::c8* name, const bool* bools, int count) override;
  bool setVertexShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override;
  void setVertexShaderConstant(const irr::f32* data, irr::s32 startRegister, irr::s32 constantAmount) override;
  bool setPixelShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override;
  bool setPixelShaderConstant(const irr::c8* name, const bool* bools, int count) override;
  bool setPixelShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override;
  void setPixelShaderConstant(const irr::f32* data, irr::s32 startRegister, irr::s32 constantAmount) override;
  irr::video::IVideoDriver* getVideoDriver() override;

 private:
  irr::video::IMaterialRendererServices* engine_;
  HlslConstantValues* values_;
};
