// hlsl_constants: per-program constants of HLSL materials, filled as Direct3D 9 filled them.
#include "shader_translation/hlsl_constants.h"

#include <algorithm>

#include "common/messages.h"

using namespace irr;

// Each entry starts with a zeroed vector of its size (a negative size counts as 0), so components
// never set are uploaded as 0, as in a new program.
HlslConstantValues::HlslConstantValues(const std::vector<HlslConstant>& constants) : constants_(constants) {
  for (const HlslConstant& c : constants_) values_.push_back(std::vector<float>(c.floats > 0 ? c.floats : 0, 0.0f));
}

// A float as an int constant takes it: the whole part, within the range of an int.
static s32 wholePart(float value) {
  // A NaN is the only value unequal to itself; it becomes 0.
  if (!(value == value)) return 0;
  // 2147483520 is the largest float below 2^31, so anything at or above it saturates instead of
  // overflowing the cast; otherwise the cast truncates toward zero (3.9 gives 3, -3.9 gives -3).
  if (value >= 2147483520.0f) return 2147483647;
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
  // A bool constant gets 1 for any nonzero float and 0 for zero.
  std::vector<s32> ints(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    ints[i] = constant.kind == HLSL_CONSTANT_BOOL ? values[i] != 0.0f : wholePart(values[i]);
  return pixel ? services->setPixelShaderConstant(name, ints.data(), (int)ints.size())
               : services->setVertexShaderConstant(name, ints.data(), (int)ints.size());
}

// The search wraps around from next_: with 5 entries and next_ 3 it looks at 3, 4, 0, 1, 2. A
// structure's entries sit next to each other, so the match found is walked back to the first of
// them.
int HlslConstantValues::find(bool pixel, const char* name) {
  const size_t n = constants_.size();
  for (size_t k = 0; name && k < n; ++k) {
    size_t i = (next_ + k) % n;
    if (constants_[i].pixel != (int)pixel || constants_[i].name != name) continue;
    while (i > 0 && constants_[i - 1].pixel == (int)pixel && constants_[i - 1].name == name) --i;
    return (int)i;
  }
  return -1;
}

bool HlslConstantValues::set(video::IMaterialRendererServices* services, bool pixel, const char* name,
                             const float* floats, int count) {
  int first = find(pixel, name);
  if (first < 0) {
    reportMissing(pixel, name);
    return false;
  }
  // Null floats set nothing. The constant's entries are still uploaded with the values they hold.
  if (!floats) count = 0;
  bool uploaded = true;
  size_t i = first;
  // Every consecutive entry with this name and program is one uniform of the constant. Each takes
  // its own slice of the sent floats.
  for (; i < constants_.size() && constants_[i].pixel == (int)pixel && constants_[i].name == name; ++i) {
    const HlslConstant& c = constants_[i];
    // An entry starting at or beyond `count` gets no new floats and is not uploaded. For an entry
    // with first 4 and floats 4, sending 6 floats copies floats[4..5] into its first two
    // components; the other two keep their earlier values.
    if (c.kind == HLSL_CONSTANT_SAMPLER || count <= c.first) continue;  // a sampler takes no value
    int taken = std::min(count - c.first, c.floats);
    std::copy(floats + c.first, floats + c.first + taken, values_[i].begin());
    // upload is called before the && so a failed entry does not stop the later ones from being
    // uploaded.
    uploaded = upload(services, pixel, c, values_[i]) && uploaded;
  }
  // The next constant set in the usual order is then found at the first probe. When i equals the
  // size, find wraps to 0.
  next_ = i;
  return uploaded;
}

void HlslConstantValues::reportMissing(bool pixel, const char* name) {
  // reported_ holds names regardless of program, so a missing name is printed once per material
  // even if both programs miss it.
  if (!name || !reported_.insert(name).second) return;
  debugPrintf("HLSL Variable to set not found: '%s'. Available variables are:", name);
  // A structure has one entry per uniform, so the names are deduplicated before listing.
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
static bool setAsFloats(HlslConstantValues* values, video::IMaterialRendererServices* engine, bool pixel,
                        const c8* name, const T* numbers, int count) {
  std::vector<f32> floats;
  // Null numbers give an empty vector, which set treats as no floats.
  for (int i = 0; numbers && i < count; ++i) floats.push_back((f32)numbers[i]);
  return values->set(engine, pixel, name, floats.data(), (int)floats.size());
}

bool HlslConstantServices::setVertexShaderConstant(const c8* name, const f32* floats, int count) {
  return values_->set(engine_, false, name, floats, count);
}

bool HlslConstantServices::setVertexShaderConstant(const c8* name, const bool* bools, int count) {
  return setAsFloats(values_, engine_, false, name, bools, count);
}

bool HlslConstantServices::setVertexShaderConstant(const c8* name, const s32* ints, int count) {
  return setAsFloats(values_, engine_, false, name, ints, count);
}

// Register-based calls bypass the named constants and their stored values.
void HlslConstantServices::setVertexShaderConstant(const f32* data, s32 startRegister, s32 constantAmount) {
  engine_->setVertexShaderConstant(data, startRegister, constantAmount);
}

bool HlslConstantServices::setPixelShaderConstant(const c8* name, const f32* floats, int count) {
  return values_->set(engine_, true, name, floats, count);
}

bool HlslConstantServices::setPixelShaderConstant(const c8* name, const bool* bools, int count) {
  return setAsFloats(values_, engine_, true, name, bools, count);
}

bool HlslConstantServices::setPixelShaderConstant(const c8* name, const s32* ints, int count) {
  return setAsFloats(values_, engine_, true, name, ints, count);
}

void HlslConstantServices::setPixelShaderConstant(const f32* data, s32 startRegister, s32 constantAmount) {
  engine_->setPixelShaderConstant(data, startRegister, constantAmount);
}

video::IVideoDriver* HlslConstantServices::getVideoDriver() { return engine_->getVideoDriver(); }
