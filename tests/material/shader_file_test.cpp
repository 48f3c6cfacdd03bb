// Shader files: the marked block, its line kinds and the record they fill.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "material/shader_file.h"
#include "platform/message_output.h"
#include "support/test_paths.h"

namespace {

// Records from shaderCreate are released with free, so RecordPtr uses this deleter instead of
// delete. The record is then freed when a test returns, including after a failed ASSERT.
struct RecordDeleter {
  void operator()(ShaderRecord* r) const { free(r); }
};
using RecordPtr = std::unique_ptr<ShaderRecord, RecordDeleter>;

// A fresh directory of this test's own (tests run in parallel processes).
std::string testDirectory() {
  // The directory is keyed by the current test's name, so no two tests write into the same place.
  // Cases inside one test share it and reuse their file names.
  return scratchDirectory(std::string("shader_file_") + testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Writes `text` as `fileName` in a fresh directory and makes a record of it.
RecordPtr recordOf(const std::string& fileName, const std::string& text, std::string* trace = nullptr) {
  std::string dir = testDirectory();
  writeTextFile(dir + "/" + fileName, text);
  // Capturing only around shaderCreate makes the trace hold exactly what reading this one file
  // printed.
  if (trace) testing::internal::CaptureStdout();
  ShaderRecord* r = shaderCreate((dir + "/" + fileName).c_str());
  if (trace) *trace = testing::internal::GetCapturedStdout();
  // A file that cannot be read gives a null record, which becomes an empty RecordPtr for the
  // callers' ASSERT_TRUE checks.
  return RecordPtr(r);
}

// An HLSL file whose block holds `lines`.
RecordPtr hlslWithBlock(const std::string& lines, std::string* trace = nullptr) {
  // The markers sit inside // comments after an ordinary line, so only `lines` are parsed. Each
  // entry in `lines` must end with a newline. Otherwise its last line joins the end marker's line,
  // and a marker line is not parsed.
  return recordOf("s.hlsl", "float4 x;\n// [VOLQ_BEGIN]\n" + lines + "// [VOLQ_END]\n", trace);
}

// With no marker block the record keeps its starting values. The ".hlsl" ending still sets isHLSL,
// and "float a 1;" outside a block adds no variable.
TEST(ShaderFile, DefaultsWithoutBlock) {
  RecordPtr r = recordOf("plain.hlsl", "float4x4 m;\nfloat a 1;\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(1, r->isHLSL);
  EXPECT_STREQ("vertexMain", r->vsEntry);
  EXPECT_STREQ("pixelMain", r->psEntry);
  EXPECT_EQ(0, r->baseMaterial);
  EXPECT_EQ(-1, r->gpuMaterial);
  EXPECT_EQ(0, r->varCount);
  EXPECT_EQ(0, r->needsTangents);
  EXPECT_EQ(0.0f, r->time);
}

TEST(ShaderFile, BlockMarkers) {
  struct Case {
    const char* what;
    const char* text;
    int varCount;
  };
  const Case cases[] = {
      {"none", "float a 1\nfloat b 2\n", 0},
      {"bare markers", "float z 9\n[VOLQ_BEGIN]\nfloat a 1\n[VOLQ_END]\nfloat b 2\n", 1},
      {"inside comments", "// [VOLQ_BEGIN]\n// float a 1;\n/* [VOLQ_END] */\n// float b 2;\n", 1},
      {"no end marker", "[VOLQ_BEGIN]\nfloat a 1\nfloat b 2\nfloat c 3", 3},
      {"marker lines carry nothing", "[VOLQ_BEGIN] float a 1\nfloat b 2\nfloat c 3 [VOLQ_END]\n", 1},
      {"case-sensitive markers", "[volq_begin]\nfloat a 1\n[VOLQ_END]\n", 0},
      {"second block ignored", "[VOLQ_BEGIN]\nfloat a 1\n[VOLQ_END]\n[VOLQ_BEGIN]\nfloat b 2\n", 1},
  };
  // Each case rewrites m.hlsl in this test's directory, so it reads only its own text.
  for (const Case& c : cases) {
    RecordPtr r = recordOf("m.hlsl", c.text);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(c.varCount, r->varCount) << c.what;
  }
}

// Colons, semicolons, slashes and tabs all separate tokens. So "// function: vertexMain: vsWave;"
// gives the same tokens as "function vertexMain vsWave". Commas do not separate, so "0.5,0.25,1,2"
// reaches the float4 as one value token.
TEST(ShaderFile, CommentLinesReadLikeBareOnes) {
  RecordPtr r = hlslWithBlock(
      "// function: vertexMain: vsWave;\n"
      "//\tfunction pixelMain psWave\n"
      "// config: baseMaterial: transparent_add_color;\n"
      "// texture: 1: layer.png;\n"
      "// float4: tint: 0.5,0.25,1,2: pixel;\n");
  ASSERT_TRUE(r);
  EXPECT_STREQ("vsWave", r->vsEntry);
  EXPECT_STREQ("psWave", r->psEntry);
  EXPECT_EQ(12, r->baseMaterial);
  EXPECT_EQ(1, r->textures[1].used);
  EXPECT_STREQ("layer.png", r->textures[1].name);
  ASSERT_EQ(1, r->varCount);
  EXPECT_STREQ("tint", r->variables[0].name);
  EXPECT_EQ(SHADER_FLOAT4, r->variables[0].type);
  EXPECT_FLOAT_EQ(0.25f, r->variables[0].value[1]);
  EXPECT_FLOAT_EQ(2.0f, r->variables[0].value[3]);
  // The word "pixel" after the value routes the variable to the pixel stage only.
  EXPECT_EQ(0, r->variables[0].toVertex);
  EXPECT_EQ(1, r->variables[0].toPixel);
}

// Lines with one or two tokens and an unknown first word are dropped. A line with three or more
// still takes a variable place: empty name, type 0, sent to no stage. The word "texture" in second
// place does not fill texture slot 0.
TEST(ShaderFile, EmptyAndNonKeywordLines) {
  std::string trace;
  RecordPtr r = hlslWithBlock(
      "//\n"
      "\n"
      "// disabled texture 0 rock.png\n"  // three or more words: an empty variable
      "// just words\n"                   // two words: nothing
      "// word\n",
      &trace);
  ASSERT_TRUE(r);
  // A line with no tokens still prints token 0, which splitTokens leaves null.
  EXPECT_NE(std::string::npos, trace.find("[0:(null)] \n")) << trace;
  // The leading "]" anchors the match to the end of the "[Shader:path]" prefix, so the disabled
  // line must start a traced line.
  EXPECT_NE(std::string::npos, trace.find("] [0:disabled] [1:texture] [2:0] [3:rock.png] \n")) << trace;
  ASSERT_EQ(1, r->varCount);
  const ShaderVariable& v = r->variables[0];
  EXPECT_STREQ("", v.name);
  EXPECT_EQ(0, v.type);
  EXPECT_EQ(0, v.toVertex);
  EXPECT_EQ(0, v.toPixel);
  EXPECT_EQ(0, r->textures[0].used);
}

// The whole output is compared. The path is printed once in brackets, then each token as
// "[index:text]" with tab and colon splitting alike, and the marker line prints nothing.
TEST(ShaderFile, TraceShowsPathAndEveryToken) {
  std::string dir = testDirectory();
  std::string path = writeTextFile(dir + "/t.hlsl", "[VOLQ_BEGIN]\n// float\tspeed:2.5;\n");
  testing::internal::CaptureStdout();
  RecordPtr r(shaderCreate(path.c_str()));
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r);
  EXPECT_EQ("[Shader:" + path + "] [0:float] [1:speed] [2:2.5] \n", out);
}

// "function" and the stage name match without case, so the second line overrides the first. An
// unknown stage name like geometryMain sets nothing. "function pixelMain" has only two tokens and
// leaves psEntry at its default. No function line adds a variable.
TEST(ShaderFile, FunctionLines) {
  RecordPtr r = hlslWithBlock(
      "function vertexMain first\n"
      "FUNCTION VERTEXMAIN second\n"
      "function geometryMain third\n"
      "function pixelMain\n");  // too short: nothing
  ASSERT_TRUE(r);
  EXPECT_STREQ("second", r->vsEntry);
  EXPECT_STREQ("pixelMain", r->psEntry);
  EXPECT_EQ(0, r->varCount);
}

// The words match without case, but only in full: "transparent_" is unknown and leaves the value
// at 0. The numbers are the values the record is expected to hold for each word.
TEST(ShaderFile, BaseMaterialWords) {
  struct Case {
    const char* word;
    int material;
  };
  const Case cases[] = {
      {"transparent_add_color", 12}, {"TRANSPARENT_VERTEX_ALPHA", 15}, {"Transparent_Alpha_Channel", 13},
      {"transparent_alpha_channel_ref", 14}, {"OneTexture_Blend", 23}, {"transparent", 13},
      {"solid", 0}, {"transparent_", 0},
  };
  for (const Case& c : cases) {
    RecordPtr r = hlslWithBlock(std::string("// config: baseMaterial: ") + c.word + ";\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(c.material, r->baseMaterial) << c.word;
  }
  // A later "solid" line does not replace a base material set earlier in the block, so the first
  // word's value stays.
  RecordPtr kept = hlslWithBlock("config baseMaterial onetexture_blend\nconfig baseMaterial solid\n");
  EXPECT_EQ(23, kept->baseMaterial);
}

TEST(ShaderFile, Tangents) {
  // "config tangents" matches without case and ignores extra tokens. A bare "config" has too few
  // tokens and leaves needsTangents at 0. None of these lines add a variable.
  for (const char* line : {"// config: tangents;\n", "config tangents\n", "CONFIG Tangents extra\n"}) {
    RecordPtr r = hlslWithBlock(line);
    ASSERT_TRUE(r);
    EXPECT_EQ(1, r->needsTangents) << line;
    EXPECT_EQ(0, r->varCount) << line;
  }
  EXPECT_EQ(0, hlslWithBlock("config\n")->needsTangents);
}

// Slot indices outside 0..7 set no slot, and a non-numeric index reads as slot 0. A third word
// "cube" in any case marks a cube map; any other third word does not. Without a name the line sets
// nothing. A second line for slot 5 replaces the name and clears the cube flag.
TEST(ShaderFile, TextureLines) {
  struct Case {
    const char* lines;
    int slot;       // slot to look at
    int used;
    int isCube;
    const char* name;
  };
  const Case cases[] = {
      {"texture 3 rock.png\n", 3, 1, 0, "rock.png"},
      {"texture 7 sky cube\n", 7, 1, 1, "sky"},
      {"texture 2 sky CuBe\n", 2, 1, 1, "sky"},
      {"texture 2 sky flat\n", 2, 1, 0, "sky"},
      {"texture 8 rock.png\n", 7, 0, 0, ""},
      {"texture -1 rock.png\n", 0, 0, 0, ""},
      {"texture abc rock.png\n", 0, 1, 0, "rock.png"},
      {"texture 4\n", 4, 0, 0, ""},
      {"texture 5 sky cube\ntexture 5 ground.jpg\n", 5, 1, 0, "ground.jpg"},
      {"// texture: 0: COLOR_CHANNEL;\n", 0, 1, 0, "COLOR_CHANNEL"},
  };
  for (const Case& c : cases) {
    RecordPtr r = hlslWithBlock(c.lines);
    ASSERT_TRUE(r);
    const ShaderTextureSlot& t = r->textures[c.slot];
    EXPECT_EQ(c.used, t.used) << c.lines;
    EXPECT_EQ(c.isCube, t.isCube) << c.lines;
    EXPECT_STREQ(c.name, t.name) << c.lines;
    EXPECT_EQ(0, r->varCount) << c.lines;
    int usedSlots = 0;
    // Summing every slot's used flag shows that a line fills at most the one slot it names.
    for (const ShaderTextureSlot& s : r->textures) usedSlots += s.used;
    EXPECT_EQ(c.used, usedSlots) << c.lines;
  }
}

// A float takes the number at the start of its token ("-1e2x" gives -100, "word" gives 0) without
// a message. Vector types need at least as many comma-separated values as components and drop
// extras. "1, 2, 3, 4" splits at the spaces, so the value token "1," is too short: all zeros and
// one message. A float4x4 literal gives no value and no message box.
TEST(ShaderFile, LiteralsByType) {
  struct Case {
    const char* line;
    int type;
    float value[4];
    int messages;
  };
  const Case cases[] = {
      {"float a 2.5\n", SHADER_FLOAT, {2.5f, 0, 0, 0}, 0},
      {"FLOAT a -1e2x\n", SHADER_FLOAT, {-100.0f, 0, 0, 0}, 0},
      {"float a word\n", SHADER_FLOAT, {0, 0, 0, 0}, 0},
      {"float2 a 1,2\n", SHADER_FLOAT2, {1, 2, 0, 0}, 0},
      {"float3 a 1,2,3,4\n", SHADER_FLOAT3, {1, 2, 3, 0}, 0},
      {"float4 a .5,1.5,-2,8\n", SHADER_FLOAT4, {0.5f, 1.5f, -2, 8}, 0},
      {"float4 a 1,2,3,4,5\n", SHADER_FLOAT4, {1, 2, 3, 4}, 0},
      {"float4 a 1, 2, 3, 4\n", SHADER_FLOAT4, {0, 0, 0, 0}, 1},
      {"float3 a 1,2\n", SHADER_FLOAT3, {0, 0, 0, 0}, 1},
      {"float2 a ,,,\n", SHADER_FLOAT2, {0, 0, 0, 0}, 1},
      {"float4x4 a 1,0,0,0\n", SHADER_FLOAT4X4, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    // Counting relative to `before` keeps message boxes from earlier tests and cases out of the
    // comparison.
    int before = messageBoxCount();
    RecordPtr r = hlslWithBlock(c.line);
    ASSERT_TRUE(r);
    ASSERT_EQ(1, r->varCount) << c.line;
    const ShaderVariable& v = r->variables[0];
    EXPECT_EQ(c.type, v.type) << c.line;
    EXPECT_STREQ("a", v.name) << c.line;
    EXPECT_EQ(0, v.isAuto) << c.line;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.value[i], v.value[i]) << c.line << " component " << i;
    EXPECT_EQ(c.messages, messageBoxCount() - before) << c.line;
    // None of these lines names a stage, so each variable goes to the vertex program.
    EXPECT_EQ(1, v.toVertex) << c.line;
  }
}

// A short vector list is reported as a message box naming the variable and its type. A float4x4
// with a numeric value is reported on stdout instead, quoting the type as it was written.
TEST(ShaderFile, MessagesForBadLiterals) {
  hlslWithBlock("float4 tint 1, 2, 3, 4\n");
  EXPECT_STREQ("ERROR: Shader Parse error for variable 'tint' of type float4\n", lastMessageBoxText());
  hlslWithBlock("float3 dir 1\n");
  EXPECT_STREQ("ERROR: Shader Parse error for variable 'dir' of type float3\n", lastMessageBoxText());
  std::string trace;
  hlslWithBlock("Float4x4 mat 1 pixel\n", &trace);
  EXPECT_NE(std::string::npos,
            trace.find("ERROR: Shader Parse: Unsupported value '1' for variable 'mat' of type 'Float4x4'\n"));
}

// Each listed word, matched without case, marks the variable automatic and yields the id in the
// table. "time_0_x" is a second spelling of the first one. value[1] staying 0 shows no literal is
// parsed for an automatic variable.
TEST(ShaderFile, AutomaticNames) {
  struct Case {
    const char* word;
    int id;
  };
  const Case cases[] = {
      {"Time0_X", 0}, {"time_0_x", 0}, {"ViewProjection", 1}, {"VIEWPROJECTIONTRANSPOSE", 2},
      {"View", 3}, {"ViewTranspose", 4}, {"ViewPosition", 5}, {"WorldViewProjection", 6},
      {"WorldViewProjectionTranspose", 7}, {"WorldView", 8}, {"WorldViewTranspose", 9},
      {"WorldViewInverse", 10}, {"WorldViewInverseTranspose", 11}, {"WorldInverse", 12},
      {"WorldInverseTranspose", 13}, {"World", 14}, {"WorldTranspose", 15}, {"LightPos0", 16},
      {"LightDir0", 17}, {"LightDiffuse0", 18}, {"LightAmbient0", 19}, {"LightPos1", 20},
      {"LightDir1", 21}, {"LightDiffuse1", 22}, {"lightambient1", 23},
  };
  for (const Case& c : cases) {
    RecordPtr r = hlslWithBlock(std::string("float4x4 m ") + c.word + " both\n");
    ASSERT_TRUE(r);
    const ShaderVariable& v = r->variables[0];
    EXPECT_EQ(1, v.isAuto) << c.word;
    EXPECT_EQ(c.id, shaderVariableAutoId(&v)) << c.word;
    EXPECT_EQ(0.0f, v.value[1]) << c.word;
  }
}

// "pixel" routes to the pixel program only and "both" to both, in any case. No stage word,
// "vertex", or any other word routes to the vertex program only.
TEST(ShaderFile, StagesForHlsl) {
  struct Case {
    const char* stage;
    int toVertex;
    int toPixel;
  };
  const Case cases[] = {{"", 1, 0},      {" pixel", 0, 1}, {" PIXEL", 0, 1}, {" vertex", 1, 0},
                        {" Both", 1, 1}, {" fragment", 1, 0}, {" 12", 1, 0}};
  for (const Case& c : cases) {
    RecordPtr r = hlslWithBlock(std::string("float speed 1") + c.stage + "\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(c.toVertex, r->variables[0].toVertex) << c.stage;
    EXPECT_EQ(c.toPixel, r->variables[0].toPixel) << c.stage;
  }
}

// A name without an ending reads name.vsh and then name.psh. The pixel file's config and texture
// lines replace the vertex file's, so b.png, not a cube, is kept. Variables are appended in file
// order, and the file sets the stage. The fourth token is a register index and may be negative. A
// variable with no register still takes a place but reaches no stage.
TEST(ShaderFile, AssemblyPairRegistersAndOrder) {
  std::string dir = testDirectory();
  writeTextFile(dir + "/water.vsh",
                "vs.1.1\n; [VOLQ_BEGIN]\n; config baseMaterial transparent\n; float4x4 wvp WorldViewProjection 4\n"
                "; float speed 2 -3\n; texture 0 a.png cube\n; [VOLQ_END]\n");
  writeTextFile(dir + "/water.psh",
                "ps.1.1\n; [VOLQ_BEGIN]\n; config baseMaterial onetexture_blend\n; float4 tint 1,2,3,4 7\n"
                "; float lost 1\n; texture 0 b.png\n; [VOLQ_END]\n");
  testing::internal::CaptureStdout();
  RecordPtr r(shaderCreate((dir + "/water").c_str()));
  std::string trace = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r);
  EXPECT_EQ(0, r->isHLSL);
  EXPECT_EQ(dir + "/water.vsh", r->vsFile);
  EXPECT_EQ(dir + "/water.psh", r->psFile);
  EXPECT_EQ(23, r->baseMaterial);
  EXPECT_STREQ("b.png", r->textures[0].name);
  EXPECT_EQ(0, r->textures[0].isCube);
  ASSERT_EQ(4, r->varCount);
  EXPECT_STREQ("wvp", r->variables[0].name);
  EXPECT_EQ(4, r->variables[0].registerIndex);
  EXPECT_EQ(1, r->variables[0].toVertex);
  EXPECT_EQ(0, r->variables[0].toPixel);
  EXPECT_EQ(-3, r->variables[1].registerIndex);
  EXPECT_STREQ("tint", r->variables[2].name);
  EXPECT_EQ(7, r->variables[2].registerIndex);
  EXPECT_EQ(0, r->variables[2].toVertex);
  EXPECT_EQ(1, r->variables[2].toPixel);
  // Without a register the entry is counted but goes nowhere.
  EXPECT_STREQ("lost", r->variables[3].name);
  EXPECT_EQ(0, r->variables[3].toVertex);
  EXPECT_EQ(0, r->variables[3].toPixel);
  EXPECT_NE(std::string::npos, trace.find("Missing register for Assembler shader!\n"));
  // The vertex file's trace comes first, showing the reading order.
  EXPECT_LT(trace.find("[Shader:" + dir + "/water.vsh]"), trace.find("[Shader:" + dir + "/water.psh]"));
}

TEST(ShaderFile, FileNaming) {
  struct Case {
    const char* name;
    int isHLSL;
    const char* vsFile;
    const char* psFile;
  };
  const Case cases[] = {
      {"water", 0, "water.vsh", "water.psh"},
      {"water.vsh", 0, "water.vsh", "water.psh"},
      {"fx/water.txt", 0, "fx/water.vsh", "fx/water.psh"},
      {"v1.2/water", 0, "v1.vsh", "v1.psh"},  // the last '.' anywhere, directories included
      {"shaders.fx/water", 1, "shaders.fx/water", "shaders.fx/water"},
      {"glow.hlsl", 1, "glow.hlsl", "glow.hlsl"},
      {"glow.HLSL", 0, "glow.vsh", "glow.psh"},
  };
  for (const Case& c : cases) {
    std::string dir = testDirectory();
    std::string base = dir + "/";
    std::string vs = base + c.vsFile, ps = base + c.psFile;
    std::filesystem::create_directories(std::filesystem::path(vs).parent_path());
    // Each file holds one variable, so varCount shows how many files were read.
    writeTextFile(vs, "// [VOLQ_BEGIN]\n// float a 1 2\n");
    if (ps != vs) writeTextFile(ps, "// [VOLQ_BEGIN]\n// float b 1 3\n");
    RecordPtr r(shaderCreate((base + c.name).c_str()));
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(c.isHLSL, r->isHLSL) << c.name;
    EXPECT_EQ(vs, r->vsFile) << c.name;
    EXPECT_EQ(ps, r->psFile) << c.name;
    EXPECT_EQ(c.isHLSL ? 1 : 2, r->varCount) << c.name;  // an HLSL file is read once
  }
}

TEST(ShaderFile, MissingFilesGiveNoRecord) {
  std::string dir = testDirectory();
  writeTextFile(dir + "/half.vsh", "; nothing\n");
  struct Case {
    std::string name;
    std::string trace;
  };
  // For a pair, the failure line names the .vsh path even when only the .psh is absent.
  const Case cases[] = {
      {dir + "/absent.fx", "parseShaderFile(" + dir + "/absent.fx) failed\n"},
      {dir + "/absent", "parseShaderFile(" + dir + "/absent.vsh) failed\n"},
      {dir + "/half", "parseShaderFile(" + dir + "/half.vsh) failed\n"},  // the pixel file is missing
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    ShaderRecord* r = shaderCreate(c.name.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, r) << c.name;
    EXPECT_NE(std::string::npos, out.find(c.trace)) << out;
  }
}

// A shader file that is no plain file of shader size is never read (a pipe would wait for a
// writer, a device never ends): no record, and a trace that names it.
TEST(ShaderFile, FilesThatAreNoPlainShaderFilesGiveNoRecord) {
  // A directory, a named pipe, and a symlink to /dev/zero (followed to a device) are each refused
  // as not plain. A file over the size limit is refused too. The pair case writes zero.psh so that
  // only the .vsh check can fail.
  std::string dir = testDirectory();
  std::filesystem::create_directories(dir + "/folder.fx");
  ASSERT_EQ(mkfifo((dir + "/pipe.hlsl").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir + "/zero.vsh");
  writeTextFile(dir + "/zero.psh", "; nothing\n");
  // One MiB of spaces after the block puts the file just over the 1048576-byte limit named in the
  // trace.
  writeTextFile(dir + "/huge.hlsl", "// [VOLQ_BEGIN]\n// float a 1\n// [VOLQ_END]\n" + std::string(1 << 20, ' '));
  struct Case {
    std::string name;
    std::string why;
    std::string failed;
  } cases[] = {
      {dir + "/folder.fx", "'" + dir + "/folder.fx' is not a plain file", dir + "/folder.fx"},
      {dir + "/pipe.hlsl", "'" + dir + "/pipe.hlsl' is not a plain file", dir + "/pipe.hlsl"},
      {dir + "/zero", "'" + dir + "/zero.vsh' is not a plain file", dir + "/zero.vsh"},
      {dir + "/huge.hlsl", "'" + dir + "/huge.hlsl' is larger than 1048576 bytes", dir + "/huge.hlsl"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    ShaderRecord* r = shaderCreate(c.name.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, r) << c.name;
    EXPECT_NE(std::string::npos, out.find(c.why)) << out;
    EXPECT_NE(std::string::npos, out.find("parseShaderFile(" + c.failed + ") failed\n")) << out;
  }
}

// The file on disk is Glow.HLSL, yet "glow.hlsl" finds it. Because the requested name ends in
// lowercase ".hlsl", it is read as HLSL.
TEST(ShaderFile, NamesAreLookedUpWithoutCase) {
  std::string dir = testDirectory();
  writeTextFile(dir + "/Glow.HLSL", "[VOLQ_BEGIN]\nfloat a 1\n");
  RecordPtr r(shaderCreate((dir + "/glow.hlsl").c_str()));
  ASSERT_TRUE(r);
  EXPECT_EQ(1, r->varCount);
}

// The first line is padded to 255 characters with no newline. The second variable is still found,
// and still gets its "pixel" stage. So the reader takes at most 255 characters at a time and
// parses what follows as a new line.
TEST(ShaderFile, LongLinesAreReadInPieces) {
  std::string first = "float a 1";
  first.resize(255, ' ');
  RecordPtr r = hlslWithBlock(first + "float b 2 pixel\n");
  ASSERT_TRUE(r);
  ASSERT_EQ(2, r->varCount);
  EXPECT_STREQ("b", r->variables[1].name);
  EXPECT_EQ(1, r->variables[1].toPixel);
}

// Entry and variable names keep their first 47 characters and texture names their first 127. The
// rest of each is dropped.
TEST(ShaderFile, OverlongFieldsAreCut) {
  std::string longName(80, 'n');
  std::string longTexture(200, 't');
  RecordPtr r = hlslWithBlock("function vertexMain " + longName + "\nfloat " + longName + " 1\ntexture 1 " +
                              longTexture + "\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(std::string(47, 'n'), r->vsEntry);
  EXPECT_EQ(std::string(47, 'n'), r->variables[0].name);
  EXPECT_EQ(std::string(127, 't'), r->textures[1].name);
}

// The first line is an empty entry that takes place 0, so v1 to v19 fill places 1 to 19. v20 is
// the twenty-first and is dropped with exactly one message. Reading goes on, so the later config
// line still applies.
TEST(ShaderFile, TwentyOneVariableLinesKeepTwenty) {
  std::string lines = "not a variable\n";  // an empty entry takes a place too
  for (int i = 1; i <= 20; ++i) lines += "float v" + std::to_string(i) + " " + std::to_string(i) + "\n";
  int before = messageBoxCount();
  RecordPtr r = hlslWithBlock(lines + "config tangents\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(SHADER_VARIABLES_MAX, r->varCount);
  EXPECT_STREQ("v19", r->variables[19].name);
  EXPECT_EQ(1, messageBoxCount() - before);
  EXPECT_STREQ("ERROR: Shader Parse: more than 20 variables, 'v20' ignored\n", lastMessageBoxText());
  EXPECT_EQ(1, r->needsTangents);  // the rest of the block is still read
}

// Runs of delimiters are skipped. Text with no tokens returns a count of 1 with tokens[0] null. At
// most 32 tokens are made: when more text remains, the 32nd holds all of it unsplit, trailing
// spaces included. "exact" has 31 words, so its 32nd token is the empty rest.
TEST(SplitTokens, CountsAndRest) {
  struct Case {
    std::string text;
    int count;
    std::vector<std::string> tokens;  // "" stands for none
  };
  std::string many;
  for (int i = 0; i < 34; ++i) many += "t" + std::to_string(i) + " ";
  std::string exact;
  for (int i = 0; i < 31; ++i) exact += " w" + std::to_string(i);
  const Case cases[] = {
      {" \t:;/\r\n", 1, {""}},
      {"", 1, {""}},
      {"a", 1, {"a"}},
      {"//a::b;;", 2, {"a", "b"}},
      {many, 32, {"t0", "t1"}},
      {exact, 32, {"w0"}},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    char* tokens[SHADER_MAX_TOKENS];
    // splitTokens writes terminators into the text, so it is given a writable copy that it shares
    // with the returned pointers.
    int n = splitTokens(&text[0], " \t: /;\r\n", tokens);
    EXPECT_EQ(c.count, n) << c.text;
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      if (c.tokens[i].empty()) EXPECT_EQ(nullptr, tokens[i]) << c.text;
      else EXPECT_STREQ(c.tokens[i].c_str(), tokens[i]) << c.text;
    }
  }
  std::string text = many;
  char* tokens[SHADER_MAX_TOKENS];
  ASSERT_EQ(32, splitTokens(&text[0], " \t: /;\r\n", tokens));
  EXPECT_STREQ("t30", tokens[30]);
  EXPECT_STREQ("t31 t32 t33 ", tokens[31]);
  text = exact;
  ASSERT_EQ(32, splitTokens(&text[0], " \t: /;\r\n", tokens));
  EXPECT_STREQ("w30", tokens[30]);
  EXPECT_STREQ("", tokens[31]);
}

// Tokens point into the split string. Splitting one token again on commas writes only inside that
// token, so tokens[3] still reads "pixel".
TEST(SplitTokens, TokenCanBeSplitAgain) {
  std::string text = "float4 c 1,2,3,4 pixel";
  char* tokens[SHADER_MAX_TOKENS];
  ASSERT_EQ(4, splitTokens(&text[0], " ", tokens));
  char* parts[SHADER_MAX_TOKENS];
  EXPECT_EQ(4, splitTokens(tokens[2], ",", parts));
  EXPECT_STREQ("4", parts[3]);
  EXPECT_STREQ("pixel", tokens[3]);
}

}  // namespace
