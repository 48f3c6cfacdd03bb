// Translated Direct3D 9 assembly drawn in a real window: each case draws a quad whose
// colour the program computes from register constants, vertex data or a texture, and the
// middle pixel must show what Direct3D 9 computes for the same program.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "d3d_asm_test_draw.h"

namespace {

// Declares position, colour and texture coordinate set 0 and passes them straight through, then
// copies vertex constants c1, c2 and c3 into oT1, oT2 and oT3, so a case sets texture coordinate
// sets 1 to 3 only by sending those vertex constants. It is used whenever a case leaves its vertex
// text empty, and by the texkill test.
const char* kPassVertex =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord0 v2\n"
    "mov oPos, v0\n"
    "mov oD0, v1\n"
    "mov oT0, v2\n"
    "mov oT1, c1\n"
    "mov oT2, c2\n"
    "mov oT3, c3\n";
// Writes the interpolated vertex colour as the pixel result, so every vertex-side case shows its
// oD0 through this program; it is the default whenever a case leaves its pixel text empty.
const char* kColourPixel = "ps.1.1\nmov r0, v0\n";

// One draw and its expected middle pixel, written in brace order: name, vertex text, pixel text,
// vertex constants, pixel constants, then three expected channels in 0..1 (red, green, blue; alpha
// is never checked).
struct DrawCase {
  const char* name;
  std::string vertex;  // empty: kPassVertex
  std::string pixel;   // empty: kColourPixel
  // Each entry is a register index and four floats, as in {1, {0.3f, 0.6f, 0.9f, 1}}; index 101 in
  // the address-register test shows indices beyond 63 are sent too.
  std::vector<AsmConstant> vertexConstants;
  std::vector<AsmConstant> pixelConstants;
  float expected[3];  // a negative value is not checked
};

// A vertex program that puts the quad in place and then runs `body`.
std::string vertexProgram(const char* model, const std::string& body) {
  // Placing oPos from v0 matches kPassVertex, so the quad covers the same pixels as in the pixel
  // tests; a body must write oD0 for kColourPixel to show its result, e.g. vertexProgram("vs_1_1",
  // "mov oD0, c0\n").
  return std::string(model) + "\ndcl_position v0\nmov oPos, v0\n" + body;
}

// Each test gets a fresh 64 by 64 device and the gradient texture; run() then draws each case in
// turn on that device and checks pixel (32, 32), the middle of the frame.
class AsmDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    ASSERT_EQ(startTestDevice(64, 64), 0);
    // The texture is made once per test and bound to every case's material; cases that never
    // sample it still draw with it bound.
    texture = gradientTexture();
  }
  void TearDown() override { stopTestDevice(); }

  // For each case: translate both programs, load them as one material type with the case's
  // constants, draw the quad, read the middle pixel and compare each checked channel.
  void run(const std::vector<DrawCase>& cases) {
    for (const DrawCase& c : cases) {
      // Names the case in any failure raised inside this loop iteration.
      SCOPED_TRACE(c.name);
      std::string vs = translatedOrFail(c.vertex.empty() ? kPassVertex : c.vertex, 0);
      std::string ps = translatedOrFail(c.pixel.empty() ? kColourPixel : c.pixel, 1);
      // An empty translation skips the rest of this case, so nothing is loaded or drawn for it and
      // the loop moves to the next case.
      if (vs.empty() || ps.empty()) continue;
      // The setter holds both constant lists; the reference from new is dropped before the ASSERT
      // on the next step, so a refused program does not leave it held here.
      AsmConstantSetter* setter = new AsmConstantSetter();
      setter->vertex = c.vertexConstants;
      setter->pixel = c.pixelConstants;
      int type = loadArbPair(vs, ps, setter);
      setter->drop();
      // ASSERT returns from run(), so a refused program ends the whole list; the message prints
      // both translated programs.
      ASSERT_GT(type, 0) << "the driver refused:\n" << vs << ps;
      FrameImage frame;
      drawAsmQuad(asmTestMaterial(type, texture), &frame);
      float got[3];
      // Pixel (32, 32) is the middle of the 64 by 64 frame, read as three floats in the order
      // compared below.
      pixelColour(&frame, 32, 32, got);
      for (int i = 0; i < 3; i++) {
        if (c.expected[i] < 0) continue;
        // 3.0f / 255 allows three steps of an 8-bit channel, e.g. an expected 0.5 (127.5) passes
        // from about 124.5 to 130.5 out of 255.
        EXPECT_NEAR(got[i], c.expected[i], 3.0f / 255) << "channel " << i << "\n" << vs << ps;
      }
    }
  }

  // Created in SetUp and shared by every case of a test; nullptr only before SetUp runs.
  irr::video::ITexture* texture = nullptr;
};

TEST_F(AsmDraw, PixelModifiersAndArithmeticOfPixelModels1x) {
  // Worked cases: constants of 4 clamp to 1, so mul gives c1 unchanged; add_sat stores 0.8 + 0.8 =
  // 1.6 as 1, minus 0.5 gives red 0.5; c0_bx2 of 0.75 is 2 x 0.75 - 1 = 0.5; cnd takes c1 only
  // when r0.a is above 0.5, so 0.5 takes c2; in the co-issued pair mul makes r0.rgb (0.3, 0.1,
  // 0.1) while +mov reads the old r0.r 0.6 into alpha, and the final mov spreads 0.6, where
  // sequential execution would give 0.3.
  run({
      {"ps_1_1 clamps constants to [-1, 1]", "", "ps.1.1\nmul r0, c0, c1\n", {},
       {{0, {4, 4, 4, 1}}, {1, {0.25f, 0.5f, 0.75f, 1}}}, {0.25f, 0.5f, 0.75f}},
      {"_x2", "", "ps.1.1\nmul_x2 r0, c0, c1\n", {},
       {{0, {0.5f, 0.25f, 0.1f, 1}}, {1, {0.5f, 0.5f, 0.5f, 1}}}, {0.5f, 0.25f, 0.1f}},
      {"_x4", "", "ps.1.2\nmov_x4 r0, c0\n", {}, {{0, {0.1f, 0.2f, 0.05f, 1}}}, {0.4f, 0.8f, 0.2f}},
      {"_d2", "", "ps.1.3\nmov_d2 r0, c0\n", {}, {{0, {0.8f, 0.4f, 1, 1}}}, {0.4f, 0.2f, 0.5f}},
      {"_x8", "", "ps.1.4\nmov_x8 r0, c0\n", {}, {{0, {0.1f, 0.05f, 0.025f, 1}}}, {0.8f, 0.4f, 0.2f}},
      {"_d4 and _d8", "", "ps.1.4\nmov_d4 r1, c0\nmov_d8 r2, c0\nmov r0, c0\nmov r0.r, r1.r\nmov r0.g, r2.g\n",
       {}, {{0, {0.8f, 0.8f, 0.6f, 1}}}, {0.2f, 0.1f, 0.6f}},
      {"_sat clamps the stored result", "", "ps.1.1\nadd_sat r1, c0, c0\nsub r0, r1, c1\n", {},
       {{0, {0.8f, 0.3f, 0.6f, 1}}, {1, {0.5f, 0.5f, 0.5f, 0}}}, {0.5f, 0.1f, 0.5f}},
      {"_bx2", "", "ps.1.1\nmov r0, c0_bx2\n", {}, {{0, {0.75f, 0.6f, 0.9f, 1}}}, {0.5f, 0.2f, 0.8f}},
      {"_bias", "", "ps.1.1\nmov r0, c0_bias\n", {}, {{0, {0.75f, 0.6f, 0.9f, 1}}}, {0.25f, 0.1f, 0.4f}},
      {"invert", "", "ps.1.1\nmov r0, 1-c0\n", {}, {{0, {0.25f, 0.6f, 0.9f, 1}}}, {0.75f, 0.4f, 0.1f}},
      {"negate", "", "ps.1.1\nadd r0, c1, -c0\n", {},
       {{0, {0.25f, 0.5f, 0.1f, 0}}, {1, {0.5f, 0.75f, 0.6f, 1}}}, {0.25f, 0.25f, 0.5f}},
      {"negated _bx2", "", "ps.1.1\nadd r0, c1, -c0_bx2\n", {},
       {{0, {0.75f, 0.6f, 0.55f, 1}}, {1, {0.75f, 0.5f, 0.3f, 1}}}, {0.25f, 0.3f, 0.2f}},
      {"ps_1_4 _x2 source", "", "ps.1.4\nmov r0, c0_x2\n", {}, {{0, {0.2f, 0.3f, 0.4f, 1}}}, {0.4f, 0.6f, 0.8f}},
      {"dp3 fills every channel", "", "ps.1.1\ndp3 r0, c0, c1\n", {},
       {{0, {0.5f, 0.5f, 0.5f, 0}}, {1, {0.2f, 0.3f, 0.4f, 0.9f}}}, {0.45f, 0.45f, 0.45f}},
      {"dp4", "", "ps.1.2\ndp4 r0, c0, c1\n", {},
       {{0, {0.5f, 0.5f, 0.5f, 0.5f}}, {1, {0.2f, 0.3f, 0.4f, 0.3f}}}, {0.6f, 0.6f, 0.6f}},
      {"lrp", "", "ps.1.1\nlrp r0, c0, c1, c2\n", {},
       {{0, {0.25f, 0.5f, 1, 1}}, {1, {0.8f, 0.8f, 0.8f, 1}}, {2, {0.4f, 0.4f, 0.4f, 1}}}, {0.5f, 0.6f, 0.8f}},
      {"cnd above one half", "", "ps.1.1\nmov r0, c0\ncnd r0, r0.a, c1, c2\n", {},
       {{0, {0, 0, 0, 0.75f}}, {1, {0.9f, 0.8f, 0.7f, 1}}, {2, {0.1f, 0.2f, 0.3f, 1}}}, {0.9f, 0.8f, 0.7f}},
      {"cnd at one half takes the second", "", "ps.1.1\nmov r0, c0\ncnd r0, r0.a, c1, c2\n", {},
       {{0, {0, 0, 0, 0.5f}}, {1, {0.9f, 0.8f, 0.7f, 1}}, {2, {0.1f, 0.2f, 0.3f, 1}}}, {0.1f, 0.2f, 0.3f}},
      {"cmp per component", "", "ps.1.2\ncmp r0, c0, c1, c2\n", {},
       {{0, {-0.5f, 0, 0.5f, 1}}, {1, {1, 1, 1, 1}}, {2, {0.2f, 0.2f, 0.2f, 0.2f}}}, {0.2f, 1, 1}},
      {"co-issued pair reads before either writes", "",
       "ps.1.4\nmov r0, c0\nmul r0.rgb, r0, c1\n+mov r0.a, r0.r\nmov r0.rgb, r0.a\n", {},
       {{0, {0.6f, 0.2f, 0.2f, 1}}, {1, {0.5f, 0.5f, 0.5f, 1}}}, {0.6f, 0.6f, 0.6f}},
      {"write mask", "", "ps.1.4\nmov r0, c0\nmov r0.g, c1\n", {},
       {{0, {0.1f, 0.2f, 0.3f, 1}}, {1, {0.9f, 0.8f, 0.7f, 1}}}, {0.1f, 0.8f, 0.3f}},
      {"def wins over the sent constant", "", "ps.1.1\ndef c2, 0.25, 0.5, 0.75, 1\nmov r0, c2\n", {},
       {{2, {1, 1, 1, 1}}}, {0.25f, 0.5f, 0.75f}},
      {"v0 is the vertex colour", "", "ps.1.1\nmov r0, v0\n", {}, {}, {0.2f, 0.4f, 0.8f}},
  });
}

TEST_F(AsmDraw, PixelArithmeticOfPs20) {
  // ps_2_0 programs end with mov oC0. Traced: rcp 4 = 0.25, rsq 4 = 0.5, exp -2 = 0.25; log of
  // |-1.4142135| = 0.5, pow of |-0.25| to 0.5 = 0.5, frc 2.75 = 0.75; dp2add gives 0.5 x 0.5 +
  // 0.25 x 1 + 0.1 = 0.6; m3x3 gives 0.5 x 0.2, 0.25 x 0.4 and 1 x 0.5; cmp picks c5 where c4 is 0
  // or more, so -1 gives 0.1 and 0 gives 0.9.
  run({
      {"swizzle", "", "ps_2_0\nmov r0, c0.wzyx\nmov oC0, r0\n", {}, {{0, {0.2f, 0.4f, 0.6f, 0.8f}}},
       {0.8f, 0.6f, 0.4f}},
      {"rcp rsq exp", "",
       "ps_2_0\ndef c4, 4, 0.25, 0.5, -2\nrcp r0.r, c4.x\nrsq r0.g, c4.x\nexp r0.b, c4.w\nmov r0.a, c4.z\nmov oC0, r0\n",
       {}, {}, {0.25f, 0.5f, 0.25f}},
      {"log of |x|, pow of |x|, frc", "",
       "ps_2_0\ndef c4, -1.4142135, -0.25, 0.5, 2.75\nlog r0.r, c4.x\npow r0.g, c4.y, c4.z\nfrc r0.b, c4.w\n"
       "mov oC0, r0\n",
       {}, {}, {0.5f, 0.5f, 0.75f}},
      {"nrm", "", "ps_2_0\ndef c4, 3, 4, 0, 7\nnrm r0, c4\nmov oC0, r0\n", {}, {}, {0.6f, 0.8f, 0}},
      {"crs", "", "ps_2_0\ndef c4, 1, 0, 0, 0\ndef c5, 0, 1, 0, 0\ncrs r0.xyz, c4, c5\nmov r0.w, c4.x\nmov oC0, r0\n",
       {}, {}, {0, 0, 1}},
      {"dp2add", "",
       "ps_2_0\ndef c4, 0.5, 0.25, 9, 9\ndef c5, 0.5, 1, 9, 9\ndef c6, 0.1, 0, 0, 0\ndp2add r0, c4, c5, c6.x\n"
       "mov oC0, r0\n",
       {}, {}, {0.6f, 0.6f, 0.6f}},
      {"sincos", "",
       "ps_2_0\ndef c4, 1.0471976, 0, 0, 0\ndef c5, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668\n"
       "def c6, -0.020833334, -0.12500000, 1.0, 0.50000000\nsincos r0.xy, c4.x, c5, c6\nmov r0.zw, c4.y\nmov oC0, r0\n",
       {}, {}, {0.5f, 0.8660254f, 0}},
      {"min max abs", "",
       "ps_2_0\ndef c4, 0.3, 0.7, -0.4, 0\ndef c5, 0.5, 0.5, 0.5, 0\nmin r0.r, c4.x, c5.x\nmax r0.g, c4.y, c5.y\n"
       "abs r0.b, c4.z\nmov oC0, r0\n",
       {}, {}, {0.3f, 0.7f, 0.4f}},
      {"m3x3 reads three constant rows", "", "ps_2_0\ndef c4, 0.5, 0.25, 1, 0\nm3x3 r0.xyz, c4, c0\nmov r0.w, c4.x\nmov oC0, r0\n",
       {}, {{0, {0.2f, 0, 0, 0}}, {1, {0, 0.4f, 0, 0}}, {2, {0, 0, 0.5f, 0}}}, {0.1f, 0.1f, 0.5f}},
      {"cmp", "", "ps_2_0\ndef c4, -1, 0, 1, 0\ndef c5, 0.9, 0.9, 0.9, 0\ndef c6, 0.1, 0.1, 0.1, 0\ncmp r0, c4, c5, c6\nmov oC0, r0\n",
       {}, {}, {0.1f, 0.9f, 0.9f}},
      {"lrp and mad", "", "ps_2_0\nlrp r0, c0, c1, c2\nmad r0.b, r0.b, c3.x, c3.y\nmov oC0, r0\n", {},
       {{0, {0.25f, 0.5f, 1, 1}}, {1, {0.8f, 0.8f, 0.8f, 1}}, {2, {0.4f, 0.4f, 0.4f, 1}}, {3, {0.5f, 0.1f, 0, 0}}},
       {0.5f, 0.6f, 0.5f}},
      {"colour input", "", "ps_2_0\ndcl v0\nmov oC0, v0\n", {}, {}, {0.2f, 0.4f, 0.8f}},
  });
}

// Traced against the gradient read at set 0, colour (0.25, 0.75, 0.5): texreg2ar of (0.3, 0.9, 0,
// 1) reads at (1, 0.3); texm3x2 dots rows (0.5, 0, 0) and (0, 0, 1) with that colour, giving
// (0.125, 0.5); texdp3 gives 0.25 + 0.25 = 0.5; _dw divides (0.8, 0.4) by w = 2 into (0.4, 0.2);
// _dz divides by z = 0.5 into (0.8, 0.4), and its blue is not checked.
TEST_F(AsmDraw, TextureInstructionsReadTheRightStageAndCoordinates) {
  // The gradient's red is u and green is v; the quad's set 0 is (0.25, 0.75) and sets 1 to 3
  // are the vertex constants c1 to c3.
  run({
      {"tex reads stage 0 at set 0", "", "ps.1.1\ntex t0\nmov r0, t0\n", {}, {}, {0.25f, 0.75f, 0.5f}},
      {"texcoord clamps to [0, 1]", "", "ps.1.1\ntexcoord t1\nmov r0, t1\n", {{1, {1.5f, 0.25f, -0.5f, 1}}}, {},
       {1, 0.25f, 0}},
      {"texreg2ar reads at (alpha, red)", "", "ps.1.1\ntexcoord t1\ntexreg2ar t2, t1\nmov r0, t2\n",
       {{1, {0.3f, 0.9f, 0, 1}}}, {}, {1, 0.3f, 0.5f}},
      {"texreg2gb reads at (green, blue)", "", "ps.1.1\ntexcoord t1\ntexreg2gb t2, t1\nmov r0, t2\n",
       {{1, {0.3f, 0.9f, 0, 1}}}, {}, {0.9f, 0, 0.5f}},
      {"texreg2rgb reads at (red, green)", "", "ps.1.2\ntexcoord t1\ntexreg2rgb t2, t1\nmov r0, t2\n",
       {{1, {0.3f, 0.9f, 0, 1}}}, {}, {0.3f, 0.9f, 0.5f}},
      {"texm3x2pad and texm3x2tex", "", "ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2\n",
       {{1, {0.5f, 0, 0, 1}}, {2, {0, 0, 1, 1}}}, {}, {0.125f, 0.5f, 0.5f}},
      {"texm3x3pad and texm3x3", "", "ps.1.2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3\n",
       {{1, {1, 0, 0, 1}}, {2, {0, 0.5f, 0, 1}}, {3, {0, 0, 1, 1}}}, {}, {0.25f, 0.375f, 0.5f}},
      {"texdp3", "", "ps.1.2\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n", {{1, {1, 0, 0.5f, 1}}}, {}, {0.5f, 0.5f, 0.5f}},
      {"texdp3tex reads at (dot, 0)", "", "ps.1.2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n", {{1, {1, 0, 0.5f, 1}}},
       {}, {0.5f, 0, 0.5f}},
      {"ps_1_4 texld with _dw", "", "ps.1.4\ntexld r1, t1_dw.xyw\nmov r0, r1\n", {{1, {0.8f, 0.4f, 0, 2}}}, {},
       {0.4f, 0.2f, 0.5f}},
      {"ps_1_4 texcrd then a dependent read", "", "ps.1.4\ntexcrd r0.rgb, t1\nphase\ntexld r2, r0\nmov r0, r2\n",
       {{1, {0.6f, 0.3f, 0, 1}}}, {}, {0.6f, 0.3f, 0.5f}},
      {"ps_1_4 texcrd with _dz", "", "ps.1.4\ntexcrd r0.rgb, t1_dz.xyz\n", {{1, {0.4f, 0.2f, 0.5f, 1}}}, {},
       {0.8f, 0.4f, -1}},
      {"ps_2_0 texld on a declared sampler", "", "ps_2_0\ndcl t0\ndcl_2d s2\ntexld r0, t0, s2\nmov oC0, r0\n", {}, {},
       {0.25f, 0.75f, 0.5f}},
      {"ps_2_0 texldp divides by w", "", "ps_2_0\ndcl t1\ndcl_2d s0\ntexldp r0, t1, s0\nmov oC0, r0\n",
       {{1, {0.8f, 0.4f, 0, 2}}}, {}, {0.4f, 0.2f, 0.5f}},
  });
}

// The same white pixel program in three models; texkill must discard pixels where set 0 has a
// negative component and keep the rest.
TEST_F(AsmDraw, TexkillDiscardsWhereACoordinateIsNegative) {
  const char* pixels[] = {"ps.1.1\ntexkill t0\nmov r0, c0\n", "ps.1.4\ntexkill t0\nmov r0, c0\n",
                          "ps_2_0\ndcl t0\ntexkill t0\nmov oC0, c0\n"};
  for (const char* pixel : pixels) {
    SCOPED_TRACE(pixel);
    AsmConstantSetter* setter = new AsmConstantSetter();
    // c0 is white, so a pixel that survives texkill reads 0xFFFFFF.
    setter->pixel = {{0, {1, 1, 1, 1}}};
    int type = loadArbPair(translatedOrFail(kPassVertex, 0), translatedOrFail(pixel, 1), setter);
    setter->drop();
    ASSERT_GT(type, 0);
    FrameImage frame;
    drawAsmQuad(asmTestMaterial(type, texture), &frame, -1.0f, 1.0f, 0.5f);  // u from -1 to 1
    // Column 8 lies where u is negative, so the pixel is discarded and the frame keeps black
    // there; the alpha byte is masked off before comparing.
    EXPECT_EQ(framePixel(&frame, 8, 32) & 0xFFFFFF, 0x000000u);
    // Column 56 lies where u is positive, so the program runs and writes c0's white.
    EXPECT_EQ(framePixel(&frame, 56, 32) & 0xFFFFFF, 0xFFFFFFu);
  }
}

TEST_F(AsmDraw, VertexArithmeticAndMatrices) {
  const float pi = 3.14159265f;
  // The expectations fit a v1 of (0.5, 0.25, 1) with w 1: m4x4 red is 0.2 x 0.5 + 0.1 x 1 = 0.2,
  // while m3x2 drops the w term, 0.2 x 0.5 = 0.1. Others: lit of (0.5, 0.5, 0, 2) gives (1, 0.5,
  // 0.25, 1) before the yzxw swizzle; dst gives (1, 0.4, 0.3, 0.6) before the multiply; rsq of -4
  // uses |x| for 0.5; frc of -0.25 is 0.75; sgn of (-3, 0, 2) is (-1, 0, 1), mapped by x 0.5 + 0.5
  // to (0, 0.5, 1).
  run({
      {"m4x4 transforms by four rows", vertexProgram("vs_1_1", "dcl_normal v1\nm4x4 r0, v1, c0\nmov oD0, r0\n"), "",
       {{0, {0.2f, 0, 0, 0.1f}}, {1, {0, 0.4f, 0, 0}}, {2, {0, 0, 0.5f, 0}}, {3, {0, 0, 0, 1}}}, {},
       {0.2f, 0.1f, 0.5f}},
      {"m4x3", vertexProgram("vs_1_1", "dcl_normal v1\nmov r0, c8\nm4x3 r0.xyz, v1, c0\nmov oD0, r0\n"), "",
       {{0, {0.2f, 0, 0, 0.1f}}, {1, {0, 0.4f, 0, 0}}, {2, {0, 0, 0.5f, 0}}, {8, {0.9f, 0.9f, 0.9f, 1}}}, {},
       {0.2f, 0.1f, 0.5f}},
      {"m3x2 leaves z", vertexProgram("vs_1_1", "dcl_normal v1\nmov r0, c8\nm3x2 r0.xy, v1, c0\nmov oD0, r0\n"), "",
       {{0, {0.2f, 0, 0, 0.1f}}, {1, {0, 0.4f, 0, 0}}, {8, {0.9f, 0.9f, 0.9f, 1}}}, {}, {0.1f, 0.1f, 0.9f}},
      {"m3x3 and m3x4 use three components", vertexProgram("vs_1_1", "dcl_normal v1\nm3x4 r0, v1, c0\nm3x3 r1, v1, c0\nadd oD0, r0, r1\n"),
       "", {{0, {0.2f, 0, 0, 0.5f}}, {1, {0, 0.4f, 0, 0}}, {2, {0, 0, 0.2f, 0}}, {3, {0, 0, 0, 1}}}, {},
       {0.2f, 0.2f, 0.4f}},
      {"def wins over the sent constant", vertexProgram("vs_1_1", "def c5, 0.1, 0.2, 0.3, 1\nmov oD0, c5\n"), "",
       {{5, {0.9f, 0.9f, 0.9f, 1}}}, {}, {0.1f, 0.2f, 0.3f}},
      {"two constants in one instruction", vertexProgram("vs_1_1", "mad oD0, c0, c1, c2\n"), "",
       {{0, {0.5f, 0.5f, 0.5f, 1}}, {1, {0.2f, 0.4f, 0.6f, 1}}, {2, {0.1f, 0.1f, 0.1f, 0}}}, {}, {0.2f, 0.3f, 0.4f}},
      {"negate and swizzle", vertexProgram("vs_1_1", "mov oD0, -c0.zyxw\n"), "", {{0, {-0.2f, -0.4f, -0.6f, -1}}}, {},
       {0.6f, 0.4f, 0.2f}},
      {"write mask", vertexProgram("vs_1_1", "mov r0, c0\nmov r0.y, c1\nmov oD0, r0\n"), "",
       {{0, {0.1f, 0.2f, 0.3f, 1}}, {1, {0.9f, 0.8f, 0.7f, 1}}}, {}, {0.1f, 0.8f, 0.3f}},
      {"lit", vertexProgram("vs_1_1", "lit r0, c0\nmov oD0, r0.yzxw\n"), "", {{0, {0.5f, 0.5f, 0, 2}}}, {},
       {0.5f, 0.25f, 1}},
      {"dst", vertexProgram("vs_1_1", "dst r0, c0, c1\nmul oD0, r0, c2\n"), "",
       {{0, {9, 0.5f, 0.3f, 9}}, {1, {9, 0.8f, 9, 0.6f}}, {2, {0.5f, 1, 1, 1}}}, {}, {0.5f, 0.4f, 0.3f}},
      {"expp and logp of vs_1_1",
       vertexProgram("vs_1_1", "expp r0, c0.x\nlogp r1, c0.y\nmov r2.x, r0.y\nmul r2.y, r1.y, c1.x\n"
                               "mul r2.z, r0.z, c1.y\nmov oD0, r2\n"),
       "", {{0, {1.5f, 3, 0, 0}}, {1, {0.5f, 0.25f, 0, 0}}}, {}, {0.5f, 0.75f, 0.7071f}},
      {"exp and log", vertexProgram("vs_2_0", "exp r0.x, c0.x\nlog r0.y, c0.y\nmul r0.y, r0.y, c1.x\nmov r0.z, c1.y\nmov oD0, r0\n"),
       "", {{0, {-1, -4, 0, 0}}, {1, {0.25f, 0.3f, 0, 0}}}, {}, {0.5f, 0.5f, 0.3f}},
      {"sge slt", vertexProgram("vs_1_1", "sge r0.x, c0.x, c1.x\nslt r0.y, c0.y, c1.y\nsge r0.z, c0.z, c1.z\nmov oD0, r0\n"),
       "", {{0, {0.5f, 0.2f, 0.4f, 0}}, {1, {0.5f, 0.5f, 0.5f, 0}}}, {}, {1, 1, 0}},
      {"rcp rsq", vertexProgram("vs_1_1", "rcp r0.x, c0.x\nrsq r0.y, c0.y\nrsq r0.z, c0.z\nmov oD0, r0\n"), "",
       {{0, {4, 16, -4, 0}}}, {}, {0.25f, 0.25f, 0.5f}},
      {"frc", vertexProgram("vs_1_1", "frc r0, c0\nmov oD0, r0\n"), "", {{0, {1.25f, -0.25f, 2.5f, 0}}}, {},
       {0.25f, 0.75f, 0.5f}},
      {"min max", vertexProgram("vs_1_1", "min r0.xy, c0, c1\nmax r0.z, c0, c1\nmov oD0, r0\n"), "",
       {{0, {0.3f, 0.7f, 0.2f, 0}}, {1, {0.5f, 0.5f, 0.5f, 0}}}, {}, {0.3f, 0.5f, 0.5f}},
      {"sincos", vertexProgram("vs_2_0", "sincos r0.xy, c0.x, c4, c5\nmov r0.z, c1.x\nmov oD0, r0\n"), "",
       {{0, {pi / 3 + 4 * pi, 0, 0, 0}}, {1, {0.25f, 0, 0, 0}}}, {}, {0.5f, 0.8660254f, 0.25f}},
      {"sincos of a negative angle", vertexProgram("vs_2_0", "sincos r0.xy, c0.x, c4, c5\nmov r0.z, c1.x\nmov oD0, r0\n"),
       "", {{0, {-5 * pi / 3, 0, 0, 0}}, {1, {0.25f, 0, 0, 0}}}, {}, {0.5f, 0.8660254f, 0.25f}},
      {"sgn", vertexProgram("vs_2_0", "sgn r0, c0, r1, r2\nmad oD0, r0, c1.x, c1.x\n"), "",
       {{0, {-3, 0, 2, 0}}, {1, {0.5f, 0, 0, 0}}}, {}, {0, 0.5f, 1}},
      {"lrp", vertexProgram("vs_2_0", "lrp r0, c0, c1, c2\nmov oD0, r0\n"), "",
       {{0, {0.25f, 0.5f, 1, 1}}, {1, {0.8f, 0.8f, 0.8f, 1}}, {2, {0.4f, 0.4f, 0.4f, 1}}}, {}, {0.5f, 0.6f, 0.8f}},
      {"nrm", vertexProgram("vs_2_0", "nrm r0, c0\nmov oD0, r0\n"), "", {{0, {3, 4, 0, 1}}}, {}, {0.6f, 0.8f, 0}},
      {"pow of |x| and abs", vertexProgram("vs_2_0", "pow r0.x, c0.x, c0.y\nabs r0.yz, c1\nmov oD0, r0\n"), "",
       {{0, {-0.25f, 0.5f, 0, 0}}, {1, {0, -0.3f, -0.7f, 0}}}, {}, {0.5f, 0.3f, 0.7f}},
      {"crs", vertexProgram("vs_2_0", "crs r0.xyz, c0, c1\nmov oD0, r0\n"), "",
       {{0, {0, 1, 0, 0}}, {1, {0, 0, 1, 0}}}, {}, {1, 0, 0}},
  });
}

TEST_F(AsmDraw, VertexAddressRegisterAndRelativeConstants) {
  // With c0.x = 1.7, vs_1_1 mov a0 gives 1 and reads c[3] (0.2), while vs_2_0 mova gives 2 and
  // reads c[4] (0.6). With a0 = 1, c[a0.x + 100] reads c101 and c[a0.x - 1] reads c0, whose z 0.45
  // becomes blue; with a0 = 2, c[a0.x + 4] reads the def constant c6.
  run({
      {"vs_1_1 mov a0 rounds down", vertexProgram("vs_1_1", "mov a0.x, c0.x\nmov oD0, c[a0.x + 2]\n"), "",
       {{0, {1.7f, 0, 0, 0}}, {3, {0.2f, 0.2f, 0.2f, 1}}, {4, {0.6f, 0.6f, 0.6f, 1}}}, {}, {0.2f, 0.2f, 0.2f}},
      {"vs_2_0 mova rounds to nearest", vertexProgram("vs_2_0", "mova a0.x, c0.x\nmov oD0, c[a0.x + 2]\n"), "",
       {{0, {1.7f, 0, 0, 0}}, {3, {0.2f, 0.2f, 0.2f, 1}}, {4, {0.6f, 0.6f, 0.6f, 1}}}, {}, {0.6f, 0.6f, 0.6f}},
      {"offsets past 63 and below the index",
       vertexProgram("vs_1_1", "mov a0.x, c0.x\nmov r0, c[a0.x + 100]\nmov r1, c[a0.x - 1]\nmov r0.z, r1.z\nmov oD0, r0\n"),
       "", {{0, {1, 0, 0.45f, 0}}, {101, {0.3f, 0.6f, 0.9f, 1}}}, {}, {0.3f, 0.6f, 0.45f}},
      {"vs_2_0 indexes with a0.y", vertexProgram("vs_2_0", "mova a0.xy, c0\nmov oD0, c[a0.y + 1]\n"), "",
       {{0, {0, 2.2f, 0, 0}}, {3, {0.2f, 0.3f, 0.4f, 1}}}, {}, {0.2f, 0.3f, 0.4f}},
      {"relative read of a def constant", vertexProgram("vs_1_1", "def c6, 0.7, 0.6, 0.5, 1\nmov a0.x, c0.x\nmov oD0, c[a0.x + 4]\n"),
       "", {{0, {2, 0, 0, 0}}}, {}, {0.7f, 0.6f, 0.5f}},
  });
}

TEST_F(AsmDraw, VertexInputsBindByUsageAndOutputsReachThePixelProgram) {
  // In the first case the colour sits in v3, set 0 in v7 and the normal in v9: blue 0.8 is the
  // vertex colour's, red 0.25 is u of set 0 and green 0.25 is the normal's y. Without dcl lines
  // the expectations put the colour in v2, set 0's v (0.75) in v3.y and that 0.25 in v1.y.
  run({
      {"inputs by dcl usage, any register",
       "vs_1_1\ndcl_position v0\ndcl_texcoord0 v7\ndcl_color v3\ndcl_normal v9\nmov oPos, v0\nmov r0, v3\n"
       "mov r0.x, v7.x\nmov r0.y, v9.y\nmov oD0, r0\n",
       "", {}, {}, {0.25f, 0.25f, 0.8f}},
      {"undeclared inputs follow the engine's layout", "vs.1.1\nmov oPos, v0\nmov r0, v2\nmov r0.x, v3.y\nmov r0.y, v1.y\nmov oD0, r0\n",
       "", {}, {}, {0.75f, 0.25f, 0.8f}},
      {"oT2 reaches texture coordinate set 2", vertexProgram("vs_1_1", "mov oT2, c0\n"), "ps.1.1\ntexcoord t2\nmov r0, t2\n",
       {{0, {0.3f, 0.6f, 0.9f, 1}}}, {}, {0.3f, 0.6f, 0.9f}},
      {"oD1 reaches v1", vertexProgram("vs_1_1", "mov oD1, c0\nmov oD0, c1\n"), "ps.1.1\nmov r0, v1\n",
       {{0, {0.3f, 0.6f, 0.9f, 1}}, {1, {0, 0, 0, 1}}}, {}, {0.3f, 0.6f, 0.9f}},
  });
}

}  // namespace
