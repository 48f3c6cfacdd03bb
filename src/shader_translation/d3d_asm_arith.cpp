// d3d_asm_arith: arithmetic, matrix and address instructions as ARB program lines.
// Instructions without an ARB twin (lrp, sincos and sgn in vertex programs, nrm, dp2add,
// cnd) are built from several ARB instructions into scratch temporaries first.
#include <cmath>

#include "shader_translation/d3d_asm_arb.h"

namespace {

const double kPi = 3.14159265358979323846;

// Rows and dot product of the matrix instructions.
struct MatrixShape {
  int opcode;
  int rows;
  const char* dot;
};
// Example: m4x3 writes 3 rows, each a DP4, into x, y and z.
const MatrixShape kMatrices[] = {
    {kOpM4x4, 4, "DP4"}, {kOpM4x3, 3, "DP4"}, {kOpM3x4, 4, "DP3"},
    {kOpM3x3, 3, "DP3"}, {kOpM3x2, 2, "DP3"},
};

// Instructions that are one ARB instruction with the same operands.
struct DirectOp {
  int opcode;
  const char* arb;
};
// These ARB opcodes take operands 1 onward unchanged, in Direct3D order.
const DirectOp kDirect[] = {
    {kOpAdd, "ADD"}, {kOpSub, "SUB"}, {kOpMul, "MUL"}, {kOpMad, "MAD"}, {kOpDp3, "DP3"},
    {kOpDp4, "DP4"}, {kOpMin, "MIN"}, {kOpMax, "MAX"}, {kOpSlt, "SLT"}, {kOpSge, "SGE"},
    {kOpFrc, "FRC"}, {kOpLit, "LIT"}, {kOpDst, "DST"}, {kOpAbs, "ABS"},
};

ArbSource readSource(ArbWriter* writer, const AsmInstruction& instruction, int index) {
  return arbReadOperand(writer, instruction.operands[index]);
}

// The component a scalar instruction reads: the last of the (expanded) swizzle, so a
// replicate swizzle gives its component and a plain register gives w.
ArbSource readScalar(ArbWriter* writer, const AsmInstruction& instruction, int index) {
  // Example: ".y" expands to yyyy and gives y, ".xy" gives y, and no swizzle gives w.
  return arbScalar(readSource(writer, instruction, index), 3);
}

ArbSource vectorLiteral(double x, double y, double z, double w) {
  ArbSource source;
  // The inline vector is a parameter kind, so the vertex rule counts it as one parameter.
  source.reg = "{" + arbFloat(x) + ", " + arbFloat(y) + ", " + arbFloat(z) + ", " + arbFloat(w) + "}";
  source.negate = 0;
  source.kind = kArbParam;
  return source;
}

int emitMatrix(ArbWriter* writer, const AsmInstruction& instruction, const MatrixShape& shape) {
  static const char kLetters[] = "xyzw";
  ArbSource vector = readSource(writer, instruction, 1);
  std::string result = arbScratch(writer);
  const AsmOperand& first = instruction.operands[2];
  // Constant matrices may reach c255 in vertex programs and c31 in pixel programs, temporaries
  // r11; e.g. m4x4 from c254 in a vertex program needs 258 and fails.
  int limit = first.file == kRegConst ? (writer->isVertex ? 256 : 32) : 12;
  // A relative first row is not range-checked here.
  if (!first.relative && first.index + shape.rows > limit) {
    arbFail(writer, "%s reads %d registers from %s%d, past the last one", asmOpcodeName(instruction.opcode),
            shape.rows, first.file == kRegConst ? "c" : "r", first.index);
    return -1;
  }
  // Only constant and temporary registers are accepted as the matrix source.
  if (first.file != kRegConst && first.file != kRegTemp) {
    arbFail(writer, "%s needs its matrix in constant or temporary registers", asmOpcodeName(instruction.opcode));
    return -1;
  }
  for (int row = 0; row < shape.rows; row++) {
    AsmOperand rowOperand = first;
    rowOperand.index += row;
    // Each row register is dotted with the vector into component `row` of the scratch result; a
    // relative row emits its own address load.
    arbOp(writer, shape.dot, result + "." + kLetters[row], {vector, arbReadOperand(writer, rowOperand)});
  }
  // Example: 3 rows give mask 7, limiting the write to xyz.
  arbWriteResultMasked(writer, instruction, (1 << shape.rows) - 1, "MOV", {arbTempSource(result)});
  return 0;
}

// sin and cos without ARB SIN/COS (vertex programs): reduce to [-pi, pi), halve, then
// Taylor series of the half angle and the double-angle formulas.
void emitVertexSinCos(ArbWriter* writer, const AsmInstruction& instruction) {
  ArbSource angle = readScalar(writer, instruction, 1);
  std::string a = arbScratch(writer), b = arbScratch(writer), c = arbScratch(writer);
  // The angle is scaled to turns and shifted by half a turn, so after FRC a.x*pi - pi/2 is half
  // the angle reduced to [-pi, pi).
  arbOp(writer, "MAD", a + ".x", {angle, arbLiteral(1.0 / (2.0 * kPi)), arbLiteral(0.5)});
  arbOp(writer, "FRC", a + ".x", {arbTempSource(a, ".x")});
  arbOp(writer, "MAD", a + ".x", {arbTempSource(a, ".x"), arbLiteral(kPi), arbLiteral(-kPi / 2.0)});
  // a.y holds h squared, the variable of both series.
  arbOp(writer, "MUL", a + ".y", {arbTempSource(a, ".x"), arbTempSource(a, ".x")});
  const double cosTerms[6] = {1.0, -1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800};
  const double sinTerms[6] = {1.0, -1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800};
  // Horner steps run on two lanes at once: b.x becomes the cosine series of h, and b.y becomes the
  // sine series divided by h.
  arbOp(writer, "MAD", b, {arbTempSource(a, ".y"), vectorLiteral(cosTerms[5], sinTerms[5], 0, 0),
                           vectorLiteral(cosTerms[4], sinTerms[4], 0, 0)});
  for (int term = 3; term >= 0; term--)
    arbOp(writer, "MAD", b, {arbTempSource(b), arbTempSource(a, ".y"),
                             vectorLiteral(cosTerms[term], sinTerms[term], 0, 0)});
  // Multiplying by h completes sin h.
  arbOp(writer, "MUL", b + ".y", {arbTempSource(b, ".y"), arbTempSource(a, ".x")});
  arbOp(writer, "MUL", a + ".z", {arbTempSource(b, ".y"), arbTempSource(b, ".y")});
  // c.x = 1 - 2 sin² h = cos of the angle, and c.y = 2 sin h cos h = its sine; e.g. angle pi gives
  // h = -pi/2, so c.x = -1 and c.y = 0.
  arbOp(writer, "MAD", c + ".x", {arbTempSource(a, ".z"), arbLiteral(-2.0), arbLiteral(1.0)});
  arbOp(writer, "MUL", c + ".y", {arbTempSource(b, ".x"), arbTempSource(b, ".y")});
  arbOp(writer, "ADD", c + ".y", {arbTempSource(c, ".y"), arbTempSource(c, ".y")});
  // Mask 3 writes cosine to x and sine to y.
  arbWriteResultMasked(writer, instruction, 3, "MOV", {arbTempSource(c)});
}

}  // namespace

int arbArithmetic(ArbWriter* writer, const AsmInstruction& instruction) {
  int opcode = instruction.opcode;
  for (const DirectOp& direct : kDirect) {
    if (direct.opcode != opcode) continue;
    std::vector<ArbSource> sources;
    // Every source operand is read in order, so their modifier code precedes the instruction.
    for (int i = 1; i < instruction.operandCount; i++) sources.push_back(readSource(writer, instruction, i));
    arbWriteResult(writer, instruction, direct.arb, sources);
    return writer->failed ? -1 : 0;
  }
  for (const MatrixShape& shape : kMatrices)
    if (shape.opcode == opcode) return emitMatrix(writer, instruction, shape);

  const AsmOperand& destination = instruction.operands[0];
  switch (opcode) {
    case kOpNop:
      break;
    case kOpMov:
      // A mov into the address register writes the temporary a0 with FLR; it is later turned into
      // aIndex by ARL in relative reads.
      if (destination.file == kRegAddress) {
        // vs_1_1 loads the address register rounding down.
        arbOp(writer, "FLR", arbTemp(writer, "a0") + arbMaskText(destination.writeMask),
              {readSource(writer, instruction, 1)});
      } else {
        arbWriteResult(writer, instruction, "MOV", {readSource(writer, instruction, 1)});
      }
      break;
    case kOpMova: {
      // vs_2_0 rounds to the nearest integer.
      std::string scratch = arbScratch(writer);
      // Adding 0.5 before FLR rounds halves up: 1.5 gives 2, and -1.5 gives -1.
      arbOp(writer, "ADD", scratch, {readSource(writer, instruction, 1), arbLiteral(0.5)});
      arbOp(writer, "FLR", arbTemp(writer, "a0") + arbMaskText(destination.writeMask), {arbTempSource(scratch)});
      break;
    }
    case kOpCrs:
      // The cross product has no w; ARB leaves it undefined too.
      arbWriteResultMasked(writer, instruction, 7, "XPD",
                           {readSource(writer, instruction, 1), readSource(writer, instruction, 2)});
      break;
    case kOpRcp:
      // Scalar instructions read one component through readScalar, which gives the last component
      // of the swizzle.
      arbWriteResult(writer, instruction, "RCP", {readScalar(writer, instruction, 1)});
      break;
    case kOpRsq:
      arbWriteResult(writer, instruction, "RSQ", {readScalar(writer, instruction, 1)});
      break;
    case kOpExp:
      arbWriteResult(writer, instruction, "EX2", {readScalar(writer, instruction, 1)});
      break;
    case kOpExpp:
      // Only vs_1_1 expp uses ARB EXP; other models use the full EX2.
      arbWriteResult(writer, instruction, writer->model == kAsmVs11 ? "EXP" : "EX2",
                     {readScalar(writer, instruction, 1)});
      break;
    case kOpLogp:
      if (writer->model == kAsmVs11) {
        arbWriteResult(writer, instruction, "LOG", {readScalar(writer, instruction, 1)});
        break;
      }
      // vs_2_0 logp is a plain logarithm.
      [[fallthrough]];
    case kOpLog: {
      // Direct3D takes the logarithm of the absolute value.
      std::string scratch = arbScratch(writer);
      // The absolute value is taken into scratch.x, and LG2 reads it from there.
      arbOp(writer, "ABS", scratch + ".x", {readScalar(writer, instruction, 1)});
      arbWriteResult(writer, instruction, "LG2", {arbTempSource(scratch, ".x")});
      break;
    }
    case kOpPow: {
      std::string scratch = arbScratch(writer);
      // Only the base is made absolute; the exponent is read as a plain scalar.
      arbOp(writer, "ABS", scratch + ".x", {readScalar(writer, instruction, 1)});
      arbWriteResult(writer, instruction, "POW", {arbTempSource(scratch, ".x"), readScalar(writer, instruction, 2)});
      break;
    }
    case kOpLrp: {
      ArbSource factor = readSource(writer, instruction, 1);
      ArbSource from = readSource(writer, instruction, 2);
      ArbSource to = readSource(writer, instruction, 3);
      if (!writer->isVertex) {
        arbWriteResult(writer, instruction, "LRP", {factor, from, to});
        break;
      }
      std::string scratch = arbScratch(writer);
      arbOp(writer, "SUB", scratch, {from, to});
      // The vertex form computes factor*(from - to) + to with SUB and MAD, the same value LRP
      // gives in fragment programs.
      arbWriteResult(writer, instruction, "MAD", {factor, arbTempSource(scratch), to});
      break;
    }
    case kOpNrm: {
      ArbSource vector = readSource(writer, instruction, 1);
      std::string scratch = arbScratch(writer);
      // The w lane of scratch holds 1/sqrt(dot3 of the vector), which then scales every component.
      arbOp(writer, "DP3", scratch + ".w", {vector, vector});
      arbOp(writer, "RSQ", scratch + ".w", {arbTempSource(scratch, ".w")});
      arbWriteResult(writer, instruction, "MUL", {vector, arbTempSource(scratch, ".w")});
      break;
    }
    case kOpSgn: {
      ArbSource value = readSource(writer, instruction, 1);
      std::string positive = arbScratch(writer), negative = arbScratch(writer);
      // Example per component: 0.3 gives 1 - 0 = 1, 0 gives 0 - 0 = 0, and -2 gives 0 - 1 = -1.
      arbOp(writer, "SLT", positive, {arbLiteral(0.0), value});
      arbOp(writer, "SLT", negative, {value, arbLiteral(0.0)});
      arbWriteResult(writer, instruction, "SUB", {arbTempSource(positive), arbTempSource(negative)});
      break;
    }
    case kOpSincos:
      if (writer->isVertex) emitVertexSinCos(writer, instruction);
      else arbWriteResultMasked(writer, instruction, 3, "SCS", {readScalar(writer, instruction, 1)});
      break;
    case kOpCnd: {
      // src0 > 0.5 picks src1: CMP picks its first choice where 0.5 - src0 < 0.
      ArbSource condition = readSource(writer, instruction, 1);
      std::string scratch = arbScratch(writer);
      // Example: src0 = 0.7 gives -0.2 < 0, so src1 is picked; src0 = 0.5 gives 0, so src2 is
      // picked.
      arbOp(writer, "SUB", scratch, {arbLiteral(0.5), condition});
      arbWriteResult(writer, instruction, "CMP",
                     {arbTempSource(scratch), readSource(writer, instruction, 2), readSource(writer, instruction, 3)});
      break;
    }
    case kOpCmp: {
      // src0 >= 0 picks src1; ARB CMP picks its first choice where src0 < 0.
      ArbSource condition = readSource(writer, instruction, 1);
      ArbSource whenPositive = readSource(writer, instruction, 2);
      ArbSource whenNegative = readSource(writer, instruction, 3);
      // The choices are swapped so the negative branch comes first, as ARB CMP expects.
      arbWriteResult(writer, instruction, "CMP", {condition, whenNegative, whenPositive});
      break;
    }
    case kOpDp2add: {
      ArbSource a = readSource(writer, instruction, 1);
      ArbSource b = readSource(writer, instruction, 2);
      ArbSource add = readScalar(writer, instruction, 3);
      std::string scratch = arbScratch(writer);
      // a.x*b.x and a.y*b.y are summed into scratch.x, then the scalar addend is added.
      arbOp(writer, "MUL", scratch, {a, b});
      arbOp(writer, "ADD", scratch + ".x", {arbTempSource(scratch, ".x"), arbTempSource(scratch, ".y")});
      arbWriteResult(writer, instruction, "ADD", {arbTempSource(scratch, ".x"), add});
      break;
    }
    case kOpBem:
      // bem is rejected before anything is written for it.
      arbFail(writer, "bem needs the bump-mapping matrix of a texture stage, which the OpenGL driver does not have");
      return -1;
    default:
      arbFail(writer, "\"%s\" cannot be translated", asmOpcodeName(opcode));
      return -1;
  }
  // Cases that did not return report any failure recorded while they wrote.
  return writer->failed ? -1 : 0;
}
