// What the assembly translator refuses: every fault gives -1, no program, and a message that
// names the line; programs it cannot express faithfully are refused, never half translated.
#include "shader_translation/d3d_asm_translate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs a source with the stage it is translated for and a message the translator must
// give: 1 asks for a pixel program and 0 for a vertex program, as the two cases that hand a vs_1_1
// text to a pixel translation and a ps.1.1 text to a vertex translation show.
struct Refusal {
  // The whole program text, newlines included; the test copies it into a std::string and passes
  // its size, so the empty entry reaches the translator as zero bytes.
  const char* source;
  int isPixelShader;
  // Matched as a substring, so a fragment without its "line N:" part, as in the last entry, also
  // passes.
  const char* message;  // must appear in the errors
};

const Refusal kRefusals[] = {
    {"", 0, "line 1: the program must start with its version"},
    {"mov r0, c0\n", 1, "line 1: the program must start with its version"},
    {"vs_3_0\nmov oPos, v0\n", 0, "line 1: shader version \"vs_3_0\" is not supported"},
    {"ps_2_x\nmov oC0, c0\n", 1, "line 1: shader version \"ps_2_x\" is not supported"},
    {"vs_1_1\nmov oPos, v0\n", 1, "line 1: a pixel program is expected, but this is vs_1_1"},
    {"ps.1.1\nmov r0, c0\n", 0, "line 1: a vertex program is expected, but this is ps_1_1"},
    {"; comment\n\nvs_1_1\nfoo r0, r1\n", 0, "line 4: unknown instruction \"foo\""},
    {"vs_1_1\n/* a\nb\n*/ mov oPos, v0 // c\nfoo ; d\n", 0, "line 5: unknown instruction \"foo\""},
    {"vs_1_1\n#define X 1\nmov oPos, v0\n", 0, "line 2: preprocessor lines are not supported"},
    {"vs_1_1\nvs_1_1\nmov oPos, v0\n", 0, "line 2: a second version line"},
    {"vs_2_0\ndcl_position v0\nrep i0\nmov oPos, v0\nendrep\n", 0, "line 3: flow control (\"rep\") is not supported"},
    {"vs_2_0\ndcl_position v0\nif b0\n", 0, "line 3: flow control (\"if\") is not supported"},
    {"ps_2_0\ndsx r0, c0\n", 1, "line 2: \"dsx\" belongs to later shader models"},
    {"vs_1_1\nsincos r0.xy, c0.x, c1, c2\n", 0, "line 2: \"sincos\" is not an instruction of vs_1_1"},
    {"ps.1.1\ntexld r0, t0\n", 1, "line 2: \"texld\" is not an instruction of ps_1_1"},
    {"ps.1.1\nadd r0, c0\n", 1, "line 2: \"add\" takes 3 operands, not 2"},
    {"ps.1.1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", 1,
     "line 3: texbem needs the bump-mapping matrix of a texture stage"},
    {"ps.1.1\ntex t0\ntexbeml t1, t0\nmov r0, t1\n", 1, "line 3: texbeml needs the bump-mapping matrix"},
    {"ps.1.4\ntexld r0, t0\nphase\nbem r1.rg, c0, r0\nmov r0, r1\n", 1, "line 4: bem needs the bump-mapping matrix"},
    {"vs_1_1\nmov oPos, c256\n", 0, "line 2: c256 is out of range in vs_1_1"},
    {"ps.1.1\nmov r2, c0\nmov r0, r2\n", 1, "line 2: r2 is out of range in ps_1_1 (r0 to r1)"},
    {"ps.1.4\nmov r0, t6\n", 1, "line 2: t6 is out of range in ps_1_4"},
    {"ps_2_0\nmov oC0, c32\n", 1, "line 2: c32 is out of range in ps_2_0"},
    {"ps.1.4\ntexld t0, t0\nmov r0, c0\n", 1, "line 2: t0 cannot be written in ps_1_4"},
    {"vs_1_1\nmov v0, c0\n", 0, "line 2: v0 cannot be written in vs_1_1"},
    {"vs_1_1\nmov r0, oPos\n", 0, "line 2: oPos cannot be read in vs_1_1"},
    {"vs_2_0\nmov a0.x, c0.x\n", 0, "line 2: a cannot be written in vs_2_0"},
    {"ps_2_0\nmov oC1, c0\nmov oC0, c0\n", 1, "line 2: oC1: more than one render target is not supported"},
    {"vs_1_1\ndcl_position v0\ndcl_blendweight v1\nmov oPos, v1\n", 0,
     "line 3: the engine's vertices have no blendweight0 array for dcl_blendweight"},
    {"vs_1_1\ndcl_position1 v0\nmov oPos, v0\n", 0, "line 2: the engine's vertices have no position1 array"},
    {"vs_1_1\ndcl_shiny v0\nmov oPos, v0\n", 0, "line 2: unknown declaration \"dcl_shiny\""},
    {"vs_1_1\nmov oPos, v0\nmov oD0, v6\n", 0, "line 3: v6 has no dcl line and no place in the engine's vertex layout"},
    {"ps_2_0\ndcl t0\ntexld r0, t0, s0\nmov oC0, r0\n", 1, "line 3: sampler s0 is read without a dcl_2d"},
    {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, c0\nmov oC0, r0\n", 1, "line 4: the third operand of texld must be a sampler"},
    {"ps.1.1\ntexm3x2tex t1, t0\nmov r0, t1\n", 1, "line 2: texm3x2tex is out of order"},
    {"ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3tex t2, t0\nmov r0, t2\n", 1, "line 4: texm3x3tex is out of order"},
    {"ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t3, t0\nmov r0, t3\n", 1, "line 4: texm3x2tex is out of order"},
    {"ps.1.1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t0\n", 1, "line 4: the matrix begun by texm3x2pad on stage 1 is not finished"},
    {"ps.1.1\ntex t0\ntex t1\ntexm3x3pad t2, t0\ntex t3\nmov r0, t3\n", 1,
     "line 5: the matrix begun by texm3x3pad on stage 2 is not finished"},
    {"ps.1.4\ntexdepth r4\nmov r0, c0\n", 1, "line 2: texdepth works on r5 only"},
    {"ps.1.1\ntex r0\n", 1, "line 2: tex works on t registers only"},
    {"ps.1.1\ntex t0\nmov r1, t0\ntexreg2ar t1, r1\nmov r0, t1\n", 1, "line 4: texreg2ar works on t registers only"},
    {"ps.1.4\ntexld r0, c0\n", 1, "line 2: texld writes an r register from a t or r register in ps_1_4"},
    {"ps.1.1\nmov_x8 r0, c0\n", 1, "line 2: the modifier \"_x8\" is not available here in ps_1_1"},
    {"ps.1.1\ntex_x2 t0\nmov r0, t0\n", 1, "line 2: the modifier \"_x2\" is not available here in ps_1_1"},
    {"vs_1_1\nmov_sat oPos, v0\n", 0, "line 2: the modifier \"_sat\" is not available here in vs_1_1"},
    {"ps.1.1\nmov_fast r0, c0\n", 1, "line 2: unknown instruction modifier \"_fast\""},
    {"vs_1_1\nmov oPos, v0_bx2\n", 0, "line 2: source modifier in \"v0_bx2\" is not available here in vs_1_1"},
    {"ps_2_0\nmov oC0, c0_bias\n", 1, "line 2: source modifier in \"c0_bias\" is not available here in ps_2_0"},
    {"ps.1.1\nmov r0, c0_dz\n", 1, "line 2: source modifier in \"c0_dz\" is not available"},
    {"ps.1.1\nmov r0, -1-c0\n", 1, "line 2: unknown register"},
    {"ps.1.1\nmov r0, c0_abs\n", 1, "line 2: unknown or repeated source modifier \"_abs\""},
    {"ps.1.1\nmov r0.ar, c0\n", 1, "line 2: write mask \".ar\" is not in x, y, z, w order"},
    {"ps.1.1\nmov r0, c0.xyzwx\n", 1, "line 2: bad swizzle or write mask \".xyzwx\""},
    {"ps.1.1\nmov -r0, c0\n", 1, "line 2: the destination \"-r0\" cannot have a modifier"},
    {"ps.1.1\ndef c0, 1.0, abc, 0, 0\nmov r0, c0\n", 1, "line 2: \"abc\" is not a number"},
    {"ps.1.1\ndef c0, 1.0, 1e999, 0, 0\nmov r0, c0\n", 1, "line 2: \"1e999\" is not a number"},
    {"vs_1_1\nmov a0.x, c0.x\nmov oPos, c[a0.y + 1]\n", 0, "line 3: vs_1_1 indexes constants with a0.x only"},
    {"vs_1_1\nmov a0.x, c0.x\nmov oPos, c[a0.x + 1\n", 0, "line 3: missing ']'"},
    {"vs_1_1\nmov a0.x, c0.x\nmov oPos, c[r0.x]\n", 0, "line 3: cannot read the relative address"},
    {"vs_1_1\nmov a0.x, c0.x\nmov oPos, r[a0.x]\n", 0, "line 3: register \"r[a0.x]\" needs a number"},
    {"ps.1.4\nmov r0, c[a0.x]\n", 1, "line 2: relative addressing is not available in ps_1_4"},
    {"vs_1_1\nmov a0.x, c0.x\nmov oPos, r1[a0.x]\n", 0, "line 3: only constant registers can be indexed"},
    {"vs_1_1\nmov oPos, aL\n", 0, "line 2: \"aL\" is a register of flow control"},
    {"vs_1_1\nmov oPos, q0\n", 0, "line 2: unknown register \"q0\""},
    {"vs_1_1\nmov oPos, r\n", 0, "line 2: register \"r\" needs a number"},
    {"vs_1_1\nmov oPos, i0\n", 0, "line 2: i0 is only read by flow control"},
    {"vs_1_1\nmov r0, c0\n+mov r1, c1\n", 0, "line 3: co-issue ('+') exists only in ps_1_1 to ps_1_4"},
    {"ps.1.1\nmov r0, c0\n+mov r0.a, c1\n+mov r0.a, c2\n", 1, "line 4: '+' must join two instructions"},
    {"ps.1.1\nmov r1, c0\n", 1, "line 1: r0, the pixel colour of ps_1_1, is never written"},
    {"ps.1.1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\ntex t4\n", 1, "t4 is out of range"},
};

// Every entry must give exactly -1, an empty program and its message; one loop covers the table,
// so adding a case needs only a new row.
TEST(AsmTranslate, RefusalsNameTheLineAndGiveNoProgram) {
  for (const Refusal& refusal : kRefusals) {
    // Attaches the source to any failure in this iteration, which is the only way to tell which
    // row of the table broke.
    SCOPED_TRACE(refusal.source);
    // The program starts non-empty, so the later empty() check shows that a refusal clears the
    // output rather than merely leaving it untouched.
    std::string program = "left over", errors;
    std::string source(refusal.source);
    EXPECT_EQ(translateD3DAssembly(source.data(), source.size(), refusal.isPixelShader, &program, &errors), -1);
    EXPECT_TRUE(program.empty());
    EXPECT_NE(errors.find(refusal.message), std::string::npos) << "errors:\n" << errors;
  }
}

TEST(AsmTranslate, EveryFaultyLineIsReportedAndTheListIsBounded) {
  std::string source = "vs_1_1\nfoo\nmov oPos, v0\nbar r0\n";
  std::string program, errors;
  EXPECT_EQ(translateD3DAssembly(source.data(), source.size(), 0, &program, &errors), -1);
  EXPECT_NE(errors.find("line 2: unknown instruction \"foo\""), std::string::npos) << errors;
  EXPECT_NE(errors.find("line 4: unknown instruction \"bar\""), std::string::npos) << errors;

  std::string many = "ps.1.1\n";
  for (int i = 0; i < 5000; i++) many += "nonsense r0\n";
  // Emptied first so the size bound measures only this call's messages, whether the translator
  // appends to the string or replaces it.
  errors.clear();
  EXPECT_EQ(translateD3DAssembly(many.data(), many.size(), 1, &program, &errors), -1);
  EXPECT_LT(errors.size(), 4000u);
  EXPECT_NE(errors.find("more errors not shown"), std::string::npos);
}

// Checks that the translator reads only the bytes it is given, that version, opcode, register and
// swizzle names are accepted in capitals, and that a null buffer is refused.
TEST(AsmTranslate, ReadsOnlyTheGivenLengthAndAcceptsUpperCase) {
  // The buffer goes on past `length` with text that would fail.
  const char text[] = "PS.1.1\nMOV R0, C0.RGBA\nfoo";
  std::string program, errors;
  // sizeof counts the closing zero, so sizeof - 4 drops that zero and "foo" and keeps the final
  // newline: the translator sees "PS.1.1\nMOV R0, C0.RGBA\n". Reading on into "foo" would add an
  // unknown instruction and fail.
  EXPECT_EQ(translateD3DAssembly(text, sizeof(text) - 4, 1, &program, &errors), 0) << errors;
  // rfind with position 0 matches only at the start, so this checks that the pixel program begins
  // with the ARB fragment program header.
  EXPECT_EQ(program.rfind("!!ARBfp1.0\n", 0), 0u);
  // A null buffer of zero length is refused like empty text.
  EXPECT_EQ(translateD3DAssembly(nullptr, 0, 1, &program, &errors), -1);
}

}  // namespace
