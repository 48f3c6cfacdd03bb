// The compiler child's answer as bytes: everything written is read back, and bytes that are
// not a whole answer are refused without trusting their counts.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "shader_translation/hlsl_compiler_reply.h"

namespace {

// A reply with every field set, and each set differently.
HlslCompilerReply fullReply() {
  // Each field differs from its default and from the others, so a field written or read in the
  // wrong place shows up as a mismatch.
  HlslCompilerReply r;
  // A failed result is carried as a value of its own; the reader must not take it as a refusal of
  // the bytes.
  r.result = -1;
  r.errors = "main.hlsl:2: 'Q' : unknown variable\n";
  r.vertex.glsl = "#version 120\nvoid main()\n{\n}\n";
  // The two inputs have 4 and 2 components, so swapping entries or fields changes what is read.
  r.vertex.inputs = {{"POSITION", "volq_in_12", 4}, {"texcoord1", "volq_in_13", 2}};
  r.vertex.outputs = {{"POSITION", "volq_out_20", 4}};
  r.vertex.samplers = {{"sampler", "_sampler", 3}};
  // The second constant starts at float 7 and has 3 floats; the range test moves its start to
  // 1021, where it ends at 1024 and is taken, and to 1022, where it would end at 1025 and is
  // refused.
  r.vertex.constants = {{"World", 0, "volq_vs0_World", HLSL_CONSTANT_FLOAT, 0, 16},
                        {"Lights", 0, "volq_vs1_Lights[1].colour", HLSL_CONSTANT_INT, 7, 3}};
  // The first matrix has 4 rows; the range test accepts an array of 85 (340 rows) and refuses 86
  // (344 rows).
  r.vertex.splitMatrices = {{"volq_vs2_M", 4, 3, 0}, {"volq_vs3_N", 2, 3, 5}};
  // The explicit length 16 keeps the zero byte ("with a zero" 11, the zero 1, "byte" 4); code that
  // stopped at the first zero would drop "byte" and fail the round trip.
  r.pixel.glsl = std::string("with a zero\0byte", 16);
  r.pixel.inputs = {{"COLOR", "volq_in_5", 3}};
  r.pixel.outputs = {{"SV_Target", "volq_out_6", 1}, {"DEPTH", "volq_out_7", 1}};
  // -1 is the lowest register index taken; the range test refuses -2.
  r.pixel.samplers = {{"colourMap", "colourMap", -1}, {"bumps", "bumps", 0}};
  // A sampler constant with an empty uniform name and no floats, values at the low end of what is
  // accepted.
  r.pixel.constants = {{"colourMap", 1, "", HLSL_CONSTANT_SAMPLER, 0, 0}, {"on", 1, "volq_ps0_on", HLSL_CONSTANT_BOOL, 0, 1}};
  return r;
}

// Compares semantic, global and component count entry by entry; the size ASSERT returns only from
// this helper, so the caller's later comparisons still run.
void expectSameVariables(const std::vector<HlslInterfaceVariable>& a, const std::vector<HlslInterfaceVariable>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].semantic, b[i].semantic);
    EXPECT_EQ(a[i].global, b[i].global);
    EXPECT_EQ(a[i].components, b[i].components);
  }
}

// Compares every field of each list of one stage, so a field lost in either direction fails here
// and not only in the byte comparison.
void expectSameStage(const HlslCompiledStage& a, const HlslCompiledStage& b) {
  EXPECT_EQ(a.glsl, b.glsl);
  expectSameVariables(a.inputs, b.inputs);
  expectSameVariables(a.outputs, b.outputs);
  ASSERT_EQ(a.samplers.size(), b.samplers.size());
  for (size_t i = 0; i < a.samplers.size(); ++i) {
    EXPECT_EQ(a.samplers[i].hlslName, b.samplers[i].hlslName);
    EXPECT_EQ(a.samplers[i].glslName, b.samplers[i].glslName);
    EXPECT_EQ(a.samplers[i].registerIndex, b.samplers[i].registerIndex);
  }
  ASSERT_EQ(a.constants.size(), b.constants.size());
  for (size_t i = 0; i < a.constants.size(); ++i) {
    EXPECT_EQ(a.constants[i].name, b.constants[i].name);
    EXPECT_EQ(a.constants[i].pixel, b.constants[i].pixel);
    EXPECT_EQ(a.constants[i].uniform, b.constants[i].uniform);
    EXPECT_EQ(a.constants[i].kind, b.constants[i].kind);
    EXPECT_EQ(a.constants[i].first, b.constants[i].first);
    EXPECT_EQ(a.constants[i].floats, b.constants[i].floats);
  }
  ASSERT_EQ(a.splitMatrices.size(), b.splitMatrices.size());
  for (size_t i = 0; i < a.splitMatrices.size(); ++i) {
    EXPECT_EQ(a.splitMatrices[i].name, b.splitMatrices[i].name);
    EXPECT_EQ(a.splitMatrices[i].rows, b.splitMatrices[i].rows);
    EXPECT_EQ(a.splitMatrices[i].columns, b.splitMatrices[i].columns);
    EXPECT_EQ(a.splitMatrices[i].arraySize, b.splitMatrices[i].arraySize);
  }
}

// Round trip of the full reply: read back field by field, then written again and compared byte for
// byte.
TEST(HlslCompilerReply, EveryFieldComesBack) {
  HlslCompilerReply sent = fullReply();
  std::string bytes;
  writeHlslCompilerReply(sent, &bytes);
  HlslCompilerReply received;
  ASSERT_EQ(readHlslCompilerReply(bytes.data(), bytes.size(), &received), 0);
  EXPECT_EQ(received.result, sent.result);
  EXPECT_EQ(received.errors, sent.errors);
  expectSameStage(received.vertex, sent.vertex);
  expectSameStage(received.pixel, sent.pixel);
  // What is read writes the same bytes again: no field is written without being read.
  std::string again;
  writeHlslCompilerReply(received, &again);
  EXPECT_EQ(again, bytes);
}

// Every strict prefix of a whole reply, from zero bytes up, must be refused, and each refusal must
// empty the errors left by the previous read ("stale" is set before each call).
TEST(HlslCompilerReply, BytesThatAreNoWholeReplyAreRefused) {
  std::string bytes;
  writeHlslCompilerReply(fullReply(), &bytes);
  HlslCompilerReply received;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    received.errors = "stale";
    EXPECT_EQ(readHlslCompilerReply(bytes.data(), cut, &received), -1) << cut;
    EXPECT_EQ(received.errors, "") << cut;
  }
  // One extra byte after a whole reply is refused too, so the reader must use exactly the length
  // it is given.
  EXPECT_EQ(readHlslCompilerReply((bytes + "x").data(), bytes.size() + 1, &received), -1);
  // Counts and lengths that claim more than there is: 2^31 - 1 inputs, a negative length.
  std::string lying;
  // A default reply has every string empty and every list empty, so each field is just a 4-byte
  // count: result at 0, the errors length at 4, the vertex GLSL length at 8 and the vertex input
  // count at 12.
  writeHlslCompilerReply(HlslCompilerReply(), &lying);
  std::string manyInputs = lying;
  // 0x7FFFFFFF inputs claimed with no bytes after them; the reader must see the shortfall before
  // it makes room for that many.
  manyInputs.replace(12, 4, "\xFF\xFF\xFF\x7F", 4);  // after result, errors and the vertex GLSL
  EXPECT_EQ(readHlslCompilerReply(manyInputs.data(), manyInputs.size(), &received), -1);
  std::string negativeLength = lying;
  // All bits set reads as -1 as a signed 32-bit length.
  negativeLength.replace(4, 4, "\xFF\xFF\xFF\xFF", 4);  // the errors' length
  EXPECT_EQ(readHlslCompilerReply(negativeLength.data(), negativeLength.size(), &received), -1);
}

// A whole reply holding a number that no translation makes, and that the program would go out
// of its bounds with (reading constants' floats, writing matrices' rows), is refused; the
// numbers at the ends of each range are taken.
TEST(HlslCompilerReply, NumbersOutOfTheirRangeAreRefused) {
  // Each case changes one field of a fresh full reply; rows expecting 0 are the ends of each range
  // and must still be read.
  typedef HlslCompilerReply R;
  typedef std::function<void(R*)> Change;
  // A named change and the result readHlslCompilerReply must give for it; the name is printed on
  // failure.
  const struct {
    const char* what;
    Change change;
    int expected;
  } cases[] = {
      {"no components", [](R* r) { r->vertex.inputs[0].components = 0; }, -1},
      {"five components", [](R* r) { r->pixel.outputs[1].components = 5; }, -1},
      {"one and four components",
       [](R* r) {
         // 1 and 4 are the ends of the components range; 0 and 5 are refused above.
         r->vertex.inputs[0].components = 1;
         r->pixel.inputs[0].components = 4;
       },
       0},
      {"a register below none", [](R* r) { r->vertex.samplers[0].registerIndex = -2; }, -1},
      {"a kind beyond the sampler", [](R* r) { r->vertex.constants[0].kind = HLSL_CONSTANT_SAMPLER + 1; }, -1},
      {"a negative kind", [](R* r) { r->pixel.constants[1].kind = -1; }, -1},
      {"neither program", [](R* r) { r->vertex.constants[1].pixel = 2; }, -1},
      {"a first float far before the first", [](R* r) { r->vertex.constants[0].first = -1000000; }, -1},
      {"negative floats", [](R* r) { r->vertex.constants[0].floats = -1; }, -1},
      {"floats beyond the registers", [](R* r) { r->vertex.constants[1].first = 1022; }, -1},
      {"floats whose end wraps",
       [](R* r) {
         // INT_MAX plus INT_MAX wraps to a negative sum in 32-bit arithmetic, so a check that adds
         // first and floats before comparing would let this through.
         r->vertex.constants[1].first = INT_MAX;
         r->vertex.constants[1].floats = INT_MAX;
       },
       -1},
      {"the last floats of the registers", [](R* r) { r->vertex.constants[1].first = 1021; }, 0},
      {"no rows", [](R* r) { r->vertex.splitMatrices[0].rows = 0; }, -1},
      {"five rows", [](R* r) { r->vertex.splitMatrices[0].rows = 5; }, -1},
      {"no columns", [](R* r) { r->vertex.splitMatrices[1].columns = 0; }, -1},
      {"five columns", [](R* r) { r->vertex.splitMatrices[1].columns = 5; }, -1},
      {"a negative array", [](R* r) { r->vertex.splitMatrices[1].arraySize = -1; }, -1},
      {"an array of more rows than registers", [](R* r) { r->vertex.splitMatrices[0].arraySize = 86; }, -1},
      {"an array whose rows wrap", [](R* r) { r->vertex.splitMatrices[0].arraySize = INT_MAX; }, -1},
      {"an array that fills the registers", [](R* r) { r->vertex.splitMatrices[0].arraySize = 85; }, 0},
  };
  // The reply is written by the real writer, so the bytes are well formed and only the changed
  // number can cause a refusal.
  for (const auto& c : cases) {
    HlslCompilerReply sent = fullReply();
    c.change(&sent);
    std::string bytes;
    writeHlslCompilerReply(sent, &bytes);
    HlslCompilerReply received;
    EXPECT_EQ(readHlslCompilerReply(bytes.data(), bytes.size(), &received), c.expected) << c.what;
    // Errors are checked only on refusal, where they must be empty; an accepted reply keeps
    // fullReply's message.
    if (c.expected != 0) EXPECT_EQ(received.errors, "") << c.what;
  }
}

}  // namespace
