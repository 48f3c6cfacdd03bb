// HLSL written for the Direct3D 9 compiler, played by the real program on a textured square:
// effect files, arrays filled from flat lists, float array indices and 1D samplers each draw
// the same pixels as the same shader written without the construct.
#include <gtest/gtest.h>

#include <string>

#include "shader_demo_run.h"

namespace {

const std::string kBlock =
    "// [VOLQ_BEGIN]\n// float4x4 WVP : WorldViewProjection : vertex;\n// texture 0 picture.tga\n// [VOLQ_END]\n";

// The vertex program shared by the cases: the square placed, its texture coordinates handed on.
const std::string kVertex =
    "float4x4 WVP;\n"
    "struct VOut { float4 p : POSITION; float2 uv : TEXCOORD0; };\n"
    "VOut vertexMain(float4 p : POSITION, float2 uv : TEXCOORD0) { VOut o; o.p = mul(WVP, p); o.uv = uv; return o; }\n";

// Plays the shader written with the construct and the one written without it; both must show
// the same pixels, and the square must not be one colour (its texture or values show).
void expectSamePixels(const std::string& name, const std::string& with, const std::string& without,
                      const char* extension = ".hlsl") {
  // Both runs get the same picture, so any difference in pixels comes from the shaders alone.
  DemoFiles picture = {{"scenes/picture.tga", gradientPicture(64, 64, 64)}};
  DemoFiles a = picture, b = picture;
  a.push_back({"shaders/" + name + extension, kBlock + with});
  b.push_back({"shaders/" + name + "_plain.hlsl", kBlock + without});
  // Both variants are played in one call; the plain one always uses the .hlsl extension, so only
  // the variant with the construct tests the extension.
  std::vector<ShaderDemo> runs = playShaderDemos({{name, "../shaders/" + name + extension, a, ""},
                                                  {name + "_plain", "../shaders/" + name + "_plain.hlsl", b, ""}});
  const ShaderDemo& construct = runs[0];
  const ShaderDemo& plain = runs[1];
  // An empty frame means nothing was drawn, so the test stops before comparing.
  ASSERT_FALSE(plain.frame.pixels.empty()) << plain.run.out;
  EXPECT_EQ(plain.run.out.find("failed"), std::string::npos) << plain.run.out;
  EXPECT_EQ(construct.run.out.find("failed"), std::string::npos) << construct.run.out;
  // The frames must match exactly, pixel for pixel, not within a tolerance.
  EXPECT_TRUE(construct.frame.pixels == plain.frame.pixels) << construct.run.out;
  // Across the middle row the square shows more than one colour.
  int left[3], right[3];
  // Two points 20 pixels left and right of the centre of the middle row; a square of one colour
  // would give equal values.
  shaderDemoPixel(plain, kShaderDemoWidth / 2 - 20, kShaderDemoHeight / 2, left);
  shaderDemoPixel(plain, kShaderDemoWidth / 2 + 20, kShaderDemoHeight / 2, right);
  EXPECT_TRUE(left[0] != right[0] || left[1] != right[1] || left[2] != right[2])
      << left[0] << " " << left[1] << " " << left[2];
  // Six channels summing to more than 60 means the pixels are not near black, so a square that
  // drew nothing fails.
  EXPECT_GT(left[0] + left[1] + left[2] + right[0] + right[1] + right[2], 60);
}

// The annotations in angle brackets (one holds a string with ';' and '>'), the texture
// declarations, the sampler_state block and both techniques must all be skipped; the plain version
// keeps only Shine and picture.
TEST(HlslDirect3D9Program, EffectFilePartsArePassedOver) {
  REQUIRE_DISPLAY();
  const std::string pixel =
      "float4 pixelMain(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(picture, uv) * float4(0.5, 1, 1, 1); }\n";
  expectSamePixels("effect",
                   "texture DiffuseMap < string ResourceName = \"picture.tga\"; string UIName = \"Map; of >\"; >;\n"
                   "uniform texture2D Second;\n"
                   "float Shine < string UIName = \"Shine\"; float UIMin = 0.0; float UIMax = 1.0; > = 0.5;\n"
                   "sampler2D picture = sampler_state {\n  Texture = <DiffuseMap>;\n  MinFilter = Point;\n"
                   "  AddressU = Clamp;\n};\n" +
                       kVertex + pixel +
                       "technique Main < string Script = \"Pass=p0;\"; > {\n  pass p0 < string Note = \"x\"; > {\n"
                       "    VertexShader = compile vs_1_1 vertexMain();\n"
                       "    PixelShader = compile ps_2_0 pixelMain();\n    CullMode = None;\n  }\n}\n"
                       "technique10 Other { pass p0 { SetPixelShader(CompileShader(ps_4_0, pixelMain())); } }\n",
                   "float Shine;\nsampler2D picture;\n" + kVertex + pixel, ".fx");
}

// The flat list { 0.1, 0.2, 0.7, 0.5 } must fill offsets[0] with (0.1, 0.2) and offsets[1] with
// (0.7, 0.5); turn is unsized, so its 8 floats must give two 2x2 matrices; the local list mixes
// scalars and a float2.
TEST(HlslDirect3D9Program, ArraysFilledFromFlatListsHoldTheirValuesInOrder) {
  REQUIRE_DISPLAY();
  const std::string body =
      "float4 pixelMain(float2 uv : TEXCOORD0) : COLOR0 {\n"
      "  float2 local[2] = LOCAL;\n"
      "  float3 c = float3(uv * offsets[1] + offsets[0], 0) * mixes[1][0] + mixes[0][0];\n"
      "  c.xy = mul(turn[1], c.xy) + local[1] - local[0];\n"
      "  return float4(c, weights[2]);\n}\n";
  // Replaces the single five-letter LOCAL in the body with the local array's initialiser.
  auto with = [&](const std::string& declarations, const std::string& local) {
    std::string b = body;
    b.replace(b.find("LOCAL"), 5, local);
    return kVertex + declarations + b;
  };
  expectSamePixels("flat_lists",
                   with("static const float2 offsets[2] = { 0.1, 0.2, 0.7, 0.5 };\n"
                        "static const float3 mixes[2][1] = { { 0.05, 0.1,\n 0.15 }, { 1, 0.5, 0.25 } };\n"
                        "static const float2x2 turn[] = { 1, 0, 0, 1, 0, 1, 1, 0 };\n"
                        "static const float weights[3] = { 0.25, 0.5, 1 };\n",
                        "{ 0.1, 0.0, float2(0.2, 0.1) }"),
                   with("static const float2 offsets[2] = { float2(0.1, 0.2), float2(0.7, 0.5) };\n"
                        "static const float3 mixes[2][1] = { { float3(0.05, 0.1, 0.15) }, { float3(1, 0.5, 0.25) } };\n"
                        "static const float2x2 turn[2] = { float2x2(1, 0, 0, 1), float2x2(0, 1, 1, 0) };\n"
                        "static const float weights[3] = { 0.25, 0.5, 1 };\n",
                        "{ float2(0.1, 0.0), float2(0.2, 0.1) }"));
}

// Truncation and rounding differ here: in the vertex program 1.75 truncates to 1 but rounds to 2,
// and in the pixel program 2.97 truncates to 2 but would round to 3, one past Palette's last
// entry. The plain shader casts with (int), so any other conversion changes pixels.
TEST(HlslDirect3D9Program, FloatArrayIndicesAreTruncated) {
  REQUIRE_DISPLAY();
  // The vertex program indexes a palette by a float of each vertex (0.25 or 1.75), the pixel
  // program by a float that runs across the square (0 to 2.97).
  auto shader = [](const std::string& index) {
    return "float4x4 WVP;\n"
           "static const float4 Palette[3] = { float4(0.9, 0.1, 0.1, 1), float4(0.1, 0.8, 0.2, 1), "
           "float4(0.2, 0.3, 0.9, 1) };\n"
           "struct VOut { float4 p : POSITION; float2 uv : TEXCOORD0; float4 c : COLOR0; };\n"
           "VOut vertexMain(float4 p : POSITION, float2 uv : TEXCOORD0) {\n"
           "  VOut o; o.p = mul(WVP, p); o.uv = uv;\n"
           "  float i = uv.x * 1.5 + 0.25;\n"
           "  o.c = Palette[" + index + "];\n  return o;\n}\n"
           "float4 pixelMain(float2 uv : TEXCOORD0, float4 c : COLOR0) : COLOR0 {\n"
           "  float i = uv.x * 2.97;\n"
           "  return lerp(Palette[" + index + "], c, 0.5);\n}\n";
  };
  expectSamePixels("float_index", shader("i"), shader("(int)i"));
}

// tex1D must read the first row: (u, 0) of a 2D lookup. tex1Dproj divides u by w (2) and ignores
// the 0.3, matching tex2Dproj of (u, 0, 0, 2).
TEST(HlslDirect3D9Program, OneDimensionalSamplersReadTheStagesPictureAlongItsFirstRow) {
  REQUIRE_DISPLAY();
  expectSamePixels("sampler_1d",
                   kVertex + "sampler1D ramp : register(s0);\n"
                             "float4 pixelMain(float2 uv : TEXCOORD0) : COLOR0 {\n"
                             "  return tex1D(ramp, uv.x) * 0.5 + tex1Dproj(ramp, float4(uv.x, 0.3, 0, 2)) * 0.5;\n}\n",
                   kVertex + "sampler2D ramp : register(s0);\n"
                             "float4 pixelMain(float2 uv : TEXCOORD0) : COLOR0 {\n"
                             "  return tex2D(ramp, float2(uv.x, 0)) * 0.5 + tex2Dproj(ramp, float4(uv.x, 0, 0, 2)) * 0.5;\n}\n");
}

}  // namespace

namespace {

// A fault after rewritten parts, in the file and in a file it includes, is reported at the line
// the user wrote it on.
TEST(HlslDirect3D9Program, MessagesPointAtTheLinesAsWritten) {
  // Faults come after rewritten parts (a sampler_state block, a technique, flat lists split over
  // lines); if the rewriting changed line counts, the reported numbers would drift.
  REQUIRE_DISPLAY();
  const std::string included =
      "texture Unused;\n"                                                 // 1
      "sampler2D picture = sampler_state {\n  Texture = <Unused>;\n};\n"  // 2-4
      "static const float2 o[2] = { 0.1,\n 0.2, 0.3,\n 0.4 };\n"          // 5-7
      "float4 broken() { return missingInInclude; }\n";                   // 8
  const std::string shader = kBlock +                                     // 1-4
                             "#include \"parts.fxh\"\n"                   // 5
                             "technique T {\n pass P {\n  CullMode = None;\n }\n}\n"  // 6-10
                             "static const float2 k[2] = { 0.1, 0.2,\n 0.3, 0.4 };\n"  // 11-12
                             "float4 pixelMain() : COLOR0 { return missingHere; }\n";  // 13
  std::string fixed = included;
  // Replaces the 16-letter name with "0", so the included file compiles and the only remaining
  // fault is in messages.fx.
  fixed.replace(fixed.find("missingInInclude"), 16, "0");
  std::vector<ShaderDemo> runs =
      playShaderDemos({{"messages_include", "../shaders/messages.fx",
                        {{"shaders/messages.fx", shader}, {"shaders/parts.fxh", included}}, ""},
                       {"messages_file", "../shaders/messages.fx",
                        {{"shaders/messages.fx", shader}, {"shaders/parts.fxh", fixed}}, ""}});
  EXPECT_NE(runs[0].run.out.find("parts.fxh:8: 'missingInInclude'"), std::string::npos) << runs[0].run.out;
  EXPECT_NE(runs[1].run.out.find("messages.fx:13: 'missingHere'"), std::string::npos) << runs[1].run.out;
  // Both runs fail to compile their shader yet exit with 0; the fault shows only in the output.
  for (const ShaderDemo& run : runs) EXPECT_EQ(run.run.exitStatus, 0);
}

}  // namespace
