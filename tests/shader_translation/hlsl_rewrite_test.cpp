// The HLSL rewrite before glslang: what is none of its constructs stays byte for byte, and what
// it rewrites stays on its lines (each case's lines counted in the text as written).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shader_translation/hlsl_rewrite.h"

namespace {

TEST(HlslRewrite, TextThatIsNoneOfItsConstructsIsLeftAsItWas) {
  const char* const kept[] = {
      "float4 f(float4 texture : TEXCOORD0) : COLOR { float4 technique = texture; return technique; }\n",
      "// texture T; sampler2D s = sampler_state { }; technique T { }\nfloat x = 1;\n",
      "/* technique T { pass P { } } */ string s = \"texture T; technique T { }\";\n",
      "#define EFFECT technique T { }\n#define SAMPLER sampler_state\n",
      "struct S { float a; float b; }; static const S s = { 1, 2 };\n",
      "static const float a[3] = { 1, 2, 3 };\nstatic const float4 v = { 1, 2, 3, 4 };\n",
      "float2 o[2] = { a, b };\n",                              // values of unknown size
      "float2 p[2] = { float3(1, 2, 3), 4 };\n",  // a value across two elements
      "float4 tex1Dx(sampler2D s) : COLOR { return tex2D(s, 0.5); }\n",
      "if (a <= b) { x = { 1 }; }\n",
      "Texture2D t;\nSamplerState s;\n",  // Direct3D 10 objects, refused by name later
      "texture2D u;\nfloat4 f(float2 uv) : COLOR { return u.Sample(s, uv); }\n",
  };
  for (const char* text : kept) EXPECT_EQ(rewriteHlslForGlslang(text), text);
}

TEST(HlslRewrite, RewrittenPartsKeepTheirLines) {
  struct Case {
    std::string text;
    std::string expected;  // without blanks, since the rewrite spaces what it makes freely
  };
  const Case cases[] = {
      {"texture A <\n string n = \"a;b>\";\n>;\nfloat x;\n", "float x;"},
      {"uniform texture2D A;\nsampler2D s = sampler_state\n{\n Texture = <A>;\n};\n", "sampler2D s;"},
      {"technique T <string s=\"}\";>\n{\n pass P\n {\n  CullMode = None;\n }\n}\nfloat y;\n", "float y;"},
      {"VertexShader v = compile vs_2_0\n main(W);\nPixelShader p[2] = { compile ps_2_0 a(), NULL };\nfloat z;\n",
       "float z;"},
      {"float2 o[NUM] = {\n 1, 2,\n 3, 4 };\n", "float2 o[NUM] = {float2(1,2),float2(3,4)};"},
      {"float a[2][2] = { 1, 2, {3}, 4 };\n", "float a[2][2] = {{1,2},{3,4}};"},
      {"half2x2 m[] = { 1, 0, 0, 1 };\n", "half2x2 m[] = {half2x2(1,0,0,1)};"},
      {"float3 p[2] = { float2(1, 2), 3, float2(4, 5), 6 };\n", "float3 p[2] = {float3(float2(1,2),3),float3(float2(4,5),6)};"},
      {"sampler1D r;\nfloat4 f(float u) { return tex1D(r, tex1D(r, u).x)\n + tex1Dlod(r, float4(u, 0, 0, 2)); }\n",
       "sampler2D r;float4 f(float u) { return tex2D(r, float2((tex2D(r, float2((u).x, 0.0)).x).x, 0.0))"
       " + tex2Dlod(r, ((float4(u, 0, 0, 2)) * float4(1.0, 0.0, 1.0, 1.0))); }"},
  };
  for (const Case& c : cases) {
    std::string made = rewriteHlslForGlslang(c.text);
    EXPECT_EQ(std::count(made.begin(), made.end(), '\n'), std::count(c.text.begin(), c.text.end(), '\n')) << made;
    std::string compact;
    for (char ch : made)
      if (ch != ' ' && ch != '\n') compact += ch;
    std::string expected;
    for (char ch : c.expected)
      if (ch != ' ') expected += ch;
    EXPECT_EQ(compact, expected) << c.text;
  }
}

}  // namespace
