// d3d_asm_parse: reads Direct3D 9 shader assembly text into instruction records.
// Knows the models vs_1_1, vs_2_0, ps_1_1 to ps_1_4 and ps_2_0: their instructions, registers,
// modifiers, swizzles and write masks; a constant may be written c[n], as Direct3D 8 wrote it.
// Comments (";", "//", "/* */") are skipped. Everything is checked against the model; each fault
// becomes one "line N: ..." text in the error list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Shader models, as bits so that an instruction can list where it exists.
enum AsmModel {
  kAsmVs11 = 1,
  kAsmVs20 = 2,
  kAsmPs11 = 4,
  kAsmPs12 = 8,
  kAsmPs13 = 16,
  kAsmPs14 = 32,
  kAsmPs20 = 64,
};
enum { kAsmAnyVs = kAsmVs11 | kAsmVs20, kAsmPs1x = kAsmPs11 | kAsmPs12 | kAsmPs13 | kAsmPs14 };

// Register files.
enum AsmRegFile {
  kRegNone,
  kRegTemp,       // r#
  kRegInput,      // v#
  kRegConst,      // c#
  kRegAddress,    // a0
  kRegTexture,    // t#
  kRegSampler,    // s#
  kRegOutPos,     // oPos
  kRegOutColor,   // oD#
  kRegOutTex,     // oT#
  kRegOutFog,     // oFog
  kRegOutPts,     // oPts
  kRegOutPixel,   // oC#
  kRegOutDepth,   // oDepth
  kRegConstInt,   // i#
  kRegConstBool,  // b#
};

// Source modifiers other than negation.
enum AsmSourceModifier {
  kModNone,
  kModBias,     // _bias: x - 0.5
  kModBx2,      // _bx2: 2x - 1
  kModX2,       // _x2: 2x
  kModInvert,   // 1-x
  kModDivideZ,  // _dz / _db
  kModDivideW,  // _dw / _da
};

// Instructions; the table in d3d_asm_parse.cpp gives names, operand counts and models.
enum AsmOpcode {
  kOpNop, kOpMov, kOpAdd, kOpSub, kOpMul, kOpMad, kOpDp3, kOpDp4, kOpMin, kOpMax, kOpSlt,
  kOpSge, kOpRcp, kOpRsq, kOpExp, kOpExpp, kOpLog, kOpLogp, kOpFrc, kOpLit, kOpDst, kOpM4x4,
  kOpM4x3, kOpM3x4, kOpM3x3, kOpM3x2, kOpAbs, kOpCrs, kOpLrp, kOpNrm, kOpPow, kOpSgn,
  kOpSincos, kOpMova, kOpCnd, kOpCmp, kOpDp2add, kOpDef, kOpDefi, kOpDefb, kOpDcl,
  kOpTex, kOpTexcoord, kOpTexkill, kOpTexbem, kOpTexbeml, kOpTexreg2ar, kOpTexreg2gb,
  kOpTexreg2rgb, kOpTexm3x2pad, kOpTexm3x2tex, kOpTexm3x2depth, kOpTexm3x3pad,
  kOpTexm3x3tex, kOpTexm3x3spec, kOpTexm3x3vspec, kOpTexm3x3, kOpTexdp3, kOpTexdp3tex,
  kOpTexld, kOpTexcrd, kOpTexdepth, kOpBem, kOpPhase, kOpTexldp, kOpTexldb,
  kOpCount
};

// Vertex input usages of dcl_* (the engine feeds only some of them).
enum AsmUsage {
  kUsagePosition, kUsageBlendWeight, kUsageBlendIndices, kUsageNormal, kUsagePSize,
  kUsageTexcoord, kUsageTangent, kUsageBinormal, kUsageTessFactor, kUsagePositionT,
  kUsageColor, kUsageFog, kUsageDepth, kUsageSample, kUsageNone
};

// Sampler kinds of dcl_2d / dcl_cube / dcl_volume.
enum AsmSamplerType { kSamplerNone, kSampler2D, kSamplerCube, kSamplerVolume };

struct AsmOperand {
  int file;            // AsmRegFile
  int index;           // register number
  int relative;        // 1: c[a0.? + index]
  int relComponent;    // component of a0 used as the index
  uint8_t swizzle[4];  // source components, 0..3 for x..w
  int writeMask;       // destination bits: 1 x, 2 y, 4 z, 8 w
  int negate;          // leading '-'
  int modifier;        // AsmSourceModifier
};

struct AsmInstruction {
  int line;          // 1-based source line
  int opcode;        // AsmOpcode
  int shift;         // result scale: 1 _x2, 2 _x4, 3 _x8, -1 _d2, -2 _d4, -3 _d8
  int saturate;      // _sat
  int coissue;       // the line began with '+': runs alongside the previous instruction
  int operandCount;
  AsmOperand operands[4];  // operands[0] is the destination when the instruction has one
  float values[4];         // def
  int usage;               // dcl: AsmUsage
  int usageIndex;          // dcl: the number after the usage word
  int samplerType;         // dcl: AsmSamplerType
};

struct AsmProgram {
  int model;        // AsmModel
  int versionLine;  // line of the version
  std::vector<AsmInstruction> instructions;
};

// Reads the whole source. Returns 0, or -1 with one line per fault appended to *errors.
int parseD3DAssembly(const char* source, size_t length, AsmProgram* program, std::string* errors);

// The instruction's assembly name, e.g. "texm3x2pad".
const char* asmOpcodeName(int opcode);

// The model's name as written in a version line, e.g. "ps_1_4".
const char* asmModelName(int model);

// Appends "line N: text\n" to the error list (at most a bounded number of lines).
void asmError(std::string* errors, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
