// d3d_asm_arb: writes ARB vertex and fragment program lines for translated instructions.
// Maps Direct3D 9 registers to ARB names, applies source modifiers, result scales and
// saturation, and keeps the ARB vertex rule of one parameter and one attribute per
// instruction by copying extra operands to scratch temporaries.
// Needs: d3d_asm_parse for the instruction records.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "shader_translation/d3d_asm_parse.h"

enum ArbOperandKind { kArbTemp, kArbParam, kArbAttrib };

// One ARB source operand: register text, swizzle suffix ("" or ".xyzw"-style) and sign.
struct ArbSource {
  std::string reg;
  std::string swizzle;
  int negate;
  int kind;  // ArbOperandKind
};

// ARB texture targets, in the words TEX takes.
enum ArbTarget { kArbTargetNone, kArbTarget2D, kArbTargetCube, kArbTarget3D };

struct ArbWriter {
  int model;         // AsmModel
  int isVertex;      // 1: ARB vertex program
  std::string body;  // instruction lines
  std::set<std::string> temps;
  int scratchInUse;
  int constSize;       // constant array entries needed (highest register + 1)
  int usesRelative;    // a constant is read through a0
  int constUsed[256];  // per register: read by the program
  int defined[256];    // per register: set by def
  float defValues[256][4];
  int inputBound[16];  // vertex inputs: 1 once bound
  std::string inputBinding[16];
  int samplerType[16];    // ps_2_0 dcl_* per sampler (AsmSamplerType)
  int textureTarget[16];  // ARB target used per texture unit (ArbTarget)
  int padStage;           // texm3x2pad / texm3x3pad: first stage of the pending matrix, or -1
  int padRows;            // rows of that matrix read so far
  int padKind;            // 2 for texm3x2, 3 for texm3x3
  int writesDepth;
  std::string destinationOverride;  // co-issue: write here instead of the destination
  int line;                         // line of the instruction being written
  std::string* errors;
  int failed;
};

// Prepares an empty writer for a program of the model.
void arbInit(ArbWriter* writer, int model, std::string* errors);

// Records a fault on the current line; the translation then fails.
void arbFail(ArbWriter* writer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Starts a new instruction: its scratch temporaries become free again.
void arbBeginInstruction(ArbWriter* writer, int line);

// A scratch temporary free until the next instruction.
std::string arbScratch(ArbWriter* writer);

// Declares (once) and returns a named temporary.
std::string arbTemp(ArbWriter* writer, const std::string& name);

// A float as ARB writes it ("2.0", "-0.5", "1.0e-05").
std::string arbFloat(double value);

// An ARB source for a literal scalar.
ArbSource arbLiteral(double value);

// An ARB source for a temporary, with an optional swizzle suffix such as ".xxxx".
ArbSource arbTempSource(const std::string& name, const std::string& swizzle = "");

// Text of a source: sign, register and swizzle.
std::string arbSourceText(const ArbSource& source);

// Same source with one component selected (for scalar instructions), e.g. "r0.w".
ArbSource arbScalar(const ArbSource& source, int component);

// Same source with its components picked again, e.g. "xyzz" of ".wzyx" gives ".wzyy".
ArbSource arbSwizzle(const ArbSource& source, const char* pick);

// Writes "OPCODE destination, sources;" keeping the vertex operand rules.
void arbOp(ArbWriter* writer, const std::string& opcode, const std::string& destination,
           std::vector<ArbSource> sources);

// Reads a Direct3D source operand: register, swizzle, modifier and sign.
ArbSource arbReadOperand(ArbWriter* writer, const AsmOperand& operand);

// The ARB register of a source operand before swizzle and modifiers ("r0", "c[4]", ...).
ArbSource arbRegister(ArbWriter* writer, const AsmOperand& operand);

// The destination register name (without mask) of the instruction's first operand.
std::string arbDestinationRegister(ArbWriter* writer, const AsmOperand& operand);

// A write mask suffix: "" for all four, else ".xz"-style.
std::string arbMaskText(int mask);

// Writes the instruction's result: "OPCODE dst, sources" with its scale and saturation.
void arbWriteResult(ArbWriter* writer, const AsmInstruction& instruction, const std::string& opcode,
                    const std::vector<ArbSource>& sources);

// Same, limited to the components in `mask` (and the destination's own mask).
void arbWriteResultMasked(ArbWriter* writer, const AsmInstruction& instruction, int mask,
                          const std::string& opcode, const std::vector<ArbSource>& sources);

// Arithmetic, matrix and address instructions; 0, or -1 after arbFail.
int arbArithmetic(ArbWriter* writer, const AsmInstruction& instruction);

// Texture instructions of the pixel models; 0, or -1 after arbFail.
int arbTexture(ArbWriter* writer, const AsmInstruction& instruction);
