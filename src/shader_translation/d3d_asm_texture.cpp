// d3d_asm_texture: texture instructions of the pixel models as ARB fragment program lines.
// ps_1_1 to ps_1_3 read texture stage N with texture coordinate set N into tN; the matrix
// instructions (texm3x2*, texm3x3*) keep their dot products in the temporary "pad" between
// rows. The programs do not say which kind of texture a stage holds: plain and dependent
// reads use 2D, the 3x3 matrix reads use a cube map, ps_2_0 follows its dcl_* lines.
// Instructions that need the texture stage's bump-mapping matrix are refused: the OpenGL
// driver has no such state.
#include "shader_translation/d3d_asm_arb.h"

namespace {

// The values 2 and 3 are printed straight into "texm3x%dpad" in the unfinished-matrix messages, so
// kPad3x2 reads as texm3x2pad and kPad3x3 as texm3x3pad; kPadNone marks no open matrix.
enum PadKind { kPadNone = 0, kPad3x2 = 2, kPad3x3 = 3 };

// Gives the target keyword that ends a TEX/TXP/TXB line and names targets in messages; any value
// other than cube or 3D, including kArbTargetNone, prints as "2D".
const char* targetWord(int target) {
  switch (target) {
    case kArbTargetCube: return "CUBE";
    case kArbTarget3D: return "3D";
    default: return "2D";
  }
}

// Builds an unnegated attribute source for the interpolated coordinate set `set`; ps_1_1 to ps_1_3
// read stage N's coordinates from set N this way.
ArbSource texcoord(int set) {
  ArbSource source;
  source.reg = "fragment.texcoord[" + std::to_string(set) + "]";
  source.negate = 0;
  source.kind = kArbAttrib;
  return source;
}

// Lets plain text such as "texture[3]" or "CUBE" sit in an operand list beside real sources, as
// the texture unit and target operands of a sample.
ArbSource word(const std::string& text) { return arbTempSource(text); }

// Claims a texture unit for one target; ARB lets a program read a unit with one target only.
int useUnit(ArbWriter* writer, int unit, int target) {
  // The first read of a unit records its target and later reads must agree; for example, stage 1
  // read by tex (2D) and then by texm3x3tex (CUBE) is refused.
  if (writer->textureTarget[unit] != kArbTargetNone && writer->textureTarget[unit] != target) {
    arbFail(writer, "texture stage %d is read both as %s and as %s", unit,
            targetWord(writer->textureTarget[unit]), targetWord(target));
    return -1;
  }
  writer->textureTarget[unit] = target;
  return 0;
}

// Samples `unit` at `coordinates` into the instruction's destination.
int sample(ArbWriter* writer, const AsmInstruction& instruction, const char* opcode,
           const ArbSource& coordinates, int unit, int target) {
  // The unit is claimed before anything is written, so a target conflict leaves no half-written
  // instruction in the body.
  if (useUnit(writer, unit, target) != 0) return -1;
  arbWriteResult(writer, instruction, opcode,
                 {coordinates, word("texture[" + std::to_string(unit) + "]"), word(targetWord(target))});
  return 0;
}

// The next row of a texm3x2 / texm3x3 matrix: pad.<row> = texcoord[stage] . source.
int matrixRow(ArbWriter* writer, const AsmInstruction& instruction, int kind, int lastRow) {
  // Rows are counted from the open matrix: with no open matrix (padStage -1) this is row 0, and
  // expectedRows is the number of pad lines before the final instruction. At row 0 only a pad line
  // (lastRow 0) can open a matrix. Later rows must be of the same kind, use the next stage in
  // turn, and come as pads below expectedRows or as the final line exactly at it. For texm3x3pad
  // t1, texm3x3pad t2, texm3x3tex t3: rows 0, 1 and 2; stage 3 equals 1 + 2 and 2 equals
  // expectedRows.
  static const char kLetters[] = "xyzw";
  int stage = instruction.operands[0].index;
  int expectedRows = kind == kPad3x2 ? 1 : 2;
  int row = writer->padStage < 0 ? 0 : writer->padRows;
  int fits = row == 0 ? (!lastRow || expectedRows == 0)
                      : (writer->padKind == kind && stage == writer->padStage + row &&
                         (lastRow ? row == expectedRows : row < expectedRows));
  if (!fits) {
    arbFail(writer, "%s is out of order: %s", asmOpcodeName(instruction.opcode),
            kind == kPad3x2 ? "texm3x2pad tN must come right before it with stage N-1"
                            : "two texm3x3pad lines for stages N-2 and N-1 must come before it");
    return -1;
  }
  if (row == 0) {
    writer->padStage = stage;
    writer->padKind = kind;
  }
  writer->padRows = row + 1;
  std::string pad = arbTemp(writer, "pad");
  // Each row fills one component of pad (x, y, then z) with the stage's coordinates dotted with
  // the source register.
  arbOp(writer, "DP3", pad + "." + kLetters[row],
        {texcoord(stage), arbReadOperand(writer, instruction.operands[1])});
  return 0;
}

// Closes the matrix. padStage -1 is the marker that arbTexture and translateD3DAssembly test to
// find an unfinished matrix.
void endMatrix(ArbWriter* writer) {
  writer->padStage = -1;
  writer->padRows = 0;
  writer->padKind = kPadNone;
}

// depth = z / w, or 1 where w is 0 (texm3x2depth, texdepth).
void writeDepth(ArbWriter* writer, const ArbSource& z, const ArbSource& w) {
  std::string scratch = arbScratch(writer);
  arbOp(writer, "RCP", scratch + ".y", {w});
  arbOp(writer, "MUL", scratch + ".x", {z, arbTempSource(scratch, ".y")});
  arbOp(writer, "ABS", scratch + ".z", {w});
  ArbSource notZero = arbTempSource(scratch, ".z");
  notZero.negate = 1;
  arbOp(writer, "CMP", scratch + ".x", {notZero, arbTempSource(scratch, ".x"), arbLiteral(1.0)});
  arbOp(writer, "MOV", "result.depth.z", {arbTempSource(scratch, ".x")});
  writer->writesDepth = 1;
}

// Reflects the eye vector about the normal in pad: 2 N (N.E) / (N.N) - E.
std::string reflect(ArbWriter* writer, const ArbSource& eye) {
  std::string pad = "pad";
  std::string scratch = arbScratch(writer), reflected = arbScratch(writer);
  arbOp(writer, "DP3", scratch + ".x", {arbTempSource(pad), eye});
  arbOp(writer, "DP3", scratch + ".y", {arbTempSource(pad), arbTempSource(pad)});
  arbOp(writer, "RCP", scratch + ".y", {arbTempSource(scratch, ".y")});
  arbOp(writer, "MUL", scratch + ".x", {arbTempSource(scratch, ".x"), arbTempSource(scratch, ".y")});
  arbOp(writer, "ADD", scratch + ".x", {arbTempSource(scratch, ".x"), arbTempSource(scratch, ".x")});
  arbOp(writer, "MUL", reflected, {arbTempSource(pad), arbTempSource(scratch, ".x")});
  arbOp(writer, "SUB", reflected, {arbTempSource(reflected), eye});
  return reflected;
}

// ps_1_4 texld / texcrd coordinates, with _dz / _dw dividing x and y by z or w.
ArbSource projectedCoordinates(ArbWriter* writer, const AsmOperand& operand, int* divided) {
  ArbSource coordinates = arbReadOperand(writer, operand);
  *divided = operand.modifier == kModDivideZ || operand.modifier == kModDivideW;
  if (!*divided) return coordinates;
  std::string scratch = arbScratch(writer);
  arbOp(writer, "RCP", scratch + ".z", {arbScalar(coordinates, operand.modifier == kModDivideZ ? 2 : 3)});
  arbOp(writer, "MUL", scratch + ".xy", {coordinates, arbTempSource(scratch, ".z")});
  return arbTempSource(scratch);
}

}  // namespace

int arbTexture(ArbWriter* writer, const AsmInstruction& instruction) {
  const AsmOperand& first = instruction.operands[0];
  int stage = first.index;
  int opcode = instruction.opcode;
  // True for ps_1_1 to ps_1_3 only; ps_1_4 is checked separately below.
  int oldPixel = (writer->model & (kAsmPs11 | kAsmPs12 | kAsmPs13)) != 0;
  int inMatrix = opcode == kOpTexm3x2pad || opcode == kOpTexm3x2tex || opcode == kOpTexm3x2depth ||
                 opcode == kOpTexm3x3pad || opcode == kOpTexm3x3tex || opcode == kOpTexm3x3 ||
                 opcode == kOpTexm3x3spec || opcode == kOpTexm3x3vspec;
  // A non-matrix texture instruction between pad lines would use a pad that is partly filled, so
  // the matrix must be finished first.
  if (!inMatrix && writer->padStage >= 0) {
    arbFail(writer, "the matrix begun by texm3x%dpad on stage %d is not finished",
            writer->padKind, writer->padStage);
    return -1;
  }
  // Texture stages are named by t registers in ps_1_1 to ps_1_3 and by r registers in ps_1_4.
  if (oldPixel && opcode != kOpTexkill) {
    // texm3x3spec's third operand is the eye vector read at its own case, so only its first two
    // operands must be t registers.
    int sources = opcode == kOpTexm3x3spec ? 2 : instruction.operandCount;
    for (int i = 0; i < sources; i++) {
      if (instruction.operands[i].file != kRegTexture) {
        arbFail(writer, "%s works on t registers only", asmOpcodeName(opcode));
        return -1;
      }
    }
  }
  // In ps_1_4 the destination must be an r register and a second operand, if any, a t or r
  // register; texkill and phase are not held to this.
  if (writer->model == kAsmPs14 && opcode != kOpTexkill && opcode != kOpPhase &&
      (first.file != kRegTemp ||
       (instruction.operandCount > 1 && instruction.operands[1].file != kRegTexture &&
        instruction.operands[1].file != kRegTemp))) {
    arbFail(writer, "%s writes an r register from a t or r register in ps_1_4", asmOpcodeName(opcode));
    return -1;
  }
  switch (opcode) {
    case kOpTex:
      return sample(writer, instruction, "TEX", texcoord(stage), stage, kArbTarget2D);
    case kOpTexcoord: {
      std::string reg = arbDestinationRegister(writer, first);
      // texcoord clamps the coordinates to [0, 1] in xyz and sets w to 1.
      arbOp(writer, "MOV_SAT", reg + ".xyz", {texcoord(stage)});
      arbOp(writer, "MOV", reg + ".w", {arbLiteral(1.0)});
      return 0;
    }
    case kOpTexkill: {
      // Any of the first three components below zero discards the pixel.
      ArbSource value = oldPixel ? texcoord(stage) : arbReadOperand(writer, first);
      // KIL tests all four components, so repeating z in w limits the test to the first three.
      writer->body += "KIL " + arbSourceText(arbSwizzle(value, "xyzz")) + ";\n";
      return 0;
    }
    case kOpTexbem:
    case kOpTexbeml:
      arbFail(writer, "%s needs the bump-mapping matrix of a texture stage, which the OpenGL driver does not have",
              asmOpcodeName(opcode));
      return -1;
    case kOpTexreg2ar:
    case kOpTexreg2gb:
    case kOpTexreg2rgb: {
      // The picked components become the lookup coordinates: texreg2ar uses alpha and red,
      // texreg2gb uses green and blue, and texreg2rgb uses all three.
      const char* pick = opcode == kOpTexreg2ar ? "wxxx" : opcode == kOpTexreg2gb ? "yzzz" : "xyzz";
      ArbSource source = arbReadOperand(writer, instruction.operands[1]);
      return sample(writer, instruction, "TEX", arbSwizzle(source, pick), stage, kArbTarget2D);
    }
    case kOpTexm3x2pad:
      return matrixRow(writer, instruction, kPad3x2, 0);
    case kOpTexm3x3pad:
      return matrixRow(writer, instruction, kPad3x3, 0);
    case kOpTexm3x2tex:
    case kOpTexm3x2depth:
      // The final row closes the matrix before the depth or sample is written; texm3x2depth takes
      // pad.x as z and pad.y as w.
      if (matrixRow(writer, instruction, kPad3x2, 1) != 0) return -1;
      endMatrix(writer);
      if (opcode == kOpTexm3x2depth) {
        writeDepth(writer, arbTempSource("pad", ".x"), arbTempSource("pad", ".y"));
        return 0;
      }
      return sample(writer, instruction, "TEX", arbTempSource("pad"), stage, kArbTarget2D);
    case kOpTexm3x3tex:
    case kOpTexm3x3:
    case kOpTexm3x3spec:
    case kOpTexm3x3vspec: {
      if (matrixRow(writer, instruction, kPad3x3, 1) != 0) return -1;
      // The first stage is saved before endMatrix clears padStage, because vspec reads the w of
      // that stage's coordinate set and of the next two.
      int firstStage = writer->padStage;
      endMatrix(writer);
      if (opcode == kOpTexm3x3tex)
        return sample(writer, instruction, "TEX", arbTempSource("pad"), stage, kArbTargetCube);
      if (opcode == kOpTexm3x3) {
        std::string reg = arbDestinationRegister(writer, first);
        // texm3x3 stores the transformed vector without sampling it, with w set to 1.
        arbOp(writer, "MOV", reg + ".xyz", {arbTempSource("pad")});
        arbOp(writer, "MOV", reg + ".w", {arbLiteral(1.0)});
        return 0;
      }
      ArbSource eye;
      if (opcode == kOpTexm3x3spec) {
        // For spec the eye vector comes from the third operand.
        eye = arbReadOperand(writer, instruction.operands[2]);
      } else {
        // The eye vector rides in the w of the three coordinate sets.
        std::string scratch = arbScratch(writer);
        arbOp(writer, "MOV", scratch + ".x", {arbScalar(texcoord(firstStage), 3)});
        arbOp(writer, "MOV", scratch + ".y", {arbScalar(texcoord(firstStage + 1), 3)});
        arbOp(writer, "MOV", scratch + ".z", {arbScalar(texcoord(firstStage + 2), 3)});
        eye = arbTempSource(scratch);
      }
      std::string reflected = reflect(writer, eye);
      return sample(writer, instruction, "TEX", arbTempSource(reflected), stage, kArbTargetCube);
    }
    case kOpTexdp3:
      arbWriteResult(writer, instruction, "DP3",
                     {texcoord(stage), arbReadOperand(writer, instruction.operands[1])});
      return 0;
    case kOpTexdp3tex: {
      // A 1D texture read: the dot product is u, v stays 0.
      std::string scratch = arbScratch(writer);
      // The dot product goes into u and v is 0, so the 2D texture is read along its first row.
      arbOp(writer, "DP3", scratch + ".x", {texcoord(stage), arbReadOperand(writer, instruction.operands[1])});
      arbOp(writer, "MOV", scratch + ".y", {arbLiteral(0.0)});
      return sample(writer, instruction, "TEX", arbTempSource(scratch), stage, kArbTarget2D);
    }
    case kOpTexld:
    case kOpTexldp:
    case kOpTexldb: {
      // ps_1_4 samples the stage named by the destination r register and always uses 2D, whatever
      // its _dz/_dw modifier.
      if (writer->model == kAsmPs14) {
        int divided = 0;
        ArbSource coordinates = projectedCoordinates(writer, instruction.operands[1], &divided);
        return sample(writer, instruction, "TEX", coordinates, stage, kArbTarget2D);
      }
      int unit = instruction.operands[2].index;
      if (instruction.operands[2].file != kRegSampler) {
        arbFail(writer, "the third operand of %s must be a sampler s#", asmOpcodeName(opcode));
        return -1;
      }
      int type = writer->samplerType[unit];
      // samplerType is filled by readDeclarations before any body line is written, so a sampler
      // without a dcl_* line is refused here.
      if (type == kSamplerNone) {
        arbFail(writer, "sampler s%d is read without a dcl_2d, dcl_cube or dcl_volume line", unit);
        return -1;
      }
      int target = type == kSamplerCube ? kArbTargetCube : type == kSamplerVolume ? kArbTarget3D : kArbTarget2D;
      // texldp maps to TXP and texldb maps to TXB.
      const char* arbOpcode = opcode == kOpTexldp ? "TXP" : opcode == kOpTexldb ? "TXB" : "TEX";
      return sample(writer, instruction, arbOpcode, arbReadOperand(writer, instruction.operands[1]), unit, target);
    }
    case kOpTexcrd: {
      int divided = 0;
      ArbSource coordinates = projectedCoordinates(writer, instruction.operands[1], &divided);
      std::string scratch = arbScratch(writer);
      // After _dz/_dw division only x and y carry coordinates, so z and w are set to 1; otherwise
      // xyz is copied and w set to 1.
      if (divided) {
        arbOp(writer, "MOV", scratch + ".xy", {coordinates});
        arbOp(writer, "MOV", scratch + ".zw", {arbLiteral(1.0)});
      } else {
        arbOp(writer, "MOV", scratch + ".xyz", {coordinates});
        arbOp(writer, "MOV", scratch + ".w", {arbLiteral(1.0)});
      }
      arbWriteResult(writer, instruction, "MOV", {arbTempSource(scratch)});
      return 0;
    }
    case kOpTexdepth: {
      if (first.file != kRegTemp || first.index != 5) {
        arbFail(writer, "texdepth works on r5 only");
        return -1;
      }
      // The depth is r5.x / r5.y; arbTemp supplies the r5 name used for the z source.
      writeDepth(writer, arbTempSource(arbTemp(writer, "r5"), ".x"), arbTempSource("r5", ".y"));
      return 0;
    }
    case kOpPhase:
      // phase emits nothing here; its own checks above are skipped.
      return 0;
    default:
      arbFail(writer, "\"%s\" cannot be translated", asmOpcodeName(opcode));
      return -1;
  }
}
