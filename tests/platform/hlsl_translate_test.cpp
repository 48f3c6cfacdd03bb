// HLSL translation without a window: what happens to files before the engine sees the GLSL.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/hlsl_translate.h"
#include "support/test_paths.h"

namespace {

// Holds the return code of one translateHlsl call, the translated programs with their constants,
// and the error text.
struct Translated {
  int result;
  HlslTranslation translation;
  std::string errors;
};

// Translates the entries "vmain" and "pmain" of `text`, named `path` in diagnostics.
Translated translate(const std::string& path, const std::string& text) {
  Translated t;
  // Both stages read the same source text and differ only in their entry point and profile, vs_2_0
  // for the vertex stage and ps_2_0 for the pixel stage.
  HlslStageSource vertex = {text.data(), text.size(), path.c_str(), "vmain", "vs_2_0"};
  HlslStageSource pixel = {text.data(), text.size(), path.c_str(), "pmain", "ps_2_0"};
  t.result = translateHlsl(&vertex, &pixel, &t.translation, &t.errors);
  return t;
}

// The constant `name` that one program reads, or none.
const HlslConstant* constantOf(const HlslTranslation& translation, const std::string& name, int pixel) {
  // pixel is 0 for a constant of the vertex program and 1 for one of the pixel program, as the
  // callers use it.
  for (const HlslConstant& c : translation.constants)
    if (c.name == name && c.pixel == pixel) return &c;
  return nullptr;
}

TEST(HlslTranslate, IncludesAreFoundBesideTheIncludingFileAsOnWindows) {
  std::string dir = scratchDirectory("hlsl_translate_includes");
  std::filesystem::create_directories(dir + "/Common");
  // This include climbs out of Common with a backslash, so it must be found relative to the
  // including file's own folder, not relative to main.hlsl.
  writeTextFile(dir + "/Common/Lighting.FXH", "#include \"..\\shared.fxh\"\nfloat4 lightColour;\n");
  // The included file starts with a UTF-8 byte-order mark, which must not reach the compiler as
  // text.
  writeTextFile(dir + "/shared.fxh", "\xEF\xBB\xBF" "float4x4 WorldViewProjection;\n");
  // The include names common\lighting.fxh in lower case, while the disk holds Common/Lighting.FXH,
  // so the lookup must ignore case as well as accept backslashes.
  std::string main = "\xEF\xBB\xBF#include \"common\\lighting.fxh\"\n"
                     "float4 vmain(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }\n"
                     "float4 pmain() : COLOR { return lightColour; }\n";
  Translated t = translate(dir + "/main.hlsl", main);
  ASSERT_EQ(0, t.result) << t.errors;
  const HlslConstant* matrix = constantOf(t.translation, "WorldViewProjection", 0);
  const HlslConstant* colour = constantOf(t.translation, "lightColour", 1);
  ASSERT_TRUE(matrix && colour);
  // Each constant must be declared in the GLSL under the uniform name the translation gave it,
  // with the matching type: float4x4 as mat4 and float4 as vec4.
  EXPECT_NE(std::string::npos, t.translation.vertexGlsl.find("uniform mat4 " + matrix->uniform + ";"));
  EXPECT_NE(std::string::npos, t.translation.pixelGlsl.find("uniform vec4 " + colour->uniform + ";"));
}

TEST(HlslTranslate, ErrorsNameTheFileAndLine) {
  std::string dir = scratchDirectory("hlsl_translate_errors");
  writeTextFile(dir + "/broken.fxh", "float4 a;\nfloat4 b = ;\n");
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"own line", "float4 vmain(float4 p : POSITION) : POSITION {\n  return q;\n}\nfloat4 pmain() : COLOR { return 1; }\n",
       dir + "/main.hlsl:2:"},
      {"included file", "#include \"broken.fxh\"\nfloat4 vmain() : POSITION { return 0; }\n", dir + "/broken.fxh:2:"},
      {"missing include", "#include \"absent.fxh\"\n", "absent.fxh"},
      {"pixel output", "float4 vmain() : POSITION { return 0; }\nfloat4 pmain() : NORMAL { return 1; }\n",
       "pixel output semantic 'NORMAL0'"},
  };
  // Every case must fail with -1, give an error that names the expected file and line or problem,
  // and leave no vertex GLSL behind.
  for (const Case& c : cases) {
    Translated t = translate(dir + "/main.hlsl", c.text);
    EXPECT_EQ(-1, t.result) << c.what;
    EXPECT_NE(std::string::npos, t.errors.find(c.expected)) << c.what << ": " << t.errors;
    EXPECT_TRUE(t.translation.vertexGlsl.empty()) << c.what;
  }
}

}  // namespace
