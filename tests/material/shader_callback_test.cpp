// What the shader callback sends, in order, for a record: by name for HLSL, by register for
// assembly, vertex before pixel, nothing for variables without a stage or a value. The
// engine's null driver gives the transforms; no window is needed.
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "material/shader_material.h"

using namespace irr;

namespace {

// Writes every constant call as one line: stage, name or register, count, first float.
class RecordingServices : public video::IMaterialRendererServices {
 public:
  // The driver is kept only so that getVideoDriver can hand it back to the callback.
  explicit RecordingServices(video::IVideoDriver* driver) : driver_(driver) {}
  // One line per float constant call, in the order the callback made them.
  std::vector<std::string> calls;

  void setBasicRenderStates(const video::SMaterial&, const video::SMaterial&, bool) override {}
  bool setVertexShaderConstant(const c8* name, const f32* floats, int count) override {
    return byName("vertex", name, floats, count);
  }
  // The bool and integer overloads record nothing and return false, so only float constants show
  // up in calls.
  bool setVertexShaderConstant(const c8*, const bool*, int) override { return false; }
  bool setVertexShaderConstant(const c8*, const s32*, int) override { return false; }
  void setVertexShaderConstant(const f32* data, s32 startRegister, s32 amount) override {
    byRegister("vertex", data, startRegister, amount);
  }
  bool setPixelShaderConstant(const c8* name, const f32* floats, int count) override {
    return byName("pixel", name, floats, count);
  }
  bool setPixelShaderConstant(const c8*, const bool*, int) override { return false; }
  bool setPixelShaderConstant(const c8*, const s32*, int) override { return false; }
  void setPixelShaderConstant(const f32* data, s32 startRegister, s32 amount) override {
    byRegister("pixel", data, startRegister, amount);
  }
  video::IVideoDriver* getVideoDriver() override { return driver_; }

 private:
  // Produces lines such as "vertex scale 1 0.5"; only the first float is written, so a 16-float
  // matrix shows only its element 0.
  bool byName(const char* stage, const char* name, const f32* floats, int count) {
    std::ostringstream line;
    line << stage << " " << name << " " << count << " " << floats[0];
    calls.push_back(line.str());
    return true;
  }
  // Register calls print the start register with a "c" prefix and the count in registers, for
  // example "pixel c2 1 0.25".
  void byRegister(const char* stage, const f32* data, s32 first, s32 amount) {
    std::ostringstream line;
    line << stage << " c" << first << " " << amount << " " << data[0];
    calls.push_back(line.str());
  }
  video::IVideoDriver* driver_;
};

// The whole variable is zeroed before the name is copied in with strcpy, so the name must fit in
// v.name and unset fields read as 0.
ShaderVariable variable(const char* name, int type, float value, int toVertex, int toPixel, int reg) {
  ShaderVariable v;
  std::memset(&v, 0, sizeof v);
  std::strcpy(v.name, name);
  v.type = type;
  v.value[0] = value;
  v.toVertex = toVertex;
  v.toPixel = toPixel;
  v.registerIndex = reg;
  return v;
}

// The automatic id is stored as the raw bits of an int32 in value[0], not converted to a float.
ShaderVariable automatic(const char* name, int id, int toVertex, int toPixel, int reg) {
  ShaderVariable v = variable(name, SHADER_FLOAT4X4, 0, toVertex, toPixel, reg);
  v.isAuto = 1;
  int32_t word = id;
  std::memcpy(&v.value[0], &word, sizeof word);
  return v;
}

class ShaderCallback : public testing::Test {
 protected:
  void SetUp() override {
    // The null driver needs no window but still keeps transforms.
    device_ = createDevice(video::EDT_NULL);
    ASSERT_TRUE(device_);
    // With the world transform set to identity, element 0 of the world matrix is 1, which the
    // expected "vertex world 16 1" relies on.
    device_->getVideoDriver()->setTransform(video::ETS_WORLD, core::matrix4());
    std::memset(&record_, 0, sizeof record_);
    // A time of 2 shows up as "pixel clock 1 2".
    record_.time = 2.0f;
    const ShaderVariable variables[] = {
        variable("scale", SHADER_FLOAT, 0.5f, 1, 0, 7),
        variable("tint", SHADER_FLOAT3, 0.25f, 0, 1, 2),
        variable("both", SHADER_FLOAT2, 3.0f, 1, 1, 9),
        variable("", SHADER_FLOAT, 0, 0, 0, 0),  // an empty entry
        automatic("clock", SHADER_AUTO_TIME, 0, 1, 4),
        automatic("wvp", SHADER_AUTO_WORLD_VIEW_PROJECTION, 1, 0, 0),
        automatic("world", SHADER_AUTO_WORLD, 1, 0, 11),
        automatic("light", SHADER_AUTO_LIGHT_POS0, 1, 0, 15),
        automatic("eye", SHADER_AUTO_VIEW_POSITION, 1, 0, 16),
    };
    // Entries are appended in table order, and varCount grows with each one; the expected call
    // lists follow this order.
    for (const ShaderVariable& v : variables) record_.variables[record_.varCount++] = v;
  }
  void TearDown() override {
    if (device_) device_->drop();
  }

  // Each send uses a fresh recorder, so calls from different tests never mix. The callback is
  // heap-allocated and released with drop. shaderUserData turns the record into the integer the
  // callback looks up.
  std::vector<std::string> send() {
    RecordingServices services(device_->getVideoDriver());
    MyShaderCallBack* callback = new MyShaderCallBack;
    callback->OnSetConstants(&services, shaderUserData(&record_));
    callback->drop();
    return services.calls;
  }

  IrrlichtDevice* device_ = nullptr;
  ShaderRecord record_;
};

}  // namespace

TEST_F(ShaderCallback, HlslSendsFloatsByNameVertexFirst) {
  // HLSL counts are in floats: a float3 sends 3 and a float4x4 sends 16. "both" goes to the vertex
  // stage and then the pixel stage. The empty entry, light and eye send nothing.
  record_.isHLSL = 1;
  // Without visible lights or a camera those variables send nothing.
  const std::vector<std::string> expected = {"vertex scale 1 0.5", "pixel tint 3 0.25", "vertex both 2 3",
                                             "pixel both 2 3",     "pixel clock 1 2",   "vertex wvp 16 1",
                                             "vertex world 16 1"};
  EXPECT_EQ(expected, send());
}

TEST_F(ShaderCallback, AssemblySendsRegisters) {
  // In assembly every literal takes one register at its own index. wvp takes four registers from
  // c0, while world sends no registers, so it is missing from the list.
  record_.isHLSL = 0;
  const std::vector<std::string> expected = {"vertex c7 1 0.5", "pixel c2 1 0.25", "vertex c9 1 3",
                                             "pixel c9 1 3",    "pixel c4 1 2",    "vertex c0 4 1"};
  EXPECT_EQ(expected, send());
}

TEST_F(ShaderCallback, UnknownUserDataSendsNothing) {
  RecordingServices services(device_->getVideoDriver());
  MyShaderCallBack callback;
  // Neither -1 nor 1 << 30 names a record, so no constant is sent.
  callback.OnSetConstants(&services, -1);
  callback.OnSetConstants(&services, 1 << 30);
  EXPECT_TRUE(services.calls.empty());
}
