// d3d_asm_arb: writes ARB vertex and fragment program lines for translated instructions.
#include "shader_translation/d3d_asm_arb.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Every field is reset, so one writer can be reused for another program; `isVertex` comes from the
// model's vertex bits.
void arbInit(ArbWriter* writer, int model, std::string* errors) {
  writer->model = model;
  writer->isVertex = (model & kAsmAnyVs) != 0;
  writer->body.clear();
  writer->temps.clear();
  writer->scratchInUse = 0;
  writer->constSize = 0;
  writer->usesRelative = 0;
  memset(writer->constUsed, 0, sizeof(writer->constUsed));
  memset(writer->defined, 0, sizeof(writer->defined));
  memset(writer->defValues, 0, sizeof(writer->defValues));
  memset(writer->inputBound, 0, sizeof(writer->inputBound));
  for (std::string& binding : writer->inputBinding) binding.clear();
  memset(writer->samplerType, 0, sizeof(writer->samplerType));
  memset(writer->textureTarget, 0, sizeof(writer->textureTarget));
  // -1 means no texm3x2pad or texm3x3pad matrix is pending.
  writer->padStage = -1;
  writer->padRows = 0;
  writer->padKind = 0;
  writer->writesDepth = 0;
  writer->destinationOverride.clear();
  writer->line = 0;
  writer->errors = errors;
  writer->failed = 0;
}

void arbFail(ArbWriter* writer, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // The message is cut to 511 characters, then handed to asmError through "%s" so any '%' in the
  // finished text is printed as is.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  asmError(writer->errors, writer->line, "%s", text);
  // `failed` stays set for the rest of the program; arbArithmetic turns it into its -1 result
  // after writing.
  writer->failed = 1;
}

void arbBeginInstruction(ArbWriter* writer, int line) {
  // Resetting the counter lets the next instruction hand out s0, s1 again, so a scratch value must
  // not be relied on past its own instruction.
  writer->scratchInUse = 0;
  writer->line = line;
}

std::string arbTemp(ArbWriter* writer, const std::string& name) {
  // The set keeps each name once however often it is requested.
  writer->temps.insert(name);
  return name;
}

std::string arbScratch(ArbWriter* writer) {
  // Names follow request order within one instruction, e.g. the third call gives "s2".
  return arbTemp(writer, "s" + std::to_string(writer->scratchInUse++));
}

std::string arbFloat(double value) {
  char text[48];
  // Example: 2 prints "2" and becomes "2.0"; 1e-05 prints "1e-05" and becomes "1.0e-05"; -0.5
  // already has a point and is left as is.
  snprintf(text, sizeof(text), "%.9g", value);
  std::string out(text);
  size_t exponent = out.find('e');
  if (out.find('.') == std::string::npos) {
    if (exponent == std::string::npos) out += ".0";
    else out.insert(exponent, ".0");
  }
  return out;
}

ArbSource arbLiteral(double value) {
  ArbSource source;
  // The sign goes into `negate`, not the text, so -0.5 prints as "-" + "0.5" and a later negate
  // toggles it; the kind makes the vertex rule count a literal as a parameter.
  source.reg = arbFloat(value < 0 ? -value : value);
  source.negate = value < 0;
  source.kind = kArbParam;
  return source;
}

ArbSource arbTempSource(const std::string& name, const std::string& swizzle) {
  ArbSource source;
  source.reg = name;
  source.swizzle = swizzle;
  source.negate = 0;
  source.kind = kArbTemp;
  return source;
}

std::string arbSourceText(const ArbSource& source) {
  // Example: a negated r0 with ".xxyy" prints "-r0.xxyy".
  return (source.negate ? "-" : "") + source.reg + source.swizzle;
}

// Reads the 4 components of a swizzle suffix ("" is xyzw, ".y" is yyyy).
static void swizzleComponents(const std::string& swizzle, int* out) {
  static const char kLetters[] = "xyzw";
  for (int i = 0; i < 4; i++) out[i] = i;
  // Both "" and "." leave the identity order x, y, z, w.
  if (swizzle.size() < 2) return;
  int count = static_cast<int>(swizzle.size()) - 1;
  for (int i = 0; i < 4; i++) {
    // Past the written letters the last one repeats, e.g. ".xy" expands to x, y, y, y.
    char letter = swizzle[1 + (i < count ? i : count - 1)];
    out[i] = static_cast<int>(strchr(kLetters, letter) - kLetters);
  }
}

ArbSource arbScalar(const ArbSource& source, int component) {
  static const char kLetters[] = "xyzw";
  int components[4];
  swizzleComponents(source.swizzle, components);
  ArbSource out = source;
  // The component index is masked to 0..3; with ".wzyx", component 3 picks 'x'.
  out.swizzle = std::string(".") + kLetters[components[component & 3]];
  return out;
}

ArbSource arbSwizzle(const ArbSource& source, const char* pick) {
  static const char kLetters[] = "xyzw";
  int components[4];
  swizzleComponents(source.swizzle, components);
  ArbSource out = source;
  out.swizzle = ".";
  // Each picked letter is looked up through the existing swizzle, composing the two.
  for (int i = 0; i < 4; i++) out.swizzle += kLetters[components[(strchr(kLetters, pick[i]) - kLetters) & 3]];
  return out;
}

void arbOp(ArbWriter* writer, const std::string& opcode, const std::string& destination,
           std::vector<ArbSource> sources) {
  // Only vertex programs are checked; fragment instructions are written with their sources as
  // given.
  if (writer->isVertex) {
    // An ARB vertex instruction reads at most one parameter and one attribute.
    std::string param, attrib;
    for (ArbSource& source : sources) {
      std::string* seen = source.kind == kArbParam ? &param : source.kind == kArbAttrib ? &attrib : nullptr;
      if (!seen) continue;
      // The first parameter and the first attribute are allowed, and a repeat of the same register
      // does not count again.
      if (seen->empty() || *seen == source.reg) {
        *seen = source.reg;
        continue;
      }
      // A second, different parameter or attribute is copied to a scratch temporary first; the MOV
      // takes the bare register, so the source keeps its own swizzle and sign.
      std::string copy = arbScratch(writer);
      writer->body += "MOV " + copy + ", " + source.reg + ";\n";
      for (ArbSource& later : sources)
        if (&later != &source && later.reg == source.reg) {
          // Other sources naming the same register are redirected to the copy too, so they are not
          // counted or copied again.
          later.reg = copy;
          later.kind = kArbTemp;
        }
      source.reg = copy;
      source.kind = kArbTemp;
    }
  }
  std::string line = opcode + " " + destination;
  for (const ArbSource& source : sources) line += ", " + arbSourceText(source);
  writer->body += line + ";\n";
}

std::string arbMaskText(int mask) {
  // Bits 1, 2, 4 and 8 are x, y, z and w; e.g. mask 5 gives ".xz".
  if ((mask & 0xF) == 0xF) return "";
  std::string text = ".";
  if (mask & 1) text += 'x';
  if (mask & 2) text += 'y';
  if (mask & 4) text += 'z';
  if (mask & 8) text += 'w';
  return text;
}

ArbSource arbRegister(ArbWriter* writer, const AsmOperand& operand) {
  ArbSource source;
  source.negate = 0;
  source.kind = kArbTemp;
  int index = operand.index;
  switch (operand.file) {
    case kRegTemp:
      source.reg = arbTemp(writer, "r" + std::to_string(index));
      break;
    case kRegTexture:
      // In pixel models 1.1 to 1.3 a texture register is a temporary holding what texture
      // instructions left in it; later models read the texture coordinate attribute directly.
      if (writer->model & (kAsmPs11 | kAsmPs12 | kAsmPs13)) {
        source.reg = arbTemp(writer, "t" + std::to_string(index));
      } else {
        source.reg = "fragment.texcoord[" + std::to_string(index) + "]";
        source.kind = kArbAttrib;
      }
      break;
    case kRegInput:
      source.kind = kArbAttrib;
      if (writer->isVertex) {
        source.reg = "v" + std::to_string(index);
        // The layout binding is made once per register; a dcl line bound earlier takes precedence.
        if (!writer->inputBound[index]) {
          // Without a dcl line the register follows the engine's vertex layout.
          static const char* const kLayout[] = {"vertex.position", "vertex.normal", "vertex.color",
                                                "vertex.texcoord[0]", "vertex.texcoord[1]",
                                                "vertex.texcoord[2]"};
          if (index >= 6) {
            arbFail(writer, "v%d has no dcl line and no place in the engine's vertex layout (v0 to v5)", index);
          } else {
            writer->inputBound[index] = 1;
            writer->inputBinding[index] = kLayout[index];
          }
        }
      } else {
        // Pixel input v0 is the primary color, and any other index reads the secondary color.
        source.reg = index == 0 ? "fragment.color.primary" : "fragment.color.secondary";
      }
      break;
    case kRegConst:
      // Example c[a0.x + 4]: ADD s.x, a0.x, 4.0; ARL aIndex.x, s.x; MOV s, c[aIndex.x]; the source
      // becomes the temporary s.
      if (operand.relative) {
        // a0 holds the address as a float; fold in the offset, load the ARB address, read.
        writer->usesRelative = 1;
        static const char kLetters[] = "xyzw";
        std::string address = arbTemp(writer, "a0") + "." + kLetters[operand.relComponent & 3];
        std::string scratch = arbScratch(writer);
        if (operand.index != 0) {
          writer->body += "ADD " + scratch + ".x, " + address + ", " + arbSourceText(arbLiteral(operand.index)) + ";\n";
          writer->body += "ARL aIndex.x, " + scratch + ".x;\n";
        } else {
          writer->body += "ARL aIndex.x, " + address + ";\n";
        }
        writer->body += "MOV " + scratch + ", c[aIndex.x];\n";
        source.reg = scratch;
      } else if (writer->model & kAsmPs1x) {
        // Pixel models 1.x see constants clamped to [-1, 1]: read the clamped copy.
        writer->constUsed[index] = 1;
        // `constSize` tracks the highest register plus one, so reading c7 makes it at least 8.
        if (index + 1 > writer->constSize) writer->constSize = index + 1;
        source.reg = arbTemp(writer, "k" + std::to_string(index));
      } else {
        writer->constUsed[index] = 1;
        if (index + 1 > writer->constSize) writer->constSize = index + 1;
        source.reg = "c[" + std::to_string(index) + "]";
        source.kind = kArbParam;
      }
      break;
    default:
      arbFail(writer, "this register cannot be read here");
      // After the failure, a literal "0.0" stands in so the instruction line is still well formed.
      source.reg = "0.0";
      source.kind = kArbParam;
      break;
  }
  return source;
}

ArbSource arbReadOperand(ArbWriter* writer, const AsmOperand& operand) {
  ArbSource source = arbRegister(writer, operand);
  static const char kLetters[] = "xyzw";
  int identity = 1;
  for (int i = 0; i < 4; i++)
    if (operand.swizzle[i] != i) identity = 0;
  // A swizzle suffix is written only when the order differs from x, y, z, w.
  if (!identity) {
    source.swizzle = ".";
    for (int i = 0; i < 4; i++) source.swizzle += kLetters[operand.swizzle[i] & 3];
  }
  if (operand.modifier == kModBias || operand.modifier == kModBx2 || operand.modifier == kModX2 ||
      operand.modifier == kModInvert) {
    // The modified value goes to a scratch temporary; e.g. bx2 writes MAD s, src, 2.0, -1.0, which
    // is 2*src - 1.
    std::string scratch = arbScratch(writer);
    switch (operand.modifier) {
      case kModBias: arbOp(writer, "SUB", scratch, {source, arbLiteral(0.5)}); break;
      case kModBx2: arbOp(writer, "MAD", scratch, {source, arbLiteral(2.0), arbLiteral(-1.0)}); break;
      case kModX2: arbOp(writer, "ADD", scratch, {source, source}); break;
      default: arbOp(writer, "SUB", scratch, {arbLiteral(1.0), source}); break;
    }
    source = arbTempSource(scratch);
  }
  // The sign is applied after the modifier and toggled rather than set, so it negates the modified
  // value.
  if (operand.negate) source.negate = !source.negate;
  return source;
}

std::string arbDestinationRegister(ArbWriter* writer, const AsmOperand& operand) {
  // A co-issue override wins over any register file mapping.
  if (!writer->destinationOverride.empty()) return writer->destinationOverride;
  switch (operand.file) {
    case kRegTemp: return arbTemp(writer, "r" + std::to_string(operand.index));
    case kRegTexture: return arbTemp(writer, "t" + std::to_string(operand.index));
    case kRegOutPos: return "result.position";
    case kRegOutColor: return operand.index == 0 ? "result.color" : "result.color.secondary";
    case kRegOutTex: return "result.texcoord[" + std::to_string(operand.index) + "]";
    case kRegOutFog: return "result.fogcoord";
    case kRegOutPts: return "result.pointsize";
    case kRegOutPixel:
      // After failing, result.color is still returned so the line remains well formed.
      if (operand.index != 0) arbFail(writer, "oC%d: more than one render target is not supported", operand.index);
      return "result.color";
    case kRegOutDepth: return "result.depth";
    default:
      arbFail(writer, "this register cannot be written here");
      return arbTemp(writer, "unused");
  }
}

// The ARB mask that a destination really takes: scalar outputs have one component.
static int destinationMask(ArbWriter* writer, const AsmOperand& operand) {
  // Under an override the writer gets the requested mask unchanged, without the scalar-output
  // restriction.
  if (!writer->destinationOverride.empty()) return operand.writeMask;
  if (operand.file == kRegOutFog || operand.file == kRegOutPts) return 1;
  return operand.writeMask;
}

static std::string withSaturate(const std::string& opcode, int saturate) {
  return saturate ? opcode + "_SAT" : opcode;
}

void arbWriteResultMasked(ArbWriter* writer, const AsmInstruction& instruction, int mask,
                          const std::string& opcode, const std::vector<ArbSource>& sources) {
  const AsmOperand& destination = instruction.operands[0];
  std::string reg = arbDestinationRegister(writer, destination);
  // Example: an m3x2 passes mask 3, and a destination written ".xyzw" ends up as ".xy".
  int finalMask = destinationMask(writer, destination) & mask;
  // When no component remains, nothing is written.
  if (finalMask == 0) return;
  int depth = destination.file == kRegOutDepth && writer->destinationOverride.empty();
  if (depth) writer->writesDepth = 1;
  // With no scale and no depth, saturation folds into the opcode as "_SAT".
  if (instruction.shift == 0 && !depth) {
    arbOp(writer, withSaturate(opcode, instruction.saturate), reg + arbMaskText(finalMask), sources);
    return;
  }
  // Otherwise the raw result goes to scratch first, and the final instruction scales and saturates
  // it, so the clamp applies after scaling.
  std::string scratch = arbScratch(writer);
  arbOp(writer, opcode, scratch, sources);
  double factor = 1.0;
  for (int i = 0; i < instruction.shift; i++) factor *= 2.0;
  // Example: shift 1 gives factor 2.0, and shift -2 gives factor 0.25.
  for (int i = 0; i > instruction.shift; i--) factor *= 0.5;
  if (depth) {
    // oDepth takes the first component of the result.
    if (factor != 1.0) arbOp(writer, "MUL", scratch, {arbTempSource(scratch), arbLiteral(factor)});
    // Only the z component of result.depth is written.
    arbOp(writer, withSaturate("MOV", instruction.saturate), "result.depth.z", {arbTempSource(scratch, ".x")});
    return;
  }
  // This path is reached only with a nonzero shift, so the factor here is never 1.0.
  arbOp(writer, withSaturate("MUL", instruction.saturate), reg + arbMaskText(finalMask),
        {arbTempSource(scratch), arbLiteral(factor)});
}

void arbWriteResult(ArbWriter* writer, const AsmInstruction& instruction, const std::string& opcode,
                    const std::vector<ArbSource>& sources) {
  arbWriteResultMasked(writer, instruction, 0xF, opcode, sources);
}
