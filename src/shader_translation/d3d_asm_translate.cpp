// d3d_asm_translate: Direct3D 9 shader assembly to ARB vertex and fragment programs.
#include "shader_translation/d3d_asm_translate.h"

#include <memory>

#include "shader_translation/d3d_asm_arb.h"
#include "shader_translation/d3d_asm_parse.h"

namespace {

// The engine's vertex array for a dcl usage, or null when the engine feeds none.
const char* inputBinding(int usage, int index) {
  // Only sets 0 to 7 exist, so a higher usage index yields null. Tangent and binormal reuse
  // entries 1 and 2.
  static const char* const kTexcoords[] = {"vertex.texcoord[0]", "vertex.texcoord[1]", "vertex.texcoord[2]",
                                           "vertex.texcoord[3]", "vertex.texcoord[4]", "vertex.texcoord[5]",
                                           "vertex.texcoord[6]", "vertex.texcoord[7]"};
  switch (usage) {
    case kUsagePosition: return index == 0 ? "vertex.position" : nullptr;
    case kUsageNormal: return index == 0 ? "vertex.normal" : nullptr;
    case kUsageColor: return index == 0 ? "vertex.color" : index == 1 ? "vertex.color.secondary" : nullptr;
    case kUsageTexcoord: return index < 8 ? kTexcoords[index] : nullptr;
    // The engine's OpenGL driver sends tangents and binormals as texture coordinate sets 1 and 2.
    case kUsageTangent: return index == 0 ? kTexcoords[1] : nullptr;
    case kUsageBinormal: return index == 0 ? kTexcoords[2] : nullptr;
    default: return nullptr;
  }
}

// The table is indexed by the usage value and must stay in the order of the usage constants below
// kUsageNone; any other value prints "?".
const char* usageName(int usage) {
  static const char* const kNames[] = {"position", "blendweight", "blendindices", "normal", "psize",
                                       "texcoord", "tangent", "binormal", "tessfactor", "positiont",
                                       "color", "fog", "depth", "sample"};
  return usage >= 0 && usage < kUsageNone ? kNames[usage] : "?";
}

// Takes the dcl and def lines: input bindings, sampler kinds and fixed constants.
void readDeclarations(ArbWriter* writer, const AsmProgram& program) {
  // The declarations are read before any body line so that def values, input bindings and sampler
  // kinds are known first. A missing binding fails but the loop goes on, so every unbound dcl is
  // reported. In vertex programs every dcl takes the input branch.
  for (const AsmInstruction& instruction : program.instructions) {
    arbBeginInstruction(writer, instruction.line);
    const AsmOperand& operand = instruction.operands[0];
    if (instruction.opcode == kOpDef) {
      writer->defined[operand.index] = 1;
      for (int i = 0; i < 4; i++) writer->defValues[operand.index][i] = instruction.values[i];
    } else if (instruction.opcode == kOpDcl && writer->isVertex) {
      const char* binding = inputBinding(instruction.usage, instruction.usageIndex);
      if (!binding) {
        arbFail(writer, "the engine's vertices have no %s%d array for dcl_%s", usageName(instruction.usage),
                instruction.usageIndex, usageName(instruction.usage));
        continue;
      }
      writer->inputBound[operand.index] = 1;
      writer->inputBinding[operand.index] = binding;
    } else if (instruction.opcode == kOpDcl && operand.file == kRegSampler) {
      writer->samplerType[operand.index] = instruction.samplerType;
    }
  }
}

// Relies on the opcode order: every opcode from kOpTex on is a texture instruction except bem,
// which goes to the arithmetic writer.
int isTextureInstruction(int opcode) { return opcode >= kOpTex && opcode != kOpBem; }

// Whether `reader` reads the register that `writerInstruction` writes.
int readsDestinationOf(const AsmInstruction& reader, const AsmInstruction& writerInstruction) {
  const AsmOperand& written = writerInstruction.operands[0];
  if (written.file != kRegTemp && written.file != kRegTexture) return 0;
  for (int i = 1; i < reader.operandCount; i++)
    if (reader.operands[i].file == written.file && reader.operands[i].index == written.index) return 1;
  return 0;
}

void writeInstruction(ArbWriter* writer, const AsmInstruction& instruction) {
  arbBeginInstruction(writer, instruction.line);
  if (isTextureInstruction(instruction.opcode)) arbTexture(writer, instruction);
  else arbArithmetic(writer, instruction);
}

// def, defi, defb and dcl lines were consumed by readDeclarations. For a pair like "mov r0.rgb,
// t0" followed by "+mov r0.a, r0" the first result is written to hold, the second reads the old
// r0, and then hold is moved into r0.rgb; i++ skips the second line, which has already run.
void writeBody(ArbWriter* writer, const AsmProgram& program) {
  const std::vector<AsmInstruction>& list = program.instructions;
  for (size_t i = 0; i < list.size(); i++) {
    const AsmInstruction& instruction = list[i];
    int opcode = instruction.opcode;
    if (opcode == kOpDef || opcode == kOpDefi || opcode == kOpDefb || opcode == kOpDcl) continue;
    // Co-issued pairs read their sources together: when the second reads what the first
    // writes, the first result waits in "hold" until both have run.
    if (i + 1 < list.size() && list[i + 1].coissue && readsDestinationOf(list[i + 1], instruction)) {
      writer->destinationOverride = arbTemp(writer, "hold");
      writeInstruction(writer, instruction);
      writer->destinationOverride.clear();
      writeInstruction(writer, list[i + 1]);
      const AsmOperand& destination = instruction.operands[0];
      writer->body += "MOV " + arbDestinationRegister(writer, destination) + arbMaskText(destination.writeMask) +
                      ", hold;\n";
      i++;
      continue;
    }
    writeInstruction(writer, instruction);
  }
}

// "PARAM c[N] = { program.local[0..k], {def values}, ... };"
std::string constantDeclaration(const ArbWriter& writer, int size) {
  // Runs of registers without def are merged into ranges. For size 5 with only c2 defined this
  // gives "PARAM c[5] = { program.local[0..1], {...}, program.local[3..4] };". A size of 0
  // declares nothing.
  if (size == 0) return "";
  std::string text = "PARAM c[" + std::to_string(size) + "] = { ";
  int i = 0, firstItem = 1;
  while (i < size) {
    if (!firstItem) text += ", ";
    firstItem = 0;
    if (writer.defined[i]) {
      const float* v = writer.defValues[i];
      text += "{" + arbFloat(v[0]) + ", " + arbFloat(v[1]) + ", " + arbFloat(v[2]) + ", " + arbFloat(v[3]) + "}";
      i++;
      continue;
    }
    int end = i;
    while (end + 1 < size && !writer.defined[end + 1]) end++;
    text += end == i ? "program.local[" + std::to_string(i) + "]"
                     : "program.local[" + std::to_string(i) + ".." + std::to_string(end) + "]";
    i = end + 1;
  }
  return text + " };\n";
}

// Sections come in the order the ARB grammar needs: header, ATTRIB, PARAM, TEMP and ADDRESS
// declarations, then the clamping prologue, the body and END.
std::string assemble(ArbWriter* writer) {
  std::string prologue;
  int oldPixel = (writer->model & kAsmPs1x) != 0;
  if (oldPixel) {
    // Pixel models 1.x clamp every constant to [-1, 1].
    for (int i = 0; i < writer->constSize; i++) {
      if (!writer->constUsed[i]) continue;
      std::string k = "k" + std::to_string(i), c = "c[" + std::to_string(i) + "]";
      // Each used constant is clamped into its own kN with MAX then MIN.
      prologue += "MAX " + k + ", " + c + ", -1.0;\nMIN " + k + ", " + k + ", 1.0;\n";
    }
  }
  std::string text = writer->isVertex ? "!!ARBvp1.0\n" : "!!ARBfp1.0\n";
  text += std::string("# translated from Direct3D ") + asmModelName(writer->model) + " assembly\n";
  for (int i = 0; i < 16; i++)
    if (writer->isVertex && writer->inputBound[i] && !writer->inputBinding[i].empty())
      text += "ATTRIB v" + std::to_string(i) + " = " + writer->inputBinding[i] + ";\n";
  // A relative index can reach any register, so all 256 constants are declared when one is used.
  int size = writer->usesRelative ? 256 : writer->constSize;
  text += constantDeclaration(*writer, size);
  if (!writer->temps.empty()) {
    text += "TEMP ";
    int first = 1;
    for (const std::string& name : writer->temps) {
      text += (first ? "" : ", ") + name;
      first = 0;
    }
    text += ";\n";
  }
  if (writer->usesRelative) text += "ADDRESS aIndex;\n";
  text += prologue + writer->body;
  // ps_1_x leaves its colour in r0, so it is copied to the output at the end.
  if (oldPixel) text += "MOV result.color, r0;\n";
  return text + "END\n";
}

// ps_1_x shows r0: a program that never writes it has no colour to show.
int writesPixelColour(const AsmProgram& program) {
  for (const AsmInstruction& instruction : program.instructions) {
    const AsmOperand& destination = instruction.operands[0];
    if (instruction.opcode != kOpDef && instruction.operandCount > 0 && destination.file == kRegTemp &&
        destination.index == 0 && instruction.opcode != kOpTexkill)
      return 1;
  }
  return 0;
}

}  // namespace

int translateD3DAssembly(const char* source, size_t length, int isPixelShader, std::string* arbProgram,
                         std::string* errors) {
  // A null errors pointer is redirected to a local string so the reporting calls need no null
  // checks, and *arbProgram is cleared so it stays empty on failure.
  std::string ignored;
  if (!errors) errors = &ignored;
  if (arbProgram) arbProgram->clear();
  AsmProgram program;
  if (parseD3DAssembly(source, length, &program, errors) != 0) return -1;
  int isVertexModel = (program.model & kAsmAnyVs) != 0;
  // The two flags are equal exactly when the program's kind is the opposite of what the caller
  // expects.
  if (isVertexModel == (isPixelShader != 0)) {
    asmError(errors, program.versionLine, "a %s program is expected, but this is %s",
             isPixelShader ? "pixel" : "vertex", asmModelName(program.model));
    return -1;
  }
  if ((program.model & kAsmPs1x) && !writesPixelColour(program)) {
    asmError(errors, program.versionLine, "r0, the pixel colour of %s, is never written",
             asmModelName(program.model));
    return -1;
  }
  std::unique_ptr<ArbWriter> writer(new ArbWriter());
  arbInit(writer.get(), program.model, errors);
  readDeclarations(writer.get(), program);
  // The body is not written after a declaration fault, so only the declaration messages are
  // reported.
  if (writer->failed) return -1;
  writeBody(writer.get(), program);
  // A matrix still open after the last line is reported at that line; an open matrix implies at
  // least one instruction.
  if (writer->padStage >= 0) {
    writer->line = program.instructions.back().line;
    arbFail(writer.get(), "the matrix begun by texm3x%dpad on stage %d is not finished",
            writer->padKind, writer->padStage);
  }
  if (writer->failed) return -1;
  if (arbProgram) *arbProgram = assemble(writer.get());
  return 0;
}
