// What each shader variable sends at one draw, for HLSL (floats by name) and assembly
// (registers), from known transforms, camera and lights.
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <cstring>
#include <string>
#include <vector>

#include "material/shader_constants.h"

using namespace irr;
using core::matrix4;

namespace {

// Gives a vertex-only automatic variable with an empty name; the id sits in value[0] as raw int32
// bits.
ShaderVariable automatic(int id) {
  ShaderVariable v;
  std::memset(&v, 0, sizeof v);
  v.isAuto = 1;
  int32_t word = id;
  std::memcpy(&v.value[0], &word, sizeof word);
  v.toVertex = 1;
  return v;
}

// The name "k" and all four components are set whatever the type, so the test can see which
// components each type sends.
ShaderVariable literal(int type, float x, float y, float z, float w) {
  ShaderVariable v;
  std::memset(&v, 0, sizeof v);
  std::strcpy(v.name, "k");
  v.type = type;
  v.value[0] = x;
  v.value[1] = y;
  v.value[2] = z;
  v.value[3] = w;
  v.toVertex = 1;
  return v;
}

// Transforms that no transposition or reordering leaves alone.
struct Scene {
  matrix4 P, V, W;
  core::vector3df camera{3, 4, 5};
  video::SLight light0, light1;
  ShaderDrawState state;
  // The projection is left-handed with a 1 radian field of view, aspect 1.3, near 1 and far 500.
  // The view looks from (10, 20, -30) to the origin. The world matrix gets rotation, translation
  // and scale.
  Scene() {
    P.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.3f, 1.0f, 500.0f);
    V.buildCameraLookAtMatrixLH(core::vector3df(10, 20, -30), core::vector3df(0, 0, 0), core::vector3df(0, 1, 0));
    W.setRotationDegrees(core::vector3df(10, 40, 70));
    W.setTranslation(core::vector3df(1, 2, 3));
    W.setScale(core::vector3df(2, 1, 0.5f));
    light0.Position = {1, 2, 3};
    light0.Direction = {0, -1, 0};
    light0.DiffuseColor = video::SColorf(0.1f, 0.2f, 0.3f, 0.4f);
    light0.AmbientColor = video::SColorf(0.5f, 0.6f, 0.7f, 0.8f);
    light1.Position = {-4, -5, -6};
    light1.Direction = {1, 0, 0};
    state.projection = P;
    state.view = V;
    state.world = W;
    // The state points at this Scene's own camera and lights, so it is valid only while this Scene
    // lives.
    state.cameraPosition = &camera;
    state.lights[0] = &light0;
    state.lights[1] = &light1;
    state.time = 1.5f;
  }
};

// Takes the 16 floats in the order matrix4 stores them.
std::vector<float> floatsOf(const matrix4& m) { return std::vector<float>(m.pointer(), m.pointer() + 16); }

std::vector<float> sent(const ShaderVariable& v, int isHLSL, const ShaderDrawState& state, int* amount) {
  float out[16];
  // Slots are filled with -99 first, so any float the call does not write stands out.
  for (float& f : out) f = -99.0f;
  *amount = shaderVariableData(&v, isHLSL, &state, out);
  // The return value counts floats for HLSL and registers for assembly, at 4 floats each; for
  // example, 4 registers give 16 floats. At most 16 are kept to stay inside out.
  int floats = isHLSL ? *amount : *amount * 4;
  return std::vector<float>(out, out + (floats > 16 ? 16 : floats));
}

}  // namespace

TEST(ShaderConstants, AutomaticValuesForHlslAndAssembly) {
  Scene s;
  matrix4 PV = s.P;
  PV *= s.V;
  matrix4 PVW = PV;
  PVW *= s.W;
  matrix4 VW = s.V;
  VW *= s.W;
  matrix4 invVW;
  VW.getInverse(invVW);
  matrix4 invW;
  s.W.getInverse(invW);
  // data holds the floats HLSL should receive, hlslFloats the HLSL count and registers the
  // assembly count; 0 means nothing is sent.
  struct Case {
    int id;
    std::vector<float> data;
    int hlslFloats;
    int registers;
  };
  // Plain matrix names expect the transposed floats and the "_TRANSPOSE" names expect the
  // untransposed ones. Ids 24 and -1 match nothing and send 0 in both forms.
  const Case cases[] = {
      {SHADER_AUTO_TIME, {1.5f}, 1, 1},
      {SHADER_AUTO_VIEW_PROJECTION, floatsOf(PV.getTransposed()), 16, 0},
      {SHADER_AUTO_VIEW_PROJECTION_TRANSPOSE, floatsOf(PV), 16, 0},
      {SHADER_AUTO_VIEW, floatsOf(s.V.getTransposed()), 16, 0},
      {SHADER_AUTO_VIEW_TRANSPOSE, floatsOf(s.V), 16, 0},
      {SHADER_AUTO_VIEW_POSITION, {3, 4, 5, 1}, 4, 0},
      {SHADER_AUTO_WORLD_VIEW_PROJECTION, floatsOf(PVW.getTransposed()), 16, 4},
      {SHADER_AUTO_WORLD_VIEW_PROJECTION_TRANSPOSE, floatsOf(PVW), 16, 4},
      {SHADER_AUTO_WORLD_VIEW, floatsOf(VW.getTransposed()), 16, 4},
      {SHADER_AUTO_WORLD_VIEW_TRANSPOSE, floatsOf(VW), 16, 4},
      {SHADER_AUTO_WORLD_VIEW_INVERSE, floatsOf(invVW.getTransposed()), 16, 4},
      {SHADER_AUTO_WORLD_VIEW_INVERSE_TRANSPOSE, floatsOf(invVW), 16, 4},
      {SHADER_AUTO_WORLD_INVERSE, floatsOf(invW.getTransposed()), 16, 0},
      {SHADER_AUTO_WORLD_INVERSE_TRANSPOSE, floatsOf(invW), 16, 0},
      {SHADER_AUTO_WORLD, floatsOf(s.W.getTransposed()), 16, 0},
      {SHADER_AUTO_WORLD_TRANSPOSE, floatsOf(s.W), 16, 0},
      {SHADER_AUTO_LIGHT_POS0, {1, 2, 3, 1}, 4, 1},
      {SHADER_AUTO_LIGHT_DIR0, {0, -1, 0, 0}, 4, 1},
      {SHADER_AUTO_LIGHT_DIFFUSE0, {0.1f, 0.2f, 0.3f, 0.4f}, 4, 0},
      {SHADER_AUTO_LIGHT_AMBIENT0, {0.5f, 0.6f, 0.7f, 0.8f}, 4, 0},
      {SHADER_AUTO_LIGHT_POS1, {-4, -5, -6, 1}, 4, 1},
      {SHADER_AUTO_LIGHT_DIR1, {1, 0, 0, 0}, 4, 1},
      {24, {}, 0, 0},
      {-1, {}, 0, 0},
  };
  for (const Case& c : cases) {
    ShaderVariable v = automatic(c.id);
    int amount;
    std::vector<float> hlsl = sent(v, 1, s.state, &amount);
    EXPECT_EQ(c.hlslFloats, amount) << "id " << c.id;
    // Compares only up to the shorter of the expected and sent lists.
    for (size_t i = 0; i < c.data.size() && i < hlsl.size(); ++i)
      EXPECT_NEAR(c.data[i], hlsl[i], 1e-5f) << "id " << c.id << " float " << i;
    std::vector<float> assembly = sent(v, 0, s.state, &amount);
    EXPECT_EQ(c.registers, amount) << "id " << c.id;
    // Only the four-register matrices are compared float by float here; the one-register cases
    // that matter are checked after the loop.
    if (c.registers == 4)
      for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(c.data[i], assembly[i], 1e-5f) << "id " << c.id << " float " << i;
  }
  // Time in assembly fills the whole register.
  int amount;
  // A single time value is copied into all four floats of its register.
  EXPECT_EQ(std::vector<float>({1.5f, 1.5f, 1.5f, 1.5f}), sent(automatic(SHADER_AUTO_TIME), 0, s.state, &amount));
  // Light positions in assembly carry w = 1.
  EXPECT_EQ(std::vector<float>({-4, -5, -6, 1}), sent(automatic(SHADER_AUTO_LIGHT_POS1), 0, s.state, &amount));
}

// When the world cannot be inverted, the untransposed world itself is sent, in the same transposed
// layout as any HLSL matrix.
TEST(ShaderConstants, SingularWorldInverseIsTheWorldItself) {
  Scene s;
  struct Case {
    const char* what;
    core::vector3df scale;
  } cases[] = {{"scale 0", {0, 1, 1}}, {"determinant 1e-7", {1e-7f, 1, 1}}};
  for (const Case& c : cases) {
    // Resetting to identity first removes the Scene's rotation, so only the scale decides whether
    // the matrix is singular.
    s.state.world.makeIdentity();
    s.state.world.setScale(c.scale);
    s.state.world.setTranslation(core::vector3df(1, 2, 3));
    int amount;
    std::vector<float> data = sent(automatic(SHADER_AUTO_WORLD_INVERSE), 1, s.state, &amount);
    EXPECT_EQ(16, amount) << c.what;
    EXPECT_EQ(floatsOf(s.state.world.getTransposed()), data) << c.what;
  }
}

TEST(ShaderConstants, MissingLightsAndCameraSendNothing) {
  Scene s;
  s.state.lights[1] = nullptr;
  int amount;
  // This loop relies on the ids from LIGHT_POS0 to LIGHT_AMBIENT0 being consecutive; with light 0
  // present, each id sends 4 floats.
  for (int id = SHADER_AUTO_LIGHT_POS0; id <= SHADER_AUTO_LIGHT_AMBIENT0; ++id) {
    sent(automatic(id), 1, s.state, &amount);
    EXPECT_EQ(4, amount) << id;
  }
  // With light 1 gone, each of its ids sends nothing in both HLSL and assembly.
  for (int id = SHADER_AUTO_LIGHT_POS1; id <= SHADER_AUTO_LIGHT_AMBIENT1; ++id) {
    sent(automatic(id), 1, s.state, &amount);
    EXPECT_EQ(0, amount) << id;
    sent(automatic(id), 0, s.state, &amount);
    EXPECT_EQ(0, amount) << id;
  }
  s.state.lights[0] = nullptr;
  sent(automatic(SHADER_AUTO_LIGHT_POS0), 1, s.state, &amount);
  EXPECT_EQ(0, amount);
  s.state.cameraPosition = nullptr;
  sent(automatic(SHADER_AUTO_VIEW_POSITION), 1, s.state, &amount);
  EXPECT_EQ(0, amount);
}

TEST(ShaderConstants, LiteralsByTypeAndTheMatrixLiteralError) {
  Scene s;
  struct Case {
    int type;
    int hlslFloats;
    std::vector<float> hlsl;
  } cases[] = {
      {SHADER_FLOAT, 1, {0.5f}},
      {SHADER_FLOAT2, 2, {0.5f, 2}},
      {SHADER_FLOAT3, 3, {0.5f, 2, 0}},
      {SHADER_FLOAT4, 4, {0.5f, 2, 0, 7}},
  };
  // HLSL sends as many floats as the type has, while assembly always sends one full register
  // holding all four stored values.
  for (const Case& c : cases) {
    // Components beyond the type are 0, as the parser leaves them.
    ShaderVariable v = literal(c.type, 0.5f, c.type >= 1 ? 2.0f : 0.0f, 0.0f, c.type >= 3 ? 7.0f : 0.0f);
    int amount;
    EXPECT_EQ(c.hlsl, sent(v, 1, s.state, &amount)) << c.type;
    EXPECT_EQ(c.hlslFloats, amount);
    std::vector<float> reg = sent(v, 0, s.state, &amount);
    EXPECT_EQ(1, amount);
    EXPECT_EQ(std::vector<float>({v.value[0], v.value[1], v.value[2], v.value[3]}), reg);
  }
  // Real values are not supported for a float4x4 literal: each form prints one error line to
  // stdout and sends 0.
  ShaderVariable matrix = literal(SHADER_FLOAT4X4, 0, 0, 0, 0);
  std::strcpy(matrix.name, "Rotation");
  // CaptureStdout collects the printed lines, so the test can check that both calls printed the
  // message.
  testing::internal::CaptureStdout();
  int amount;
  sent(matrix, 1, s.state, &amount);
  sent(matrix, 0, s.state, &amount);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(0, amount);
  EXPECT_EQ(std::string("ERROR: Shader callback: real value not supported for 'Rotation'\n") +
                "ERROR: Shader callback: real value not supported for 'Rotation'\n",
            out);
}
