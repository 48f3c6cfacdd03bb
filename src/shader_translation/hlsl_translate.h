// hlsl_translate: Direct3D 9 HLSL programs as GLSL 1.20 for the engine's OpenGL GLSL renderer.
// glslang reads the HLSL (DX9-compatible mode) into SPIR-V, SPIRV-Cross writes GLSL, and a
// small wrapper around the entry point keeps what the program meant on Direct3D 9:
// - each program's globals become plain uniforms of their own (Direct3D 9 keeps a constant set
//   per program), listed in `constants` with what they hold, so that constants set by name
//   reach the program they were set for;
// - a matrix constant holds the floats sent for it row after row, as Direct3D 9 fills it, so
//   mul(v, M) and mul(M, v) compute what they computed there; a matrix that is not square is
//   set as an array of its rows (the engine sets only square ones by name);
// - vertex inputs read the engine's vertex arrays by semantic (POSITION gl_Vertex, NORMAL
//   gl_Normal, COLOR0/1 gl_Color/gl_SecondaryColor, TEXCOORDn gl_MultiTexCoordn, TANGENT and
//   BINORMAL the texture coordinates 1 and 2 where the engine puts them);
// - the vertex POSITION output is the clip position, and the other outputs reach the pixel
//   program's inputs by semantic (COLORn and TEXCOORDn through the fixed-function varyings);
// - VPOS counts whole pixels from the top, as on Direct3D 9;
// - samplers are given the texture stage of their register, or the next free one in
//   declaration order (the caller sets them, see `samplers`).
// The source and its #include files are first rewritten where glslang reads Direct3D 9 HLSL
// otherwise than the Direct3D 9 compiler did (hlsl_rewrite); a float used as an array index is
// truncated, as there.
// #include files are looked up beside the including file, names made on Windows included;
// they and the shader files must be plain files of at most SHADER_SOURCE_MAX_BYTES.
// glslang and SPIRV-Cross run in a worker of the contained service with a time and a memory
// limit (glslang dereferences null on some malformed HLSL), in the current directory: a
// crash, hang or runaway allocation there is a failed translation that names the file, and the
// same programs are not compiled again in the run. The wrapper is written here, in the program.
// Needs: glslang (with ENABLE_HLSL), SPIRV-Tools, SPIRV-Cross, hlsl_constant_record, hlsl_rewrite,
// hlsl_compiler_reply, contained/contained_service and platform/file_lookup; nothing of the
// engine.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shader_translation/hlsl_constant_record.h"

// One program of an HLSL file: its text, the name used in diagnostics, entry point and profile.
struct HlslStageSource {
  const char* text;
  size_t length;
  const char* fileName;
  const char* entry;
  const char* profile;  // "vs_1_1" .. "vs_3_0" or "ps_1_1" .. "ps_3_0"
};

// The texture stage that a sampler uniform reads.
struct HlslSamplerUnit {
  std::string name;
  int unit;
};

struct HlslTranslation {
  std::string vertexGlsl;  // empty when there is no vertex program
  std::string pixelGlsl;   // empty when there is no pixel program
  std::vector<HlslSamplerUnit> samplers;
  // The constants each program reads, as Direct3D 9's constant tables listed them.
  std::vector<HlslConstant> constants;
  // The pixel program reads VPOS: the caller sets this float uniform to the render target's height.
  bool usesTargetHeight = false;
};

#define HLSL_TARGET_HEIGHT_UNIFORM "volq_targetHeight"

// The largest shader file or included file read. Hand-written Direct3D 9 shaders stay far
// below 100 KiB; a source of this size still compiles well inside the compiler's limits.
#define SHADER_SOURCE_MAX_BYTES (1024 * 1024)

// Translates the two programs (either may be nullptr: the fixed-function stage stays).
// Returns 0, or -1 with the compiler's diagnostics (file and line) in `errors`.
int translateHlsl(const HlslStageSource* vertex, const HlslStageSource* pixel, HlslTranslation* out,
                  std::string* errors);
