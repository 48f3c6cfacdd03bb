// hlsl_compiler_reply: what the translation hands the contained HLSL compiler (the programs'
// texts and names) and what the compiler hands back: each program as SPIRV-Cross wrote it,
// with the interface the wrapper around its entry needs, or the compiler's diagnostics. One
// writer and one reader for each keep the bytes in step; a field added to a record here is one
// line in each of them.
// Needs: hlsl_constant_record (HlslConstant).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shader_translation/hlsl_constant_record.h"

// An input or output of an entry point, made a plain global by the compiler.
struct HlslInterfaceVariable {
  std::string semantic;    // as written in the HLSL, "TEXCOORD2", "sv_target"
  std::string global;      // the global that the entry reads or writes
  int32_t components = 0;  // 1 to 4
};

struct HlslSamplerDeclaration {
  std::string hlslName;
  std::string glslName;
  int32_t registerIndex = -1;  // -1 without a register
};

// A matrix that is not square, which the engine cannot set by name: the uniform becomes an
// array of its HLSL rows, and the matrix a global rebuilt from them when the entry starts.
struct HlslSplitMatrix {
  std::string name;
  int32_t rows = 0;       // HLSL rows: GLSL columns
  int32_t columns = 0;    // HLSL columns: GLSL rows
  int32_t arraySize = 0;  // 0: no array
};

// One program before the wrapper: globals still in the blocks "volqGlobalsBlockN", the entry
// still "main".
struct HlslCompiledStage {
  std::string glsl;
  std::vector<HlslInterfaceVariable> inputs;
  std::vector<HlslInterfaceVariable> outputs;
  std::vector<HlslSamplerDeclaration> samplers;
  std::vector<HlslConstant> constants;  // what the program reads
  std::vector<HlslSplitMatrix> splitMatrices;
};

struct HlslCompilerReply {
  int32_t result = -1;  // 0 when every program asked for compiled
  std::string errors;   // the compiler's diagnostics, with file and line
  HlslCompiledStage vertex;
  HlslCompiledStage pixel;
};

// The reply as bytes.
void writeHlslCompilerReply(const HlslCompilerReply& reply, std::string* bytes);

// The reply from `size` bytes: 0, or -1 when they are not a whole reply or hold a number out of
// its range (nothing trusted).
int readHlslCompilerReply(const char* bytes, size_t size, HlslCompilerReply* reply);

// One program as the compiler is asked for it; `present` 0 when there is none.
struct HlslCompilerStageRequest {
  int32_t present = 0;
  std::string text;
  std::string fileName;  // empty: none given
  std::string entry;     // empty: none given
  std::string profile;
};

struct HlslCompilerRequest {
  HlslCompilerStageRequest vertex;
  HlslCompilerStageRequest pixel;
};

// The request as bytes.
void writeHlslCompilerRequest(const HlslCompilerRequest& request, std::string* bytes);

// The request from `size` bytes: 0, or -1 when they are not a whole request.
int readHlslCompilerRequest(const char* bytes, size_t size, HlslCompilerRequest* request);
