// d3d_asm_parse: reads Direct3D 9 shader assembly text into instruction records.
#include "shader_translation/d3d_asm_parse.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shader_translation/source_comments.h"

namespace {

// Cap on the lines kept in the error text; asmError counts newlines against it, so one message
// always adds exactly one line.
const int kMaxErrorLines = 32;
// Mask for instructions that every supported model accepts; readInstruction tests it with a
// bitwise AND against the program's model.
const int kAllModels = 127;
// The three oldest pixel models share most texture-address instructions, so one mask stands for
// them in the table and in the register and modifier checks.
const int kPs11to13 = kAsmPs11 | kAsmPs12 | kAsmPs13;

// One row per mnemonic; readInstruction finds the row by the name before the first '_' and takes
// the operand count, allowed models and destination flag from it.
struct OpcodeInfo {
  const char* name;
  int opcode;
  int minOperands;
  int maxOperands;
  // Bit mask of the models that accept the mnemonic; a zero AND with the program's model means it
  // is rejected.
  int models;
  // When 1, the first operand is written: it gets a write mask, may not be negated or modified,
  // and checkRegister judges it as a destination.
  int hasDestination;
  int isTexture;  // texture-address instruction: takes no result modifiers
};

// Looked up linearly by exact lower-case name, and by asmOpcodeName in reverse; if an opcode
// appeared twice, the first row would win both ways.
const OpcodeInfo kOpcodes[] = {
    {"nop", kOpNop, 0, 0, kAllModels, 0, 0},
    {"mov", kOpMov, 2, 2, kAllModels, 1, 0},
    {"add", kOpAdd, 3, 3, kAllModels, 1, 0},
    {"sub", kOpSub, 3, 3, kAllModels, 1, 0},
    {"mul", kOpMul, 3, 3, kAllModels, 1, 0},
    {"mad", kOpMad, 4, 4, kAllModels, 1, 0},
    {"dp3", kOpDp3, 3, 3, kAllModels, 1, 0},
    {"dp4", kOpDp4, 3, 3, kAsmAnyVs | kAsmPs12 | kAsmPs13 | kAsmPs14 | kAsmPs20, 1, 0},
    {"min", kOpMin, 3, 3, kAsmAnyVs | kAsmPs20, 1, 0},
    {"max", kOpMax, 3, 3, kAsmAnyVs | kAsmPs20, 1, 0},
    {"slt", kOpSlt, 3, 3, kAsmAnyVs, 1, 0},
    {"sge", kOpSge, 3, 3, kAsmAnyVs, 1, 0},
    {"rcp", kOpRcp, 2, 2, kAsmAnyVs | kAsmPs20, 1, 0},
    {"rsq", kOpRsq, 2, 2, kAsmAnyVs | kAsmPs20, 1, 0},
    {"exp", kOpExp, 2, 2, kAsmAnyVs | kAsmPs20, 1, 0},
    {"expp", kOpExpp, 2, 2, kAsmAnyVs, 1, 0},
    {"log", kOpLog, 2, 2, kAsmAnyVs | kAsmPs20, 1, 0},
    {"logp", kOpLogp, 2, 2, kAsmAnyVs, 1, 0},
    {"frc", kOpFrc, 2, 2, kAsmAnyVs | kAsmPs20, 1, 0},
    {"lit", kOpLit, 2, 2, kAsmAnyVs, 1, 0},
    {"dst", kOpDst, 3, 3, kAsmAnyVs, 1, 0},
    {"m4x4", kOpM4x4, 3, 3, kAsmAnyVs | kAsmPs20, 1, 0},
    {"m4x3", kOpM4x3, 3, 3, kAsmAnyVs | kAsmPs20, 1, 0},
    {"m3x4", kOpM3x4, 3, 3, kAsmAnyVs | kAsmPs20, 1, 0},
    {"m3x3", kOpM3x3, 3, 3, kAsmAnyVs | kAsmPs20, 1, 0},
    {"m3x2", kOpM3x2, 3, 3, kAsmAnyVs | kAsmPs20, 1, 0},
    {"abs", kOpAbs, 2, 2, kAsmVs20 | kAsmPs20, 1, 0},
    {"crs", kOpCrs, 3, 3, kAsmVs20 | kAsmPs20, 1, 0},
    {"lrp", kOpLrp, 4, 4, kAsmVs20 | kAsmPs1x | kAsmPs20, 1, 0},
    {"nrm", kOpNrm, 2, 2, kAsmVs20 | kAsmPs20, 1, 0},
    {"pow", kOpPow, 3, 3, kAsmVs20 | kAsmPs20, 1, 0},
    {"sgn", kOpSgn, 4, 4, kAsmVs20, 1, 0},
    {"sincos", kOpSincos, 2, 4, kAsmVs20 | kAsmPs20, 1, 0},
    {"mova", kOpMova, 2, 2, kAsmVs20, 1, 0},
    {"cnd", kOpCnd, 4, 4, kAsmPs1x, 1, 0},
    {"cmp", kOpCmp, 4, 4, kAsmPs12 | kAsmPs13 | kAsmPs14 | kAsmPs20, 1, 0},
    {"dp2add", kOpDp2add, 4, 4, kAsmPs20, 1, 0},
    {"def", kOpDef, 5, 5, kAllModels, 1, 0},
    {"defi", kOpDefi, 5, 5, kAsmVs20, 1, 0},
    {"defb", kOpDefb, 2, 2, kAsmVs20, 1, 0},
    {"dcl", kOpDcl, 1, 1, kAsmAnyVs | kAsmPs20, 1, 0},
    {"tex", kOpTex, 1, 1, kPs11to13, 1, 1},
    {"texcoord", kOpTexcoord, 1, 1, kPs11to13, 1, 1},
    {"texkill", kOpTexkill, 1, 1, kAsmPs1x | kAsmPs20, 0, 1},
    {"texbem", kOpTexbem, 2, 2, kPs11to13, 1, 1},
    {"texbeml", kOpTexbeml, 2, 2, kPs11to13, 1, 1},
    {"texreg2ar", kOpTexreg2ar, 2, 2, kPs11to13, 1, 1},
    {"texreg2gb", kOpTexreg2gb, 2, 2, kPs11to13, 1, 1},
    {"texreg2rgb", kOpTexreg2rgb, 2, 2, kAsmPs12 | kAsmPs13, 1, 1},
    {"texm3x2pad", kOpTexm3x2pad, 2, 2, kPs11to13, 1, 1},
    {"texm3x2tex", kOpTexm3x2tex, 2, 2, kPs11to13, 1, 1},
    {"texm3x2depth", kOpTexm3x2depth, 2, 2, kAsmPs13, 1, 1},
    {"texm3x3pad", kOpTexm3x3pad, 2, 2, kPs11to13, 1, 1},
    {"texm3x3tex", kOpTexm3x3tex, 2, 2, kPs11to13, 1, 1},
    {"texm3x3spec", kOpTexm3x3spec, 3, 3, kPs11to13, 1, 1},
    {"texm3x3vspec", kOpTexm3x3vspec, 2, 2, kPs11to13, 1, 1},
    {"texm3x3", kOpTexm3x3, 2, 2, kAsmPs12 | kAsmPs13, 1, 1},
    {"texdp3", kOpTexdp3, 2, 2, kAsmPs12 | kAsmPs13, 1, 1},
    {"texdp3tex", kOpTexdp3tex, 2, 2, kAsmPs12 | kAsmPs13, 1, 1},
    {"texld", kOpTexld, 2, 3, kAsmPs14 | kAsmPs20, 1, 1},
    {"texcrd", kOpTexcrd, 2, 2, kAsmPs14, 1, 1},
    {"texdepth", kOpTexdepth, 1, 1, kAsmPs14, 1, 1},
    {"bem", kOpBem, 3, 3, kAsmPs14, 1, 0},
    {"phase", kOpPhase, 0, 0, kAsmPs14, 0, 0},
    {"texldp", kOpTexldp, 3, 3, kAsmPs20, 1, 1},
    {"texldb", kOpTexldb, 3, 3, kAsmPs20, 1, 1},
};

// Instructions of these and later models that change the flow of the program.
const char* const kFlowInstructions[] = {"call", "callnz", "else",  "endif", "endloop",
                                         "endrep", "if",   "ifc",   "label", "loop",
                                         "rep",  "ret",    "break", "breakc", "breakp",
                                         "setp"};
// Instructions of later models (vs_2_x, ps_2_x, 3_0).
const char* const kLaterInstructions[] = {"texldd", "texldl", "dsx", "dsy"};

// Pairs a version spelling with a model bit; both the dotted and the underscored spelling of each
// version are listed.
struct VersionName {
  const char* name;
  int model;
};
// Compared against the lower-cased first word of the first non-empty line, so "VS_1_1" matches
// too.
const VersionName kVersions[] = {
    {"vs.1.1", kAsmVs11}, {"vs_1_1", kAsmVs11}, {"vs.2.0", kAsmVs20}, {"vs_2_0", kAsmVs20},
    {"ps.1.1", kAsmPs11}, {"ps_1_1", kAsmPs11}, {"ps.1.2", kAsmPs12}, {"ps_1_2", kAsmPs12},
    {"ps.1.3", kAsmPs13}, {"ps_1_3", kAsmPs13}, {"ps.1.4", kAsmPs14}, {"ps_1_4", kAsmPs14},
    {"ps.2.0", kAsmPs20}, {"ps_2_0", kAsmPs20},
};

// Maps a usage word from a dcl suffix, with its trailing digits removed, to a usage code.
struct UsageName {
  const char* name;
  int usage;
};
const UsageName kUsages[] = {
    {"position", kUsagePosition}, {"blendweight", kUsageBlendWeight},
    {"blendindices", kUsageBlendIndices}, {"normal", kUsageNormal}, {"psize", kUsagePSize},
    {"texcoord", kUsageTexcoord}, {"tangent", kUsageTangent}, {"binormal", kUsageBinormal},
    {"tessfactor", kUsageTessFactor}, {"positiont", kUsagePositionT}, {"color", kUsageColor},
    {"fog", kUsageFog}, {"depth", kUsageDepth}, {"sample", kUsageSample},
};

// Register names, longest first so that "oPos" is not read as "o" + "Pos".
struct RegisterName {
  // Lower-case prefix matched at the start of an operand.
  const char* name;
  // Register file stored in the operand and used by checkRegister.
  int file;
  int numbered;  // 1: digits follow
};
// Scanned in order and the first prefix match wins, so the multi-letter output names must stay
// ahead of the one-letter files.
const RegisterName kRegisters[] = {
    {"odepth", kRegOutDepth, 0}, {"opos", kRegOutPos, 0}, {"ofog", kRegOutFog, 0},
    {"opts", kRegOutPts, 0},     {"od", kRegOutColor, 1}, {"ot", kRegOutTex, 1},
    {"oc", kRegOutPixel, 1},     {"r", kRegTemp, 1},      {"v", kRegInput, 1},
    {"c", kRegConst, 1},         {"a", kRegAddress, 1},   {"t", kRegTexture, 1},
    {"s", kRegSampler, 1},       {"i", kRegConstInt, 1},  {"b", kRegConstBool, 1},
};

// Register counts per model; a count of 0 makes the whole file unusable in checkRegister.
struct ModelLimits {
  int temps, inputs, consts, textures, samplers, colorOut, texOut, pixelOut;
};

// The default branch covers ps_2_0; for example ps_1_4 gets 6 temporaries, so r5 is the last valid
// one and r6 fails the range check.
ModelLimits limitsOf(int model) {
  switch (model) {
    case kAsmVs11:
    case kAsmVs20: return {12, 16, 256, 0, 0, 2, 8, 0};
    case kAsmPs11:
    case kAsmPs12:
    case kAsmPs13: return {2, 2, 8, 4, 0, 0, 0, 0};
    case kAsmPs14: return {6, 2, 8, 6, 0, 0, 0, 0};
    default: return {12, 2, 32, 8, 16, 0, 0, 4};
  }
}

// Shared by all readers of one parse: the program being filled, the error text, and a flag that
// stays 1 once any line fails.
struct ParseState {
  AsmProgram* program;
  std::string* errors;
  // Set on an instruction error, but parsing goes on, so later lines still report their own
  // errors.
  int failed;
};

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lowerCase(const std::string& text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Strips leading and trailing whitespace; an all-space string gives an empty result.
std::string trim(const std::string& text) {
  size_t start = 0, end = text.size();
  while (start < end && isspace(static_cast<unsigned char>(text[start]))) start++;
  while (end > start && isspace(static_cast<unsigned char>(text[end - 1]))) end--;
  return text.substr(start, end - start);
}

// Copies the source with every comment turned into spaces; line ends stay where they were.
std::string withoutComments(const char* source, size_t length) {
  // Working on a copy keeps the caller's buffer untouched and keeps every offset the same, so line
  // numbers counted later match the source.
  std::string out(source, length);
  size_t i = 0;
  while (i < length) {
    char ch = out[i];
    // A ';' comment is blanked up to, but not including, the newline, so the line still ends where
    // it did.
    if (ch == ';') {
      while (i < length && out[i] != '\n') out[i++] = ' ';
    } else if (size_t past = blankCommentAt(&out, i); past != i) {
      i = past;
    } else {
      // NUL, CR and tab become spaces, so the whitespace tests later see plain spaces and a CRLF
      // line trims cleanly.
      if (ch == '\0' || ch == '\r' || ch == '\t') out[i] = ' ';
      i++;
    }
  }
  return out;
}

// Linear search; returns nullptr for an unknown name, which readInstruction turns into one of
// several diagnostics.
const OpcodeInfo* findOpcode(const std::string& name) {
  for (const OpcodeInfo& info : kOpcodes)
    if (name == info.name) return &info;
  return nullptr;
}

// Exact, case-sensitive match against a list; callers pass lower-cased names.
int isOneOf(const std::string& name, const char* const* list, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (name == list[i]) return 1;
  return 0;
}

// Reads "xyzw"/"rgba" letters into components; returns the count, or -1 for a bad letter.
int readComponents(const std::string& text, uint8_t* out) {
  // More than four letters can never be a swizzle or mask, so ".xyzwx" fails here before any
  // letter is read.
  if (text.empty() || text.size() > 4) return -1;
  for (size_t i = 0; i < text.size(); i++) {
    switch (text[i]) {
      // The xyzw and rgba spellings give the same indices, so ".rg" and ".xy" read alike.
      case 'x': case 'r': out[i] = 0; break;
      case 'y': case 'g': out[i] = 1; break;
      case 'z': case 'b': out[i] = 2; break;
      case 'w': case 'a': out[i] = 3; break;
      default: return -1;
    }
  }
  return static_cast<int>(text.size());
}

// Reads a decimal integer of at most 4 digits at text[*pos]; -1 when there is none.
int readNumber(const std::string& text, size_t* pos) {
  // Advances *pos past the digits it reads; on success the caller continues from the first
  // non-digit.
  size_t start = *pos;
  int value = 0;
  while (*pos < text.size() && isdigit(static_cast<unsigned char>(text[*pos]))) {
    // A fifth digit fails the read with *pos left after four digits, so "c12345" is reported
    // instead of being read as a huge index.
    if (*pos - start >= 4) return -1;
    value = value * 10 + (text[*pos] - '0');
    (*pos)++;
  }
  // No digits at all gives -1 with *pos unchanged.
  return *pos == start ? -1 : value;
}

// The bracket of a constant: "a0.x + 5", "5 + a0.x", "a0.x - 2" or "a0.x" address relatively;
// after a bare "c", a number alone ("c[2]", the Direct3D 8 spelling) is the register c2.
int readRelative(ParseState* state, int line, const std::string& inner, int bareRegister, AsmOperand* op) {
  // Spaces are dropped first, so "a0.x + 5" and "a0.x+5" are read the same way.
  std::string text;
  for (char ch : inner)
    if (!isspace(static_cast<unsigned char>(ch))) text += ch;
  size_t pos = 0;
  // sign applies only to the next term and is reset to 1 after each one; offset sums every number
  // term.
  int sign = 1, haveAddress = 0, offset = 0;
  while (pos < text.size()) {
    if (text[pos] == '+' || text[pos] == '-') {
      sign = text[pos] == '-' ? -1 : 1;
      pos++;
      continue;
    }
    // The pos + 3 check makes sure a component letter follows "a0."; only that single letter is
    // read.
    if (text.compare(pos, 3, "a0.") == 0 && pos + 3 < text.size()) {
      uint8_t component;
      // A second address term, a negated address ("-a0.x") or a bad component ends the scan, and
      // the leftover text leads to the error below.
      if (haveAddress || sign < 0 || readComponents(text.substr(pos + 3, 1), &component) != 1) break;
      haveAddress = 1;
      op->relComponent = component;
      pos += 4;
    } else {
      int value = readNumber(text, &pos);
      if (value < 0) break;
      offset += sign * value;
    }
    // Trace "5+a0.x-2": 5 gives offset 5, '+' then a0.x sets the address, '-' then 2 gives offset
    // 3.
    sign = 1;
  }
  // For "c[2]" there is no address term and the register had no number, so the sum becomes the
  // plain index: c2, not relative.
  if (pos == text.size() && !haveAddress && bareRegister && !text.empty()) {
    op->index = offset;
    return 0;
  }
  // A bracket after a numbered register, such as "c3[2]", needs an address term, so it lands here
  // as an error.
  if (pos != text.size() || !haveAddress) {
    asmError(state->errors, line, "cannot read the relative address \"[%s]\"", inner.c_str());
    return -1;
  }
  op->relative = 1;
  // Added to the number already before the bracket: "c4[a0.x+1]" ends with index 5 and relative
  // set.
  op->index += offset;
  return 0;
}

// One operand as written: "-r0_bx2.rgb", "1-t0.a", "c[a0.x + 4]", "oT0.xy", "s0".
int readOperand(ParseState* state, int line, const std::string& written, AsmOperand* op,
                std::string* componentsText) {
  // Defaults before parsing: identity swizzle, full write mask and no modifiers, so an operand
  // without suffixes reads all four components.
  memset(op, 0, sizeof(*op));
  for (int i = 0; i < 4; i++) op->swizzle[i] = static_cast<uint8_t>(i);
  op->writeMask = 0xF;
  // Lower-casing here is what lets the lower-case register table match "oPos" or "R0".
  std::string text = lowerCase(trim(written));
  size_t pos = 0;
  // A leading '-' is negation; a leading "1-" (spaces allowed around the '-') is the invert
  // modifier instead.
  if (pos < text.size() && text[pos] == '-') {
    op->negate = 1;
    pos++;
  } else if (pos < text.size() && text[pos] == '1') {
    size_t after = pos + 1;
    while (after < text.size() && isspace(static_cast<unsigned char>(text[after]))) after++;
    // If the '-' does not follow, pos stays on the '1', no register matches it, and the operand is
    // reported as unknown.
    if (after < text.size() && text[after] == '-') {
      op->modifier = kModInvert;
      pos = after + 1;
    }
  }
  while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) pos++;
  const RegisterName* reg = nullptr;
  for (const RegisterName& candidate : kRegisters) {
    size_t len = strlen(candidate.name);
    if (text.compare(pos, len, candidate.name) == 0) {
      reg = &candidate;
      break;
    }
  }
  // "al" would otherwise match the address register "a", so it is rejected by name; "p" has no
  // table entry and gets the same flow-control message.
  if (!reg || (pos + 1 < text.size() && text.compare(pos, 2, "al") == 0)) {
    if (text.compare(pos, 2, "al") == 0 || text.compare(pos, 1, "p") == 0)
      asmError(state->errors, line, "\"%s\" is a register of flow control, which is not supported",
               written.c_str());
    else
      asmError(state->errors, line, "unknown register \"%s\"", trim(written).c_str());
    return -1;
  }
  op->file = reg->file;
  // Numbered files need 1 to 4 digits; only a constant may omit them, and only when a bracket
  // follows, as in "c[a0.x]".
  pos += strlen(reg->name);
  int bareRegister = 0;  // "c" without its number: a bracket may give it
  if (reg->numbered) {
    int value = readNumber(text, &pos);
    if (value < 0 && !(reg->file == kRegConst && pos < text.size() && text[pos] == '[')) {
      asmError(state->errors, line, "register \"%s\" needs a number", trim(written).c_str());
      return -1;
    }
    // A missing number is stored as index 0, and bareRegister lets readRelative take the bracket
    // value as the register number.
    op->index = value < 0 ? 0 : value;
    bareRegister = value < 0;
  }
  // Suffixes are read in any order until an unknown character; indexing, modifiers and components
  // are each checked as they come.
  while (pos < text.size()) {
    if (text[pos] == '[') {
      size_t close = text.find(']', pos);
      if (close == std::string::npos) {
        asmError(state->errors, line, "missing ']' in \"%s\"", trim(written).c_str());
        return -1;
      }
      // op->relative is set by a first bracket, so a second bracket on the same constant fails
      // here.
      if (op->file != kRegConst || op->relative) {
        asmError(state->errors, line, "only constant registers can be indexed: \"%s\"",
                 trim(written).c_str());
        return -1;
      }
      if (readRelative(state, line, text.substr(pos + 1, close - pos - 1), bareRegister, op) != 0) return -1;
      // Cleared so that a second bracket cannot supply the register number again.
      bareRegister = 0;
      pos = close + 1;
    } else if (text[pos] == '_') {
      size_t end = pos + 1;
      while (end < text.size() && isalnum(static_cast<unsigned char>(text[end]))) end++;
      std::string word = text.substr(pos + 1, end - pos - 1);
      int modifier = kModNone;
      if (word == "bias") modifier = kModBias;
      else if (word == "bx2") modifier = kModBx2;
      else if (word == "x2") modifier = kModX2;
      else if (word == "dz" || word == "db") modifier = kModDivideZ;
      else if (word == "dw" || word == "da") modifier = kModDivideW;
      // Only one modifier is kept per operand; "1-t0_bx2" fails here because the invert already
      // set op->modifier.
      if (modifier == kModNone || op->modifier != kModNone) {
        asmError(state->errors, line, "unknown or repeated source modifier \"_%s\"", word.c_str());
        return -1;
      }
      op->modifier = modifier;
      pos = end;
    } else if (text[pos] == '.') {
      size_t end = pos + 1;
      while (end < text.size() && isalpha(static_cast<unsigned char>(text[end]))) end++;
      *componentsText = text.substr(pos + 1, end - pos - 1);
      uint8_t parts[4];
      if (readComponents(*componentsText, parts) < 0) {
        asmError(state->errors, line, "bad swizzle or write mask \".%s\"", componentsText->c_str());
        return -1;
      }
      pos = end;
    } else {
      break;
    }
  }
  while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) pos++;
  // Anything left over, such as "r0 r1" or "r0)", makes the whole operand invalid.
  if (pos != text.size()) {
    asmError(state->errors, line, "cannot read the operand \"%s\"", trim(written).c_str());
    return -1;
  }
  return 0;
}

// Turns the components after '.' into a source swizzle (short ones repeat their last letter).
void applySwizzle(const std::string& components, AsmOperand* op) {
  // Trace ".xy": count 2 gives swizzle x, y, y, y; ".w" gives w in all four slots.
  uint8_t parts[4];
  int count = readComponents(components, parts);
  // No or unreadable letters leave the identity swizzle set by readOperand.
  if (count <= 0) return;
  for (int i = 0; i < 4; i++) op->swizzle[i] = parts[i < count ? i : count - 1];
}

// Turns the components after '.' into a write mask; they must be in x, y, z, w order.
int applyWriteMask(ParseState* state, int line, const std::string& components, AsmOperand* op) {
  // With no components the full mask from readOperand is kept.
  if (components.empty()) return 0;
  uint8_t parts[4];
  int count = readComponents(components, parts);
  int mask = 0, last = -1;
  for (int i = 0; i < count; i++) {
    // Each index must be higher than the one before, which also rejects repeats: ".xx" and ".zx"
    // fail, ".xz" gives mask 1 | 4 = 5.
    if (parts[i] <= last) {
      asmError(state->errors, line, "write mask \".%s\" is not in x, y, z, w order",
               components.c_str());
      return -1;
    }
    last = parts[i];
    mask |= 1 << parts[i];
  }
  op->writeMask = mask;
  return 0;
}

// Spells a register file the way it is written in assembly, for error messages only.
const char* registerLetter(int file) {
  switch (file) {
    case kRegTemp: return "r";
    case kRegInput: return "v";
    case kRegConst: return "c";
    case kRegAddress: return "a";
    case kRegTexture: return "t";
    case kRegSampler: return "s";
    case kRegOutPos: return "oPos";
    case kRegOutColor: return "oD";
    case kRegOutTex: return "oT";
    case kRegOutFog: return "oFog";
    case kRegOutPts: return "oPts";
    case kRegOutPixel: return "oC";
    case kRegOutDepth: return "oDepth";
    case kRegConstInt: return "i";
    case kRegConstBool: return "b";
    default: return "?";
  }
}

// Checks that the register exists in the model and may be used in this role.
int checkRegister(ParseState* state, int line, const AsmOperand& op, int isDestination,
                  const OpcodeInfo* info) {
  // Gives each file a count and an allowed flag from the model and the role, then checks the index
  // against the count.
  int model = state->program->model;
  int isVertex = (model & kAsmAnyVs) != 0;
  ModelLimits limits = limitsOf(model);
  int count = 0, allowed = 0;
  switch (op.file) {
    case kRegTemp: count = limits.temps; allowed = 1; break;
    case kRegInput: count = limits.inputs; allowed = !isDestination; break;
    // Constants are written only as the first operand of def.
    case kRegConst: count = limits.consts; allowed = !isDestination || info->opcode == kOpDef; break;
    case kRegAddress:
      // The address register can only be written: by mova, or also by mov in vs_1_1.
      count = 1;
      allowed = isVertex && isDestination &&
                (info->opcode == kOpMova || (model == kAsmVs11 && info->opcode == kOpMov));
      break;
    case kRegTexture:
      count = limits.textures;
      // Pixel shaders read texture registers; only ps_1_1 to ps_1_3 write them, through the
      // texture-address instructions.
      allowed = !isVertex && (!isDestination || (model & kPs11to13) != 0);
      break;
    case kRegSampler: count = limits.samplers; allowed = !isDestination; break;
    case kRegOutPos: case kRegOutFog: case kRegOutPts:
      count = 1; allowed = isVertex && isDestination; break;
    case kRegOutColor: count = limits.colorOut; allowed = isDestination; break;
    case kRegOutTex: count = limits.texOut; allowed = isDestination; break;
    case kRegOutPixel: count = limits.pixelOut; allowed = isDestination; break;
    case kRegOutDepth: count = 1; allowed = model == kAsmPs20 && isDestination; break;
    case kRegConstInt:
      // Integer and boolean constants pass only as the register defined by defi or defb.
      count = 16; allowed = info->opcode == kOpDefi; break;
    case kRegConstBool:
      count = 16; allowed = info->opcode == kOpDefb; break;
    default: break;
  }
  // A count of 0, as with samplers outside ps_2_0, is reported like a role that is not allowed.
  if (!allowed || count == 0) {
    if (op.file == kRegConstInt || op.file == kRegConstBool)
      asmError(state->errors, line, "%s%d is only read by flow control, which is not supported",
               registerLetter(op.file), op.index);
    else
      asmError(state->errors, line, "%s%s cannot be %s in %s", registerLetter(op.file),
               count > 1 ? std::to_string(op.index).c_str() : "",
               isDestination ? "written" : "read", asmModelName(model));
    return -1;
  }
  // Relative operands are range-checked with a signed offset and skip the plain range check below.
  if (op.relative) {
    if (!isVertex) {
      asmError(state->errors, line, "relative addressing is not available in %s", asmModelName(model));
      return -1;
    }
    if (model == kAsmVs11 && op.relComponent != 0) {
      asmError(state->errors, line, "vs_1_1 indexes constants with a0.x only");
      return -1;
    }
    // For vs_2_0 with 256 constants, offsets -256 to 255 pass; c[a0.x + 300] fails.
    if (op.index < -count || op.index >= count) {
      asmError(state->errors, line, "the offset of c[a0 + %d] is out of range", op.index);
      return -1;
    }
    return 0;
  }
  // Example: ps_1_1 allows c0 to c7, so c8 gets "out of range in ps_1_1 (c0 to c7)".
  if (op.index < 0 || op.index >= count) {
    asmError(state->errors, line, "%s%d is out of range in %s (%s0 to %s%d)", registerLetter(op.file),
             op.index, asmModelName(model), registerLetter(op.file), registerLetter(op.file),
             count - 1);
    return -1;
  }
  return 0;
}

// Splits "a, b, c" at top-level commas (commas inside brackets stay).
std::vector<std::string> splitOperands(const std::string& text) {
  // depth counts brackets so that "c[a0.x, 1]" stays one operand; commas at depth 0 split.
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  for (char ch : text) {
    if (ch == '[') depth++;
    if (ch == ']') depth--;
    if (ch == ',' && depth == 0) {
      parts.push_back(trim(current));
      current.clear();
    } else {
      current += ch;
    }
  }
  // Empty input gives no operands, but "r0," gives two, the second empty, so readInstruction can
  // report the empty operand.
  if (!trim(current).empty() || !parts.empty()) parts.push_back(trim(current));
  return parts;
}

// Reads one float of a def line ("1.0", "-.5", "2e-3", "1.0f").
int readFloat(const std::string& written, float* value) {
  // A trailing 'f' is dropped first, so "1.0f" reads as 1.0.
  std::string text = lowerCase(trim(written));
  if (!text.empty() && text.back() == 'f') text.pop_back();
  if (text.empty() || text.size() > 64) return -1;
  // Only digits, '.', signs and 'e' may appear, which keeps out words such as "inf" or "nan" and
  // hex forms that strtod would accept.
  for (char ch : text)
    if (!(isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' || ch == 'e'))
      return -1;
  char* end = nullptr;
  double parsed = strtod(text.c_str(), &end);
  // strtod has to use up the whole string; magnitudes above 3.0e38 are rejected so the cast to
  // float stays finite.
  if (end != text.c_str() + text.size() || !std::isfinite(parsed) || std::fabs(parsed) > 3.0e38)
    return -1;
  *value = static_cast<float>(parsed);
  return 0;
}

// Sets the program's model from the version word; the rest of the parse checks everything against
// that model.
int readVersion(ParseState* state, int line, const std::string& word) {
  std::string name = lowerCase(word);
  for (const VersionName& version : kVersions) {
    if (name == version.name) {
      state->program->model = version.model;
      return 0;
    }
  }
  // A word that starts with vs or ps is taken as an unsupported version; anything else means the
  // version line is missing.
  if (name.size() >= 2 && (name.compare(0, 2, "vs") == 0 || name.compare(0, 2, "ps") == 0))
    asmError(state->errors, line,
             "shader version \"%s\" is not supported (vs_1_1, vs_2_0, ps_1_1 to ps_1_4 and ps_2_0 are)",
             word.c_str());
  else
    asmError(state->errors, line, "the program must start with its version, such as vs_1_1 or ps_2_0");
  return -1;
}

// dcl, dcl_position0, dcl_texcoord3, dcl_2d, dcl_cube, dcl_volume, dcl_pp, dcl_centroid.
int readDeclarationWord(ParseState* state, int line, const std::string& word, AsmInstruction* out) {
  // Both fields are reset so a plain "dcl" ends with no usage and no sampler type.
  out->usage = kUsageNone;
  out->samplerType = kSamplerNone;
  // Skips "dcl"; each '_'-separated part after it is a hint, a sampler type or a usage.
  size_t pos = 3;
  while (pos < word.size()) {
    if (word[pos] != '_') break;
    size_t end = word.find('_', pos + 1);
    std::string part = word.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
    pos = end == std::string::npos ? word.size() : end;
    // These hints are accepted and ignored.
    if (part == "pp" || part == "centroid") continue;
    if (part == "2d") { out->samplerType = kSampler2D; continue; }
    if (part == "cube") { out->samplerType = kSamplerCube; continue; }
    if (part == "volume") { out->samplerType = kSamplerVolume; continue; }
    // Trailing digits are the usage index: "texcoord3" gives usage texcoord, index 3.
    size_t digits = part.size();
    while (digits > 0 && isdigit(static_cast<unsigned char>(part[digits - 1]))) digits--;
    std::string usageName = part.substr(0, digits);
    int found = -1;
    for (const UsageName& usage : kUsages)
      if (usageName == usage.name) found = usage.usage;
    // Rejects an unknown usage, a second usage in one word, and an index of more than two digits.
    if (found < 0 || out->usage != kUsageNone || part.size() - digits > 2) {
      asmError(state->errors, line, "unknown declaration \"%s\"", word.c_str());
      return -1;
    }
    out->usage = found;
    out->usageIndex = digits < part.size() ? atoi(part.c_str() + digits) : 0;
  }
  // Reached when a part does not start with '_'; kept as a guard after the loop.
  if (pos != word.size()) {
    asmError(state->errors, line, "unknown declaration \"%s\"", word.c_str());
    return -1;
  }
  return 0;
}

// The result modifiers after the instruction name: _x2 _x4 _x8 _d2 _d4 _d8 _sat _pp.
int readResultModifiers(ParseState* state, int line, const std::string& word, size_t pos,
                        const OpcodeInfo* info, AsmInstruction* out) {
  // pos is the first '_' after the name; each part runs to the next '_'.
  int model = state->program->model;
  while (pos < word.size()) {
    size_t end = word.find('_', pos + 1);
    std::string part = word.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
    pos = end == std::string::npos ? word.size() : end;
    int shift = 0;
    if (part == "x2") shift = 1;
    else if (part == "x4") shift = 2;
    else if (part == "x8") shift = 3;
    else if (part == "d2") shift = -1;
    else if (part == "d4") shift = -2;
    else if (part == "d8") shift = -3;
    if (shift != 0) {
      // ps_1_4 takes every shift, ps_1_1 to ps_1_3 only _x2, _x4 and _d2, and the other models
      // none.
      int allowed = (model & kAsmPs14) ? 1 : (model & kPs11to13) ? (shift == 1 || shift == 2 || shift == -1) : 0;
      // Texture-address instructions and a second shift are rejected as well, so "mul_x2_x4"
      // fails.
      if (!allowed || info->isTexture || out->shift != 0) {
        asmError(state->errors, line, "the modifier \"_%s\" is not available here in %s", part.c_str(),
                 asmModelName(model));
        return -1;
      }
      out->shift = shift;
    } else if (part == "sat") {
      // _sat is for pixel models; on texture-address instructions only ps_2_0 accepts it.
      if (!(model & (kAsmPs1x | kAsmPs20)) || (info->isTexture && model != kAsmPs20)) {
        asmError(state->errors, line, "the modifier \"_sat\" is not available here in %s",
                 asmModelName(model));
        return -1;
      }
      out->saturate = 1;
    } else if ((part == "pp" || part == "centroid") && model == kAsmPs20) {
      // Precision and centroid hints change nothing in a full-precision program.
    } else {
      asmError(state->errors, line, "unknown instruction modifier \"_%s\"", part.c_str());
      return -1;
    }
  }
  return 0;
}

// Reads one instruction line (the version line is handled before).
void readInstruction(ParseState* state, int line, std::string text) {
  // Zeroing the record gives defaults for every field not set below, such as shift, saturate and
  // unused operands.
  AsmInstruction instruction;
  memset(&instruction, 0, sizeof(instruction));
  instruction.line = line;
  // A leading '+' marks an instruction co-issued with the one before; the pairing is checked near
  // the end.
  if (!text.empty() && text[0] == '+') {
    instruction.coissue = 1;
    text = trim(text.substr(1));
  }
  size_t wordEnd = 0;
  while (wordEnd < text.size() && !isspace(static_cast<unsigned char>(text[wordEnd]))) wordEnd++;
  std::string word = lowerCase(text.substr(0, wordEnd));
  std::string rest = trim(text.substr(wordEnd));
  int model = state->program->model;

  const OpcodeInfo* info = nullptr;
  // dcl suffixes are usages and sampler types, not result modifiers, so the whole word goes to
  // readDeclarationWord.
  if (word.compare(0, 3, "dcl") == 0 && (word.size() == 3 || word[3] == '_')) {
    info = findOpcode("dcl");
    if (readDeclarationWord(state, line, word, &instruction) != 0) {
      state->failed = 1;
      return;
    }
  } else {
    // The name is the text before the first '_'; the rest, if any, is read as result modifiers.
    size_t underscore = word.find('_');
    std::string name = word.substr(0, underscore);
    info = findOpcode(name);
    if (!info) {
      // The known flow-control and later-model names get a specific message instead of "unknown
      // instruction".
      if (isOneOf(name, kFlowInstructions, sizeof(kFlowInstructions) / sizeof(kFlowInstructions[0])))
        asmError(state->errors, line, "flow control (\"%s\") is not supported", name.c_str());
      else if (isOneOf(name, kLaterInstructions, sizeof(kLaterInstructions) / sizeof(kLaterInstructions[0])))
        asmError(state->errors, line, "\"%s\" belongs to later shader models and is not supported",
                 name.c_str());
      else if (word.size() > 3 && (word.compare(0, 2, "vs") == 0 || word.compare(0, 2, "ps") == 0) &&
               (word[2] == '.' || word[2] == '_') && isdigit(static_cast<unsigned char>(word[3])))
        asmError(state->errors, line, "a second version line \"%s\"", word.c_str());
      else
        asmError(state->errors, line, "unknown instruction \"%s\"", word.c_str());
      state->failed = 1;
      return;
    }
    if (underscore != std::string::npos && readResultModifiers(state, line, word, underscore, info, &instruction) != 0) {
      state->failed = 1;
      return;
    }
  }
  // The model check runs only after the name and modifiers are read, so a name from the wrong
  // model gets this message.
  if (!(info->models & model)) {
    asmError(state->errors, line, "\"%s\" is not an instruction of %s", info->name, asmModelName(model));
    state->failed = 1;
    return;
  }
  instruction.opcode = info->opcode;

  std::vector<std::string> parts = splitOperands(rest);
  int count = static_cast<int>(parts.size());
  int wanted = info->minOperands;
  // texld's operand count depends on the model: 3 in ps_2_0 and 2 in ps_1_4.
  if (info->opcode == kOpTexld) wanted = model == kAsmPs20 ? 3 : 2;
  // sincos takes 2 or 4 operands; any other count is reported against 4.
  if (info->opcode == kOpSincos) wanted = (count == 2 || count == 4) ? count : 4;
  if (count != wanted) {
    asmError(state->errors, line, "\"%s\" takes %d operands, not %d", info->name, wanted, count);
    state->failed = 1;
    return;
  }
  for (const std::string& part : parts) {
    // Catches the empty parts that splitOperands keeps, as in "add r0, , r1".
    if (part.empty()) {
      asmError(state->errors, line, "an operand of \"%s\" is empty", info->name);
      state->failed = 1;
      return;
    }
  }

  int operandCount = count;
  // The def family has only one register operand; the other parts are values and are not read as
  // registers.
  if (info->opcode == kOpDef || info->opcode == kOpDefi) operandCount = 1;
  if (info->opcode == kOpDefb) operandCount = 1;
  for (int i = 0; i < operandCount; i++) {
    AsmOperand* op = &instruction.operands[i];
    std::string components;
    if (readOperand(state, line, parts[i], op, &components) != 0) {
      state->failed = 1;
      return;
    }
    int isDestination = info->hasDestination && i == 0;
    // dcl names its register in the destination position, but the register is checked as a source
    // so inputs and samplers pass.
    int checkAsDestination = isDestination && info->opcode != kOpDcl;
    if (isDestination) {
      if (op->negate || op->modifier != kModNone || op->relative) {
        asmError(state->errors, line, "the destination \"%s\" cannot have a modifier", parts[i].c_str());
        state->failed = 1;
        return;
      }
      if (applyWriteMask(state, line, components, op) != 0) {
        state->failed = 1;
        return;
      }
    } else {
      applySwizzle(components, op);
      // Source modifiers depend on the model: _dz/_dw only on texld or texcrd in ps_1_4, bias,
      // bx2, invert and x2 only in ps_1_x, and x2 only in ps_1_4.
      int divides = op->modifier == kModDivideZ || op->modifier == kModDivideW;
      int ps1Modifier = op->modifier == kModBias || op->modifier == kModBx2 ||
                        op->modifier == kModInvert || op->modifier == kModX2;
      if ((divides && info->opcode != kOpTexld && info->opcode != kOpTexcrd) ||
          (divides && model != kAsmPs14) || (ps1Modifier && !(model & kAsmPs1x)) ||
          (op->modifier == kModX2 && model != kAsmPs14)) {
        asmError(state->errors, line, "source modifier in \"%s\" is not available here in %s",
                 parts[i].c_str(), asmModelName(model));
        state->failed = 1;
        return;
      }
      // A source cannot carry both a leading '-' and the "1-" invert, such as "-1-r0"; readOperand
      // reads "1-" only when there is no '-', so this rejects the combination if it ever reaches
      // here.
      if (op->negate && op->modifier == kModInvert) {
        asmError(state->errors, line, "\"%s\" cannot both negate and invert", parts[i].c_str());
        state->failed = 1;
        return;
      }
    }
    // Runs for destinations and sources alike, after the role-specific checks above.
    if (checkRegister(state, line, *op, checkAsDestination, info) != 0) {
      state->failed = 1;
      return;
    }
  }
  instruction.operandCount = operandCount;

  // def's four values follow its register as parts 1 to 4; the operand count check already ensured
  // there are four.
  if (info->opcode == kOpDef) {
    for (int i = 0; i < 4; i++) {
      if (readFloat(parts[i + 1], &instruction.values[i]) != 0) {
        asmError(state->errors, line, "\"%s\" is not a number", parts[i + 1].c_str());
        state->failed = 1;
        return;
      }
    }
  }
  if (info->opcode == kOpDcl) {
    const AsmOperand& op = instruction.operands[0];
    int isVertex = (model & kAsmAnyVs) != 0;
    // A vertex dcl needs an input register with a usage; a pixel dcl needs a sampler type exactly
    // when the register is a sampler, and never a usage.
    int ok = isVertex ? (op.file == kRegInput && instruction.usage != kUsageNone &&
                         instruction.samplerType == kSamplerNone)
                      : ((op.file == kRegSampler) == (instruction.samplerType != kSamplerNone) &&
                         instruction.usage == kUsageNone &&
                         (op.file == kRegSampler || op.file == kRegTexture || op.file == kRegInput));
    if (!ok) {
      asmError(state->errors, line, "this declaration does not fit %s", asmModelName(model));
      state->failed = 1;
      return;
    }
  }
  if (instruction.coissue && (model & kAsmPs1x) == 0) {
    asmError(state->errors, line, "co-issue ('+') exists only in ps_1_1 to ps_1_4");
    state->failed = 1;
    return;
  }
  // A '+' line needs an earlier instruction that is not itself co-issued, so only pairs form.
  if (instruction.coissue && (state->program->instructions.empty() ||
                              state->program->instructions.back().coissue)) {
    asmError(state->errors, line, "'+' must join two instructions");
    state->failed = 1;
    return;
  }
  // Only instructions that pass every check are stored; a failed line leaves no record.
  state->program->instructions.push_back(instruction);
}

}  // namespace

void asmError(std::string* errors, int line, const char* format, ...) {
  // The number of lines already in the text decides what to do; with 31 lines the 32nd becomes the
  // note and later calls add nothing.
  int lines = 0;
  for (char ch : *errors)
    if (ch == '\n') lines++;
  if (lines >= kMaxErrorLines) return;
  if (lines == kMaxErrorLines - 1) {
    *errors += "(more errors not shown)\n";
    return;
  }
  char text[512];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the message to fit the 512-byte buffer.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  char prefix[32];
  snprintf(prefix, sizeof(prefix), "line %d: ", line);
  *errors += prefix;
  *errors += text;
  *errors += '\n';
}

// Reverse lookup in the opcode table; "?" for an opcode not in it.
const char* asmOpcodeName(int opcode) {
  for (const OpcodeInfo& info : kOpcodes)
    if (info.opcode == opcode) return info.name;
  return "?";
}

const char* asmModelName(int model) {
  switch (model) {
    case kAsmVs11: return "vs_1_1";
    case kAsmVs20: return "vs_2_0";
    case kAsmPs11: return "ps_1_1";
    case kAsmPs12: return "ps_1_2";
    case kAsmPs13: return "ps_1_3";
    case kAsmPs14: return "ps_1_4";
    case kAsmPs20: return "ps_2_0";
    default: return "?";
  }
}

// Parses a whole program: the first non-empty line must be the version, every later line is one
// instruction, and 0 means no line failed.
int parseD3DAssembly(const char* source, size_t length, AsmProgram* program, std::string* errors) {
  // Cleared first so nothing from an earlier parse survives, whatever the result.
  program->model = 0;
  program->versionLine = 0;
  program->instructions.clear();
  ParseState state = {program, errors, 0};
  // A null source is read as empty text, which leads to the missing-version error below.
  std::string text = withoutComments(source ? source : "", source ? length : 0);
  size_t start = 0;
  int line = 0;
  int lastLine = 1;
  // The <= lets the last line be read when there is no final newline; text ending in '\n' gives
  // one extra empty line that is skipped.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    line++;
    std::string content = trim(text.substr(start, end - start));
    start = end + 1;
    if (content.empty()) continue;
    lastLine = line;
    // Preprocessor lines fail the parse but scanning continues.
    if (content[0] == '#') {
      asmError(errors, line, "preprocessor lines are not supported");
      state.failed = 1;
      continue;
    }
    if (program->model == 0) {
      size_t wordEnd = 0;
      while (wordEnd < content.size() && !isspace(static_cast<unsigned char>(content[wordEnd]))) wordEnd++;
      // Without a valid version nothing else can be checked, so the parse stops at once instead of
      // going on.
      if (readVersion(&state, line, content.substr(0, wordEnd)) != 0) return -1;
      program->versionLine = line;
      if (!trim(content.substr(wordEnd)).empty()) {
        asmError(errors, line, "unexpected text after the version");
        return -1;
      }
      continue;
    }
    readInstruction(&state, line, content);
  }
  if (program->model == 0) {
    // lastLine is the last non-empty line, or 1 for empty input, so the error points to a real
    // place.
    asmError(errors, lastLine, "the program must start with its version, such as vs_1_1 or ps_2_0");
    return -1;
  }
  return state.failed ? -1 : 0;
}
