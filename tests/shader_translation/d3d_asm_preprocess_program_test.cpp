// Assembly shader files written with the C preprocessor and with the Direct3D 8 spelling c[n],
// played by the real program: each draws the same pixels as the same pair written out by hand,
// faults name the file and line they stand on, and hostile files end with a message within the
// preprocessor's bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shader_demo_run.h"

namespace {

// The pair written out by hand: the square placed by the matrix in c0..c3, its colour
// c0 x c1 = (0.5, 0.25, 1) x (0.2, 0.4, 0.6) = (0.1, 0.1, 0.6).
const std::string kVertex =
    "; [VOLQ_BEGIN]\n; float4x4 WVP : WorldViewProjection : 0\n; [VOLQ_END]\n"
    "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n";
// Header every pixel file starts with; it gives the Colour value (0.2, 0.4, 0.6, 1) to register 1,
// which the programs read as c1.
const std::string kBlock = "; [VOLQ_BEGIN]\n; float4 Colour : 0.2,0.4,0.6,1 : 1\n; [VOLQ_END]\n";
// def c0 fixes c0 inside the program, so the middle colour is c0 x c1 as worked above.
const std::string kPixel = kBlock + "ps_1_1\ndef c0, 0.5, 0.25, 1, 1\nmul r0, c0, c1\n";

// A case: the pair's files (the vertex file is kVertex unless given), the demo's setup lines.
ShaderDemoCase pairCase(const std::string& name, const std::string& pixel, DemoFiles more = {},
                        const std::string& vertex = kVertex, const std::string& setup = "") {
  // Both files share the case name under shaders/, and only the vertex path is handed to the demo,
  // so each case name must differ from every other in the same run.
  more.push_back({"shaders/" + name + ".vsh", vertex});
  more.push_back({"shaders/" + name + ".psh", pixel});
  return {name, "../shaders/" + name + ".vsh", more, setup};
}

// Every case draws what the hand-written pair draws, which is (0.1, 0.1, 0.6) in the middle.
void expectSameAsHandWritten(const std::vector<ShaderDemoCase>& cases) {
  std::vector<ShaderDemoCase> all = cases;
  // The hand-written pair goes first, so runs[0] is the reference and runs[i] belongs to all[i];
  // every case is played in the one call.
  all.insert(all.begin(), pairCase("by_hand", kPixel));
  std::vector<ShaderDemo> runs = playShaderDemos(all);
  const ShaderDemo& reference = runs[0];
  // An empty reference frame means the demo drew nothing for the hand-written pair; its output is
  // printed.
  ASSERT_FALSE(reference.frame.pixels.empty()) << reference.run.out << reference.run.err;
  int middle[3];
  // 0.1 x 255 = 25.5 rounds to 26 and 0.6 x 255 = 153, each allowed 2 steps.
  shaderDemoPixel(reference, kShaderDemoWidth / 2, kShaderDemoHeight / 2, middle);
  EXPECT_NEAR(middle[0], 26, 2);
  EXPECT_NEAR(middle[1], 26, 2);
  EXPECT_NEAR(middle[2], 153, 2);
  for (size_t i = 1; i < runs.size(); i++) {
    SCOPED_TRACE(all[i].name);
    EXPECT_EQ(runs[i].run.exitStatus, 0);
    EXPECT_EQ(runs[i].run.out.find("failed"), std::string::npos) << runs[i].run.out;
    // Whole frames must match exactly, not just the middle pixel.
    EXPECT_TRUE(runs[i].frame.pixels == reference.frame.pixels) << runs[i].run.out;
  }
}

TEST(AsmPreprocessorProgram, PreprocessedPairsDrawWhatTheHandWrittenPairDraws) {
  REQUIRE_DISPLAY();
  // LEVEL 2 selects the first def; the last #if computes (2 x 3 - 1) % 4 = 1, which equals 1, so
  // the ?: yields 0x10 >> 4 = 1 and mul is kept.
  const std::string nested =
      "#define LEVEL 2\n"
      "#ifdef LEVEL\n"
      "#  if LEVEL > 1 && defined(LEVEL) && !defined NOPE\n"
      "#    ifndef NOPE\n"
      "def c0, 0.5, 0.25, 1, 1\n"
      "#    else\n"
      "def c0, 1, 1, 1, 1\n"
      "#    endif\n"
      "#  elif LEVEL == 1\n"
      "def c0, 0, 0, 0, 1\n"
      "#  else\n"
      "#    error never here\n"
      "#  endif\n"
      "#else\n"
      "def c0, 0, 1, 0, 1\n"
      "#endif\n"
      "#if (LEVEL * 3 - 1) % 4 == 1 ? 0x10 >> 4 : 0\n"
      "mul r0, c0, c1\n"
      "#elif 1\n"
      "mov r0, c1\n"
      "#endif\n";
  // Include search: beside the including file, then the shader file's folder, then the demo's
  // shader folder ("shadersdirectory"); the files that must not be found give other colours.
  const DemoFiles places = {
      {"shaders/sub/first.inc", "#include \"colour.inc\"\n#include \"half.inc\"\n"},
      {"shaders/sub/colour.inc", "#define SOURCE c1\n"},
      {"shaders/colour.inc", "#define SOURCE c0\n"},
      {"common/colour.inc", "#define SOURCE c0\n"},
      {"shaders/half.inc", "def c0, 0.5, 0.25, 1, 1\n"},
      {"common/half.inc", "def c0, 1, 1, 1, 1\n"},
      {"common/multiply.inc", "mul r0, c0, SOURCE\n"},
  };
  // include_order passes only if sub/colour.inc is taken beside first.inc (SOURCE c1), half.inc
  // from the shader file's folder and multiply.inc from common; any other pick gives a different
  // colour.
  expectSameAsHandWritten({
      pairCase("defines", kBlock + "#define COLOUR c1\n#define HALF 0.5\nps_1_1\ndef c0, HALF, 0.25, 1, 1\n"
                                   "mul r0, c0, COLOUR\n"),
      pairCase("arguments", kBlock + "#define OP(name, d, a, b) name d, a, b\n#define MUL(d, a, b) OP(mul, d, a, b)\n"
                                     "#define DEF(r, x, y) def r, x, y, 1, 1\n"
                                     "ps_1_1\nDEF(c0, 0.5, 0.25)\nMUL(r0, c0, c1)\n"),
      pairCase("pasting_and_lines", kBlock + "#define REG(n) c ## n\n#define MUL(d, a, b) \\\n  mul d, a, b\n"
                                             "ps_1_1\ndef REG(0), 0.5, 0.25, 1, 1\nMUL(r0, REG(0), REG(1))\n"),
      pairCase("nested_conditionals", kBlock + "ps_1_1\n" + nested),
      pairCase("include_order", kBlock + "ps_1_1\n#include \"sub/first.inc\"\n#include \"multiply.inc\"\n", places,
               kVertex, "shadersdirectory = common"),
      pairCase("comments_and_undef", kBlock + "#define MUL mov /* not this */\n#undef MUL\n#define MUL mul // this\n"
                                              "#pragma anything\nps_1_1 ; version\ndef c0, 0.5, 0.25, 1, 1\n"
                                              "MUL r0, c0, c1 ; MUL r0, c0, c0\n"),
      pairCase("self_naming_macro", kBlock + "#define c1 c1\n#define A B\n#define B A c1\nps_1_1\n"
                                             "def c0, 0.5, 0.25, 1, 1\n#define ARG(x) x\nmul r0, c0, ARG(c1)\n"),
  });
}

TEST(AsmPreprocessorProgram, BracketedConstantsDrawWhatNumberedOnesDraw) {
  REQUIRE_DISPLAY();
  // c[0] and c[ 1 ] must read as c0 and c1 in both files; the vertex file builds the same matrix
  // rows by four dp4, one through r0.
  expectSameAsHandWritten({
      pairCase("brackets", kBlock + "ps_1_1\ndef c[0], 0.5, 0.25, 1, 1\nmul r0, c[0], c[ 1 ]\n", {},
               "; [VOLQ_BEGIN]\n; float4x4 WVP : WorldViewProjection : 0\n; [VOLQ_END]\n"
               "vs_1_1\ndcl_position v0\ndp4 oPos.x, v0, c[0]\ndp4 oPos.y, v0, c[ 1 ]\n"
               "mov r0, c[2]\ndp4 oPos.z, v0, r0\ndp4 oPos.w, v0, c[3]\n"),
  });
}

// What standard output says for one broken or hostile pixel file beside the hand-written
// vertex file; the demo plays to its end.
struct FaultCase {
  const char* name;
  std::string pixel;
  DemoFiles more;
  // Searched for as a substring of standard output, not compared whole.
  std::string message;
};

TEST(AsmPreprocessorProgram, FaultsNameTheirFileAndLineAndHostileFilesEndWithAMessage) {
  REQUIRE_DISPLAY();
  // A0 is two tokens and each level doubles the one before, so A30 expands to 2^31 tokens, far
  // past the 1048576-byte limit.
  std::string bomb = "#define A0 x x\n";
  for (int i = 1; i <= 30; ++i)
    bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  std::string chain = "#define B0 c1\n";
  // B40 chains through 41 macros, more than the 32 allowed.
  for (int i = 1; i <= 40; ++i) chain += "#define B" + std::to_string(i) + " B" + std::to_string(i - 1) + "\n";
  std::string manyIncludes;
  for (int i = 0; i < 300; ++i) manyIncludes += "#include \"empty.inc\"\n";
  const std::vector<FaultCase> faults = {
      {"missing_include", "ps_1_1\n\n#include \"nothere.inc\"\nmov r0, c0\n", {},
       "line 3: cannot find the include file 'nothere.inc'"},
      {"fault_in_include", "ps_1_1\n#include \"bad.inc\"\n", {{"shaders/bad.inc", "mov r0, c0\nfoo r0, c0\n"}},
       "bad.inc line 2: unknown instruction \"foo\""},
      {"line_after_include", "ps_1_1\n#include \"good.inc\"\n\nfoo r0\n", {{"shaders/good.inc", "\n\n\nmov r0, c0\n"}},
       "line 4: unknown instruction \"foo\""},
      {"unclosed_if", "ps_1_1\n#ifdef X\nmov r0, c0\n", {}, "line 2: this #if has no #endif in its file"},
      {"error_line", "ps_1_1\n#if 1\n#error stop here\n#endif\n", {}, "line 3: #error stop here"},
      {"bad_expression", "ps_1_1\n#if 1 +\n#endif\nmov r0, c0\n", {}, "line 2: #if: the expression ends too early"},
      {"division_by_zero", "ps_1_1\n#if 1 / 0\n#endif\nmov r0, c0\n", {}, "line 2: #if: division by zero"},
      {"wrong_arguments", "#define M(a, b) a b\nps_1_1\nM(mov r0)\n", {}, "line 3: the macro 'M' takes 2 arguments, not 1"},
      {"include_loop", "ps_1_1\n#include \"loop.inc\"\nmov r0, c0\n", {{"shaders/loop.inc", "\n#include \"loop.inc\"\n"}},
       "includes nest more than 32 deep"},
      {"too_many_includes", "ps_1_1\n" + manyIncludes + "mov r0, c0\n", {{"shaders/empty.inc", "\n"}},
       "line 258: more than 256 includes; refused"},
      {"expansion_bomb", bomb + "ps_1_1\nmov r0, c0\nA30\n", {}, "macros expand to more than 1048576 bytes; refused"},
      {"deep_macros", chain + "ps_1_1\nmov r0, B40\n", {}, "line 43: macros nest more than 32 deep; refused"},
      {"include_folder", "ps_1_1\n#include \"folder\"\nmov r0, c0\n", {{"shaders/folder/x", ""}}, "is not a plain file; refused"},
      {"texbem", "ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", {}, "line 3: texbem needs the bump-mapping matrix"},
  };
  std::vector<ShaderDemoCase> cases;
  for (const FaultCase& f : faults) cases.push_back(pairCase(f.name, f.pixel, f.more));
  // The blend-weight case goes after all fault cases, so index i below faults.size() belongs to
  // faults[i] and the last index to it.
  cases.push_back(pairCase("blend_weights", kPixel, {},
                           "vs_1_1\ndcl_position v0\ndcl_blendweight v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n"));
  std::vector<ShaderDemo> runs = playShaderDemos(cases);
  for (size_t i = 0; i < runs.size(); i++) {
    SCOPED_TRACE(cases[i].name);
    std::string message = i < faults.size() ? faults[i].message : "line 3: the engine's vertices have no blendweight0 array";
    EXPECT_EQ(runs[i].run.exitStatus, 0) << runs[i].run.err;
    // Hostile files must end with a message within 30 seconds, not run unbounded.
    EXPECT_LT(runs[i].run.seconds, 30);
    EXPECT_NE(runs[i].run.out.find(message), std::string::npos) << runs[i].run.out;
    // Standard error must name this case's vertex file, tying the message to the right pair.
    EXPECT_NE(runs[i].run.err.find("shaderSetupGpuMaterial(../shaders/" + cases[i].name + ".vsh) of surface"),
              std::string::npos) << runs[i].run.err;
  }
}

}  // namespace
