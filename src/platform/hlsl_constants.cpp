// hlsl_constants: per-program constants of HLSL materials, filled as Direct3D 9 filled them.
#include "platform/hlsl_constants.h"

#include <algorithm>
#include <cstring>

#include "app/messages.h"

using namespace irr;

// Copies the constant list and gives each constant a zeroed buffer of `floats` slots (none when
// `floats` is not positive). This keeps values_[i] paired with constants_[i] by index, and an
// upload always sends the full length even when fewer values were set.
HlslConstantValues::HlslConstantValues(const std::vector<HlslConstant>& constants) : constants_(constants) {
  for (const HlslConstant& c : constants_) values_.push_back(std::vector<float>(c.floats > 0 ? c.floats : 0, 0.0f));
}

// A float as an int constant takes it: the whole part, within the range of an int.
static s32 wholePart(float value) {
  // NaN is the only value not equal to itself, and it becomes 0.
  if (!(value == value)) return 0;
  // 2147483520 is the largest float below 2^31, so from there up the cast would overflow; such
  // values saturate at the largest int.
  if (value >= 2147483520.0f) return 2147483647;
  // -2^31 is exact as a float, so it and anything below become the smallest int, written as a sum
  // because 2147483648 does not fit an int literal.
  if (value <= -2147483648.0f) return (-2147483647 - 1);
  return (s32)value;
}

// Hands one uniform's values to the engine in the form its GLSL type takes.
static bool upload(video::IMaterialRendererServices* services, bool pixel, const HlslConstant& constant,
                   const std::vector<float>& values) {
  const char* name = constant.uniform.c_str();
  if (constant.kind == HLSL_CONSTANT_FLOAT) {
    return pixel ? services->setPixelShaderConstant(name, values.data(), (int)values.size())
                 : services->setVertexShaderConstant(name, values.data(), (int)values.size());
  }
  // A bool becomes 1 for any nonzero float (0.5 gives 1, -0.0 gives 0). An int becomes the clamped
  // whole part (2.9 gives 2, -2.9 gives -2).
  std::vector<s32> ints(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    ints[i] = constant.kind == HLSL_CONSTANT_BOOL ? values[i] != 0.0f : wholePart(values[i]);
  return pixel ? services->setPixelShaderConstant(name, ints.data(), (int)ints.size())
               : services->setVertexShaderConstant(name, ints.data(), (int)ints.size());
}

bool HlslConstantValues::set(video::IMaterialRendererServices* services, bool pixel, const char* name,
                             const float* floats, int count) {
  // One name can match several constants, each with its own `first` offset into the caller's
  // floats. For example, with first 4, floats 4 and count 6, taken is min(2, 4) = 2: floats[4..5]
  // fill the first two slots, and slots 2 and 3 keep their earlier values.
  bool found = false, uploaded = true;
  // A null array counts as zero values, so matching constants are found but left unchanged.
  if (!floats) count = 0;
  for (size_t i = 0; name && i < constants_.size(); ++i) {
    const HlslConstant& c = constants_[i];
    if (c.pixel != (int)pixel || c.name != name) continue;
    found = true;
    // A sampler, or a constant whose first float lies beyond `count`, still counts as found.
    if (c.kind == HLSL_CONSTANT_SAMPLER || count <= c.first) continue;  // a sampler takes no value
    int taken = std::min(count - c.first, c.floats);
    std::copy(floats + c.first, floats + c.first + taken, values_[i].begin());
    // The upload runs before the `&&`, so one failure does not skip later matches, yet it makes
    // the result false.
    uploaded = upload(services, pixel, c, values_[i]) && uploaded;
  }
  if (!found) reportMissing(pixel, name);
  return found && uploaded;
}

void HlslConstantValues::reportMissing(bool pixel, const char* name) {
  // A null name is never reported. Each missing name is reported once per object, and later misses
  // stay silent.
  if (!name || !reported_.insert(name).second) return;
  debugPrintf("HLSL Variable to set not found: '%s'. Available variables are:", name);
  std::set<std::string> listed;
  for (const HlslConstant& c : constants_)
    if (c.pixel == (int)pixel && listed.insert(c.name).second) debugPrintf("  '%s'", c.name.c_str());
}

void HlslConstantServices::setBasicRenderStates(const video::SMaterial& material, const video::SMaterial& lastMaterial,
                                                bool resetAllRenderstates) {
  engine_->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);
}

// ints and bools sent by name fill a constant as the same numbers sent as floats.
template <typename T>
static std::vector<f32> asFloats(const T* values, int count) {
  std::vector<f32> floats;
  // A null array yields an empty vector, so set receives count 0. Bools arrive as 1.0 and 0.0.
  for (int i = 0; values && i < count; ++i) floats.push_back((f32)values[i]);
  return floats;
}

bool HlslConstantServices::setVertexShaderConstant(const c8* name, const f32* floats, int count) {
  // Named float values go through the name table, with engine_ doing the upload.
  return values_->set(engine_, false, name, floats, count);
}

bool HlslConstantServices::setVertexShaderConstant(const c8* name, const bool* bools, int count) {
  std::vector<f32> floats = asFloats(bools, count);
  return values_->set(engine_, false, name, floats.data(), (int)floats.size());
}

bool HlslConstantServices::setVertexShaderConstant(const c8* name, const s32* ints, int count) {
  std::vector<f32> floats = asFloats(ints, count);
  return values_->set(engine_, false, name, floats.data(), (int)floats.size());
}

void HlslConstantServices::setVertexShaderConstant(const f32* data, s32 startRegister, s32 constantAmount) {
  // The register form bypasses the name table, so it changes no stored value.
  engine_->setVertexShaderConstant(data, startRegister, constantAmount);
}

bool HlslConstantServices::setPixelShaderConstant(const c8* name, const f32* floats, int count) {
  return values_->set(engine_, true, name, floats, count);
}

bool HlslConstantServices::setPixelShaderConstant(const c8* name, const bool* bools, int count) {
  std::vector<f32> floats = asFloats(bools, count);
  return values_->set(engine_, true, name, floats.data(), (int)floats.size());
}

bool HlslConstantServices::setPixelShaderConstant(const c8* name, const s32* ints, int count) {
  std::vector<f32> floats = asFloats(ints, count);
  return values_->set(engine_, true, name, floats.data(), (int)floats.size());
}

void HlslConstantServices::setPixelShaderConstant(const f32* data, s32 startRegister, s32 constantAmount) {
  engine_->setPixelShaderConstant(data, startRegister, constantAmount);
}

video::IVideoDriver* HlslConstantServices::getVideoDriver() { return engine_->getVideoDriver(); }
