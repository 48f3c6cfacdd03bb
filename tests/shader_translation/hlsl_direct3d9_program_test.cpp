// HLSL written for the Direct3D 9 compiler, played by the real program on a textured square:
// effect files and float array indices draw the same pixels as the same shader written without
// the construct.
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
  DemoFiles picture = {{"scenes/picture.tga", gradientPicture(64, 64, 64)}};
  DemoFiles a = picture, b = picture;
  a.push_back({"shaders/" + name + extension, kBlock + with});
  b.push_back({"shaders/" + name + "_plain.hlsl", kBlock + without});
  std::vector<ShaderDemo> runs = playShaderDemos({{name, "../shaders/" + name + extension, a, ""},
                                                  {name + "_plain", "../shaders/" + name + "_plain.hlsl", b, ""}});
  const ShaderDemo& construct = runs[0];
  const ShaderDemo& plain = runs[1];
  ASSERT_FALSE(plain.frame.pixels.empty()) << plain.run.out;
  EXPECT_EQ(plain.run.out.find("failed"), std::string::npos) << plain.run.out;
  EXPECT_EQ(construct.run.out.find("failed"), std::string::npos) << construct.run.out;
  EXPECT_TRUE(construct.frame.pixels == plain.frame.pixels) << construct.run.out;
  // Across the middle row the square shows more than one colour.
  int left[3], right[3];
  shaderDemoPixel(plain, kShaderDemoWidth / 2 - 20, kShaderDemoHeight / 2, left);
  shaderDemoPixel(plain, kShaderDemoWidth / 2 + 20, kShaderDemoHeight / 2, right);
  EXPECT_TRUE(left[0] != right[0] || left[1] != right[1] || left[2] != right[2])
      << left[0] << " " << left[1] << " " << left[2];
  EXPECT_GT(left[0] + left[1] + left[2] + right[0] + right[1] + right[2], 60);
}

TEST(HlslDirect3D9Program, EffectFilePartsArePassedOver) {
  REQUIRE_DISPLAY();
  const std::string pixel =
      "float4 pixelMain(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(picture, uv) * float4(0.5, 1, 1, 1); }\n";
  expectSamePixels("effect",
                   "texture DiffuseMap < string ResourceName = \"picture.tga\"; string UIName = \"Map; of >\"; >;\n"
                   "uniform Texture2D Second;\n"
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

}  // namespace
