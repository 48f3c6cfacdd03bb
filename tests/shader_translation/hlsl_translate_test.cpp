// HLSL translation without a window: what happens to files before the engine sees the GLSL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "shader_translation/hlsl_translate.h"
#include "shader_translation/shader_compile.h"
#include "support/test_paths.h"

namespace {

// Keeps the return code, the translation and the collected error text of one run together, so that
// each case can check all three.
struct Translated {
  int result;
  HlslTranslation translation;
  std::string errors;
};

// Translates the entries `vs` and `ps` of `text`, named `path` in diagnostics.
Translated translate(const std::string& path, const std::string& text, const char* vs = "vmain",
                     const char* ps = "pmain") {
  Translated t;
  // Both stages read the same text under the same path, and only the entry and the profile differ,
  // so one source serves as both the vertex and the pixel program.
  HlslStageSource vertex = {text.data(), text.size(), path.c_str(), vs, "vs_2_0"};
  HlslStageSource pixel = {text.data(), text.size(), path.c_str(), ps, "ps_2_0"};
  t.result = translateHlsl(&vertex, &pixel, &t.translation, &t.errors);
  return t;
}

// The smallest pair that translates. It is run after failures to show that later translations
// still succeed.
const char* const kGoodProgram = "float4 vmain(float4 p : POSITION) : POSITION { return p; }\n"
                                 "float4 pmain() : COLOR { return 1; }\n";

// The constant `name` that one program reads, or none.
const HlslConstant* constantOf(const HlslTranslation& translation, const std::string& name, int pixel) {
  // This is a linear search that must match both the name and the stage flag (0 for the vertex
  // program and 1 for the pixel program, as the calls use it), and it returns the first such
  // constant.
  for (const HlslConstant& c : translation.constants)
    if (c.name == name && c.pixel == pixel) return &c;
  return nullptr;
}

TEST(HlslTranslate, IncludesAreFoundBesideTheIncludingFileAsOnWindows) {
  std::string dir = scratchDirectory("hlsl_translate_includes");
  std::filesystem::create_directories(dir + "/Common");
  // The include names differ from the files in case and use backslashes and "..". Resolving them
  // must ignore case, treat the backslash as a separator and start from the folder of the
  // including file (Common), which leads one level up to shared.fxh.
  writeTextFile(dir + "/Common/Lighting.FXH", "#include \"..\\shared.fxh\"\nfloat4 lightColour;\n");
  // This file starts with three bytes ahead of its text, as main does, and translation must still
  // succeed on both.
  writeTextFile(dir + "/shared.fxh", "\xEF\xBB\xBF" "float4x4 WorldViewProjection;\n");
  std::string main = "\xEF\xBB\xBF#include \"common\\lighting.fxh\"\n"
                     "float4 vmain(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }\n"
                     "float4 pmain() : COLOR { return lightColour; }\n";
  Translated t = translate(dir + "/main.hlsl", main);
  ASSERT_EQ(0, t.result) << t.errors;
  const HlslConstant* matrix = constantOf(t.translation, "WorldViewProjection", 0);
  const HlslConstant* colour = constantOf(t.translation, "lightColour", 1);
  ASSERT_TRUE(matrix && colour);
  // The GLSL name comes from the constant's uniform field, so the test does not assume that the
  // HLSL name is kept. The float4x4 must come out as mat4, and the float4 as vec4.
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
  for (const Case& c : cases) {
    Translated t = translate(dir + "/main.hlsl", c.text);
    // A failure gives -1 and must leave no vertex GLSL behind.
    EXPECT_EQ(-1, t.result) << c.what;
    EXPECT_NE(std::string::npos, t.errors.find(c.expected)) << c.what << ": " << t.errors;
    EXPECT_TRUE(t.translation.vertexGlsl.empty()) << c.what;
  }
}

// glslang 12 dereferences null on these; the translation fails and names the file, and the
// next one works.
TEST(HlslTranslate, CompilerCrashesAreFailedTranslations) {
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"three bytes", "in "},
      {"unnamed parameter of the entry", "void vertexMain(int){}\n"},
      {"stray token in a declaration", "float4x4 WorldViewProjection Eye;\nfloat4 Eye;\n"},
  };
  // After each crash, a fresh translation of kGoodProgram must succeed. This shows that a crash
  // leaves nothing behind that breaks the next run.
  for (const Case& c : cases) {
    Translated t = translate("shaders/typo.hlsl", c.text, "vertexMain", "pixelMain");
    EXPECT_EQ(-1, t.result) << c.what;
    EXPECT_EQ("the shader compiler failed on 'shaders/typo.hlsl' (crashed)\n", t.errors) << c.what;
    EXPECT_TRUE(t.translation.vertexGlsl.empty()) << c.what;
    Translated after = translate("good.hlsl", kGoodProgram);
    EXPECT_EQ(0, after.result) << c.what << ": " << after.errors;
    EXPECT_NE(std::string::npos, after.translation.vertexGlsl.find("gl_Position")) << c.what;
  }
}

// Included files are plain files of bounded size: no device, folder or pipe is read.
TEST(HlslTranslate, IncludesThatAreNoPlainShaderFilesAreRefused) {
  std::string dir = scratchDirectory("hlsl_translate_plain_includes");
  std::filesystem::create_directories(dir + "/a/b");
  // A named pipe: opening it for reading would wait for a writer, so it has to be refused before
  // it is read.
  ASSERT_EQ(mkfifo((dir + "/pipe.fxh").c_str(), 0600), 0);
  // "// " plus SHADER_SOURCE_MAX_BYTES - 4 letters plus the newline is exactly
  // SHADER_SOURCE_MAX_BYTES bytes. largest.fxh therefore sits at the limit, and larger.fxh, with
  // one more byte, is one over it.
  std::string comment = "// " + std::string(SHADER_SOURCE_MAX_BYTES - 4, 'c') + "\n";
  writeTextFile(dir + "/largest.fxh", comment);
  writeTextFile(dir + "/larger.fxh", comment + " ");
  std::string up;
  // One "../" for each '/' in dir, plus two for a/b, is enough to climb from dir/a/b to the root.
  // Any extra "../" stays at the root, so up + "dev/zero" reaches /dev/zero.
  for (size_t depth = std::count(dir.begin(), dir.end(), '/') + 2; depth > 0; --depth) up += "../";
  struct Case {
    std::string include;
    std::string message;  // empty: the include is read
  } cases[] = {
      {up + "dev/zero", "'" + dir + "/a/b/" + up + "dev/zero' is not a plain file; refused"},
      {"..", "'" + dir + "/a/b/..' is not a plain file; refused"},
      {"../../pipe.fxh", "'" + dir + "/a/b/../../pipe.fxh' is not a plain file; refused"},
      {"../../larger.fxh", "'" + dir + "/a/b/../../larger.fxh' is larger than 1048576 bytes; refused"},
      {"../../largest.fxh", ""},
  };
  for (const Case& c : cases) {
    Translated t = translate(dir + "/a/b/main.hlsl", "#include \"" + c.include + "\"\n" + kGoodProgram);
    if (c.message.empty()) {
      EXPECT_EQ(0, t.result) << c.include << ": " << t.errors;
    } else {
      EXPECT_EQ(-1, t.result) << c.include;
      EXPECT_NE(std::string::npos, t.errors.find(c.message)) << c.include << ": " << t.errors;
    }
  }
}

// The shader files themselves: read only when they are plain files of bounded size.
TEST(HlslTranslate, ShaderFilesThatAreNoPlainFilesAreRefused) {
  std::string dir = scratchDirectory("hlsl_translate_plain_files");
  std::filesystem::create_directories(dir + "/folder.hlsl");
  ASSERT_EQ(mkfifo((dir + "/pipe.hlsl").c_str(), 0600), 0);
  // The link itself is a file name, but its target is a device. The expected refusal shows that
  // the check looks past the link.
  std::filesystem::create_symlink("/dev/zero", dir + "/zero.hlsl");
  // One byte over the limit.
  writeTextFile(dir + "/huge.hlsl", std::string(SHADER_SOURCE_MAX_BYTES + 1, ' '));
  struct Case {
    std::string file;
    std::string trace;
  } cases[] = {
      {dir + "/folder.hlsl", "Shader file '" + dir + "/folder.hlsl' is not a plain file; refused"},
      {dir + "/pipe.hlsl", "Shader file '" + dir + "/pipe.hlsl' is not a plain file; refused"},
      {dir + "/zero.hlsl", "Shader file '" + dir + "/zero.hlsl' is not a plain file; refused"},
      {dir + "/huge.hlsl", "Shader file '" + dir + "/huge.hlsl' is larger than 1048576 bytes; refused"},
      {dir + "/absent.hlsl", "Could not open shader file '" + dir + "/absent.hlsl'"},
  };
  for (const Case& c : cases) {
    // It starts non-empty so that the check below can see that a failed read empties it.
    std::string text = "stale";
    // readShaderFile reports on standard output, so that output is captured and searched.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, readShaderFile(c.file.c_str(), &text)) << c.file;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(c.trace)) << out;
    EXPECT_EQ("", text) << c.file;
  }
}

}  // namespace
