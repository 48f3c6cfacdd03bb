// Shader materials made from surface records: the constants of each record reach its
// programs at every draw (literals, time, scene parameters, matrices and visible lights).
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <string>

#include "common/engine_singletons.h"
#include "material/shader_material.h"
#include "platform/message_output.h"
#include "material/surface_materials.h"
#include "material_window.h"
#include "runtime/lights.h"
#include "support/test_paths.h"

using namespace irr;

namespace {

// Level's literal 0.1 is overridden by the surface parameter in the test. The pixel colour shows
// the time, Tint's green and Level. At 0.5 s and level 0.75 that gives 0.5, 0.5 and 0.75, which is
// 128, 128 and 191 after scaling by 255.
const char* const kConstantShader = R"(// A cube coloured by its constants.
// [VOLQ_BEGIN]
// float4x4 WVP : WorldViewProjection : vertex;
// float4 Tint : 0.25,0.5,0.75,1 : pixel;
// float Clock : Time0_X : pixel;
// float Level : 0.1 : both;
// [VOLQ_END]
float4x4 WVP;
float4 Tint;
float Clock;
float Level;
float4 vertexMain(float4 p : POSITION) : POSITION { return mul(WVP, p); }
float4 pixelMain() : COLOR { return float4(Clock, Tint.g, Level, 1); }
)";

// With lights 0 and 1 visible the colour is (0.6, 0.6, 0.1): red from light 0's diffuse, green
// from light 1's diffuse (0.8 - 0.2), blue from light 0's ambient. That is 153, 153, 26.
const char* const kLightShader = R"(
// [VOLQ_BEGIN]
// float4x4 WVP : WorldViewProjection;
// float4 Diffuse0 : LightDiffuse0 : pixel;
// float4 Diffuse1 : LightDiffuse1 : pixel;
// float4 Ambient0 : LightAmbient0 : pixel;
// [VOLQ_END]
float4x4 WVP;
float4 Diffuse0;
float4 Diffuse1;
float4 Ambient0;
float4 vertexMain(float4 p : POSITION) : POSITION { return mul(WVP, p); }
float4 pixelMain() : COLOR { return float4(Diffuse0.r, Diffuse1.g, Ambient0.b, 1); }
)";

// Colour and the World and ViewPosition entries all name c4. The test expects c4 to keep the
// literal colour, (0.2, 0.4, 0.6, 1).
const char* const kAssemblyVertex = R"(; Clip position and colour from registers.
; [VOLQ_BEGIN]
; float4x4 WVP : WorldViewProjection : 0
; float4 Colour : 0.2,0.4,0.6,1 : 4
; float4x4 Place : World : 4
; float4 Eye : ViewPosition : 4
; [VOLQ_END]
vs_1_1
dcl_position v0
m4x4 oPos, v0, c0
mov oD0, c4
)";

// The pixel colour is v0 times c0, and c0 holds the time in all four words. At 1 s the colour
// passes unchanged (51, 102, 153); at 0.5 s it halves (26, 51, 77).
const char* const kAssemblyPixel = R"(; The colour faded by the time.
; [VOLQ_BEGIN]
; float Clock : Time0_X : 0
; [VOLQ_END]
ps_1_1
mul r0, v0, c0
)";

class ShaderMaterialFromSurface : public MaterialWindow {
 protected:
  // A record of one surface naming `shader`.
  SurfaceRecord shaderSurface(const std::string& shader) {
    // shaderFile points into shaderPath_, not into the caller's string, so a record built from a
    // temporary path stays readable.
    shaderPath_ = shader;
    SurfaceRecord record = blankSurface();
    record.hasShader = 1;
    record.shaderFile = shaderPath_.c_str();
    return record;
  }
  std::string shaderPath_;
};

}  // namespace

// Coverage must match the fixed-function draw, which shows that the automatic WorldViewProjection
// matrix places the cube the same way.
TEST_F(ShaderMaterialFromSurface, LiteralTimeAndParameterArriveAtEveryDraw) {
  ObjectRecord* object = cubeObject();
  int solidCoverage = draw().covered();
  ASSERT_GT(solidCoverage, 1000);

  SurfaceRecord record = shaderSurface(writeTextFile(scratch("colour.hlsl"), kConstantShader));
  record.paramCount = 1;
  // "LEVEL" matches the shader's Level without case, and its 0.75 replaces the 0.1 literal.
  record.params[0] = {"LEVEL", 0.75f};
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  ASSERT_TRUE(object->surfaces[0].shader);
  EXPECT_GE(object->surfaces[0].shader->gpuMaterial, 0);
  EXPECT_EQ(object->surfaces[0].shader->gpuMaterial, (int)object->node->getMaterial(0).MaterialType);

  // The time is passed in milliseconds: 500 reaches Clock as 0.5.
  surfaceUpdate(object, 1, &record, 500);
  MaterialFrame frame = draw();
  EXPECT_EQ(solidCoverage, frame.covered());
  expectColour(frame.centre(), 128, 128, 191, 2, "t = 0.5 s, level 0.75");

  // Changing the parameter and updating at 1000 ms gives (1, 0.5, 0.25), which is 255, 128, 64.
  record.params[0].value = 0.25f;
  surfaceUpdate(object, 1, &record, 1000);
  expectColour(draw().centre(), 255, 128, 64, 2, "t = 1 s, level 0.25");
}

TEST_F(ShaderMaterialFromSurface, TheFirstTwoVisibleLightsAreTheShadersLights) {
  ObjectRecord* object = cubeObject();
  SurfaceRecord record = shaderSurface(writeTextFile(scratch("lights.hlsl"), kLightShader));
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  ASSERT_GE(object->surfaces[0].shader->gpuMaterial, 0);

  // With no visible light nothing is sent, so the constants keep the 0 of a new program and the
  // cube draws black.
  expectColour(draw().centre(), 0, 0, 0, 1, "no light: nothing sent");

  addLight(0);
  addLight(1);
  addLight(2);
  ASSERT_TRUE(getLight(0) && getLight(1) && getLight(2));
  const float reds[3] = {0.6f, 0.2f, 0.4f};
  for (int id = 0; id < 3; ++id) {
    video::SLight& data = getLight(id)->node->getLightData();
    data.DiffuseColor = video::SColorf(reds[id], 0.8f - reds[id], 0, 1);
    data.AmbientColor = video::SColorf(0, 0, 0.1f * (id + 1), 1);
  }
  expectColour(draw().centre(), 153, 153, 26, 2, "lights 0 and 1");

  // Once light 0 is hidden, lights 1 and 2 take the two places: red 0.2, green 0.8 - 0.4 = 0.4,
  // and light 1's ambient 0.2 for blue. That is 51, 102, 51.
  hideLight(0);
  expectColour(draw().centre(), 51, 102, 51, 2, "lights 1 and 2");

  hideLight(2);
  // Light 1 alone: the second light's colour is not sent, the program keeps the last one.
  expectColour(draw().centre(), 51, 102, 51, 2, "light 1 alone");
  showLight(0);
  // Shown again, light 0 comes second, after light 1. Red is light 1's 0.2, green is light 0's 0.8
  // - 0.6 = 0.2, and blue is light 1's ambient 0.2: 51 each.
  expectColour(draw().centre(), 51, 51, 51, 2, "lights 1 and 0");
}

TEST_F(ShaderMaterialFromSurface, AssemblyRegistersGetMatricesLiteralsAndTime) {
  ObjectRecord* object = cubeObject();
  int solidCoverage = draw().covered();
  writeTextFile(scratch("fade.vsh"), kAssemblyVertex);
  writeTextFile(scratch("fade.psh"), kAssemblyPixel);
  // The ".asm" ending is cut at the dot, so fade.vsh and fade.psh are read as a pair.
  SurfaceRecord record = shaderSurface(scratch("fade.asm"));
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  ASSERT_TRUE(object->surfaces[0].shader);
  ASSERT_EQ(0, object->surfaces[0].shader->isHLSL);
  ASSERT_GE(object->surfaces[0].shader->gpuMaterial, 0);

  // The world and camera position declared at c4 have no assembly form: c4 keeps the colour.
  surfaceUpdate(object, 1, &record, 1000);
  MaterialFrame frame = draw();
  EXPECT_EQ(solidCoverage, frame.covered());
  expectColour(frame.centre(), 51, 102, 153, 2, "t = 1 s");
  surfaceUpdate(object, 1, &record, 500);
  expectColour(draw().centre(), 26, 51, 77, 2, "t = 0.5 s: all four words hold the time");
}

// One file serves two surfaces, but each gets its own record and GPU material. So each cube shows
// its own level and its own time.
TEST_F(ShaderMaterialFromSurface, TwoSurfacesOfOneShaderFileFeedTheirOwnRecords) {
  std::string shader = writeTextFile(scratch("colour.hlsl"), kConstantShader);
  ObjectRecord objects[2] = {};
  SurfaceRecord records[2];
  const float x[2] = {-18, 18};
  const float levels[2] = {0.2f, 0.8f};
  for (int i = 0; i < 2; ++i) {
    scene::IMesh* mesh = sceneManager->getGeometryCreator()->createCubeMesh(core::vector3df(20, 20, 20));
    objects[i].isStatic = 1;
    objects[i].node = sceneManager->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(x[i], 0, 0));
    objects[i].mesh = mesh;
    // The scene node took its own reference to the mesh, so dropping the creator's reference here
    // leaves the mesh alive.
    mesh->drop();
    records[i] = shaderSurface(shader);
    records[i].paramCount = 1;
    records[i].params[0] = {"Level", levels[i]};
    ASSERT_EQ(0, surfaceSetup(&objects[i], 1, &records[i]));
    surfaceUpdate(&objects[i], 1, &records[i], 250 * (i + 1));
  }
  ASSERT_NE(objects[0].surfaces[0].shader, objects[1].surfaces[0].shader);
  EXPECT_NE(objects[0].surfaces[0].shader->gpuMaterial, objects[1].surfaces[0].shader->gpuMaterial);
  MaterialFrame frame = draw();
  // The left cube has t = 0.25 s and level 0.2, which gives 64, 128, 51. The right cube has t =
  // 0.5 s and level 0.8, which gives 128, 128, 204. Columns 27 pixels either side of centre fall
  // on each cube.
  const int left = kMaterialWindowSize / 2 - 27, right = kMaterialWindowSize / 2 + 27;
  expectColour(frame.at(left, kMaterialWindowSize / 2), 64, 128, 51, 2, "left cube");
  expectColour(frame.at(right, kMaterialWindowSize / 2), 128, 128, 204, 2, "right cube");
}

// On purpose: the trace names the engine call that made the material on Windows, not made here.
TEST_F(ShaderMaterialFromSurface, FilesThatDoNotMakeAMaterialAreReported) {
  ObjectRecord* object = cubeObject();
  // Record 0 names a file that does not exist. Record 1 names HLSL that does not compile.
  SurfaceRecord records[2] = {shaderSurface(scratch("missing.hlsl")), blankSurface()};
  std::string broken = writeTextFile(scratch("broken.fx"), "float4 pixelMain() : COLOR { return nonsense; }\n");
  records[1].hasShader = 1;
  records[1].shaderFile = broken.c_str();

  testing::internal::CaptureStdout();
  ASSERT_EQ(0, surfaceSetup(object, 2, records));
  std::string trace = testing::internal::GetCapturedStdout();
  // The missing file gives no record at all; the broken one gets a record whose GPU material stays
  // -1. Both failures are traced, and setup still returns 0.
  EXPECT_NE(std::string::npos, trace.find("!! ERROR !!: Cannot shaderCreate('" + scratch("missing.hlsl") + "') failed"));
  EXPECT_NE(std::string::npos, trace.find("!! ERROR: addHighLevelShaderMaterialFromFiles('" + broken + "') failed"));
  EXPECT_EQ(1, object->surfaces[0].hasShader);
  EXPECT_EQ(nullptr, object->surfaces[0].shader);
  ASSERT_TRUE(object->surfaces[1].shader);
  EXPECT_EQ(-1, object->surfaces[1].shader->gpuMaterial);
  EXPECT_EQ(std::string("shaderSetupGpuMaterial(") + broken + ") of surface 1 failed\n", lastMessageBoxText());
  // A surface whose shader could not be read keeps its own material type.
  EXPECT_EQ(video::EMT_SOLID, object->node->getMaterial(0).MaterialType);
}

namespace {

// The pixel program shows `shown` of the constant declared as `declaration`; the vertex
// program places the cube with its own matrix.
std::string constantShader(const std::string& block, const std::string& declaration, const std::string& shown) {
  // The vertex program only places the cube. The pixel program's colour is `shown` plus an alpha
  // of 1, so the test reads the constant's components straight from the centre pixel.
  return "// [VOLQ_BEGIN]\n// float4x4 WVP : WorldViewProjection : vertex;\n" + block + "// [VOLQ_END]\n" +
         "float4x4 WVP;\n" + declaration + ";\n" +
         "float4 vertexMain(float4 p : POSITION) : POSITION { return mul(WVP, p); }\n"
         "float4 pixelMain() : COLOR { return float4(" + shown + ", 1); }\n";
}

}  // namespace

TEST_F(ShaderMaterialFromSurface, FloatsSentFillTheConstantAsDirect3D9Registers) {
  // Expected colours worked out by hand: the floats sent set the first components, the
  // others keep what they held (0 in a new program), floats beyond the constant are dropped.
  struct Case {
    const char* what;
    const char* block;
    const char* declaration;
    const char* shown;
    int red, green, blue;
  };
  // At 0.5 s, time fills only x, giving 128. The float3 leaves w at 0, so z + w is 0.6, giving
  // 153. The float4 sent into a float keeps only 0.8. In the last case time replaces x with 0.5,
  // while z + w stays 0.6 + 0.2 = 0.8, giving 204.
  const Case cases[] = {
      {"time (one float) into a float4: x = 0.5", "// float4 C : Time0_X : pixel;\n", "float4 C", "C.x, C.y, C.z + C.w",
       128, 0, 0},
      {"float3 literal into a float4", "// float3 C : 0.2,0.4,0.6 : pixel;\n", "float4 C", "C.x, C.y, C.z + C.w", 51,
       102, 153},
      {"float4 literal into a float", "// float4 C : 0.8,0.4,0.2,0.6 : pixel;\n", "float C", "C, 0, 0", 204, 0, 0},
      {"float into a float2", "// float C : 0.6 : pixel;\n", "float2 C", "C.x, C.y, 0", 153, 0, 0},
      {"float4 then time: y, z and w keep the float4's",
       "// float4 C : 0.2,0.4,0.6,0.2 : pixel;\n// float C : Time0_X : pixel;\n", "float4 C", "C.x, C.y, C.z + C.w",
       128, 102, 204},
  };
  for (const Case& c : cases) {
    ObjectRecord* object = cubeObject();
    // Each case gets its own file by its index. Hiding the cube afterwards leaves only the next
    // case's cube at the centre.
    std::string file = std::string("fill_") + std::to_string(&c - cases) + ".hlsl";
    SurfaceRecord record = shaderSurface(writeTextFile(scratch(file), constantShader(c.block, c.declaration, c.shown)));
    ASSERT_EQ(0, surfaceSetup(object, 1, &record)) << c.what;
    ASSERT_GE(object->surfaces[0].shader->gpuMaterial, 0) << c.what;
    surfaceUpdate(object, 1, &record, 500);
    expectColour(draw().centre(), c.red, c.green, c.blue, 2, c.what);
    object->node->setVisible(false);
  }
}

TEST_F(ShaderMaterialFromSurface, EachStageSeesOnlyTheConstantsSetForIt) {
  // One global of one name read by both programs: the vertex program hands its value on in
  // red, the pixel program shows its own in green.
  const char* const program = R"(
float4x4 WVP;
float4 Shade;
struct VertexOut { float4 position : POSITION; float4 colour : COLOR0; };
VertexOut vertexMain(float4 p : POSITION) {
  VertexOut o;
  o.position = mul(WVP, p);
  o.colour = float4(Shade.x, 0, 0, 1);
  return o;
}
float4 pixelMain(float4 colour : COLOR0) : COLOR { return float4(colour.r, Shade.y, 0, 1); }
)";
  struct Case {
    const char* stage;
    int red, green;
  };
  // Shade is (0.2, 0.4, …): the vertex program's x shows as red 51 and the pixel program's y as
  // green 102. A missing or unknown stage word sends it to the vertex program only, as "vertex"
  // does.
  const Case cases[] = {{"vertex", 51, 0}, {"pixel", 0, 102}, {"both", 51, 102}, {"", 51, 0}, {"elsewhere", 51, 0}};
  for (const Case& c : cases) {
    ObjectRecord* object = cubeObject();
    std::string block = "// [VOLQ_BEGIN]\n// float4x4 WVP : WorldViewProjection : vertex;\n";
    block += "// float4 Shade : 0.2,0.4,0.6,1";
    block += c.stage[0] ? std::string(" : ") + c.stage + ";\n" : ";\n";
    block += "// [VOLQ_END]\n";
    std::string file = std::string("stage_") + std::to_string(&c - cases) + ".hlsl";
    SurfaceRecord record = shaderSurface(writeTextFile(scratch(file), block + program));
    ASSERT_EQ(0, surfaceSetup(object, 1, &record)) << c.stage;
    ASSERT_GE(object->surfaces[0].shader->gpuMaterial, 0) << c.stage;
    expectColour(draw().centre(), c.red, c.green, 0, 2, c.stage);
    object->node->setVisible(false);
  }
}

TEST_F(ShaderMaterialFromSurface, NamesTheProgramDoesNotReadAreReportedOncePerMaterialAndName) {
  const char* const shader = R"(
// [VOLQ_BEGIN]
// float4x4 WVP : WorldViewProjection : vertex;
// float4 Tint : 0.2,0.4,0.6,1 : pixel;
// float Missing : 0.5 : pixel;
// float4 Tint : 0.9,0.9,0.9,1 : vertex;
// [VOLQ_END]
float4x4 WVP;
float4 Tint;
float4 vertexMain(float4 p : POSITION) : POSITION { return mul(WVP, p); }
float4 pixelMain() : COLOR { return Tint; }
)";
  std::string path = writeTextFile(scratch("report.hlsl"), shader);
  SurfaceRecord records[2] = {shaderSurface(path), shaderSurface(path)};
  ObjectRecord* objects[2] = {cubeObject(), cubeObject()};
  // The second cube is placed behind the first, so the centre pixel comes from the first cube
  // only.
  objects[1]->node->setPosition(core::vector3df(0, 0, 200));  // behind the first one
  testing::internal::CaptureStdout();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(0, surfaceSetup(objects[i], 1, &records[i]));
  MaterialFrame frame;
  // Three draws of two materials each report every unreadable name only once.
  for (int i = 0; i < 3; ++i) frame = draw();
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_GE(objects[0]->surfaces[0].shader->gpuMaterial, 0);
  ASSERT_GE(objects[1]->surfaces[0].shader->gpuMaterial, 0);
  // The vertex program does not read Tint: only the pixel program's value shows.
  expectColour(frame.centre(), 51, 102, 153, 2, "the pixel program's tint");

  auto occurrences = [&out](const std::string& text) {
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  // The pixel program has no Missing, and the vertex program reads no Tint. Each report lists the
  // names the program does read. Each of the two materials reports each name once, which makes 4
  // reports in all.
  EXPECT_EQ(2, occurrences("HLSL Variable to set not found: 'Missing'. Available variables are:\n  'Tint'\n")) << out;
  EXPECT_EQ(2, occurrences("HLSL Variable to set not found: 'Tint'. Available variables are:\n  'WVP'\n")) << out;
  EXPECT_EQ(4, occurrences("HLSL Variable to set not found")) << out;
}
