// shader_file: reads the configuration block that a shader file carries in its comments.
// The block sits between lines holding "[VOLQ_BEGIN]" and "[VOLQ_END]" and says which
// entry points, base material, texture slots and constants the shader material uses.
// Needs: common/messages for the parse messages, shader_translation/shader_compile to read the
// file (names made on Windows found in any letter case).
#pragma once

#include <cstddef>
#include <cstdint>

#define SHADER_TEXTURE_SLOTS 8
#define SHADER_VARIABLES_MAX 20
#define SHADER_ENTRY_NAME_SIZE 48
#define SHADER_VARIABLE_NAME_SIZE 48
#define SHADER_TEXTURE_NAME_SIZE 128
#define SHADER_FILE_PATH_SIZE 256
#define SHADER_LINE_BUFFER 256
#define SHADER_MAX_TOKENS 32

// Variable types, in the order of their words "float" .. "float4x4".
enum ShaderVariableType {
  SHADER_FLOAT = 0,
  SHADER_FLOAT2 = 1,
  SHADER_FLOAT3 = 2,
  SHADER_FLOAT4 = 3,
  SHADER_FLOAT4X4 = 4,
};

// Automatic values a variable can name instead of a literal.
enum ShaderAutoValue {
  SHADER_AUTO_TIME = 0,
  SHADER_AUTO_VIEW_PROJECTION,
  SHADER_AUTO_VIEW_PROJECTION_TRANSPOSE,
  SHADER_AUTO_VIEW,
  SHADER_AUTO_VIEW_TRANSPOSE,
  SHADER_AUTO_VIEW_POSITION,
  SHADER_AUTO_WORLD_VIEW_PROJECTION,
  SHADER_AUTO_WORLD_VIEW_PROJECTION_TRANSPOSE,
  SHADER_AUTO_WORLD_VIEW,
  SHADER_AUTO_WORLD_VIEW_TRANSPOSE,
  SHADER_AUTO_WORLD_VIEW_INVERSE,
  SHADER_AUTO_WORLD_VIEW_INVERSE_TRANSPOSE,
  SHADER_AUTO_WORLD_INVERSE,
  SHADER_AUTO_WORLD_INVERSE_TRANSPOSE,
  SHADER_AUTO_WORLD,
  SHADER_AUTO_WORLD_TRANSPOSE,
  SHADER_AUTO_LIGHT_POS0,
  SHADER_AUTO_LIGHT_DIR0,
  SHADER_AUTO_LIGHT_DIFFUSE0,
  SHADER_AUTO_LIGHT_AMBIENT0,
  SHADER_AUTO_LIGHT_POS1,
  SHADER_AUTO_LIGHT_DIR1,
  SHADER_AUTO_LIGHT_DIFFUSE1,
  SHADER_AUTO_LIGHT_AMBIENT1,
  SHADER_AUTO_COUNT
};

struct ShaderTextureSlot {
  int32_t used;
  int32_t isCube;
  char name[SHADER_TEXTURE_NAME_SIZE];
};

struct ShaderVariable {
  char name[SHADER_VARIABLE_NAME_SIZE];
  int32_t type;     // ShaderVariableType
  int32_t isAuto;   // 1: value[0] holds a ShaderAutoValue as an integer (shaderVariableAutoId)
  float value[4];
  int32_t toVertex;
  int32_t toPixel;
  int32_t registerIndex;  // first constant register of an assembly program
};

struct ShaderRecord {
  int32_t isHLSL;
  char vsFile[SHADER_FILE_PATH_SIZE];
  char psFile[SHADER_FILE_PATH_SIZE];
  char vsEntry[SHADER_ENTRY_NAME_SIZE];
  char psEntry[SHADER_ENTRY_NAME_SIZE];
  int32_t needsTangents;
  int32_t baseMaterial;  // irr::video::E_MATERIAL_TYPE
  int32_t gpuMaterial;   // -1 until the shader material exists
  float time;            // seconds, written on every evaluation
  ShaderTextureSlot textures[SHADER_TEXTURE_SLOTS];
  int32_t varCount;
  ShaderVariable variables[SHADER_VARIABLES_MAX];
};

// The files a surface's shader name stands for: an HLSL name (".hlsl" or ".fx" in it) is the
// one file of both stages; any other name has its extension replaced by ".vsh" and ".psh".
// 0, or -1 when a name does not fit `size`.
int shaderFileNames(const char* name, char* vsFile, char* psFile, size_t size);

// A new record for the shader file `name` (an HLSL file, or the base of a .vsh/.psh pair),
// filled from the files' blocks; nullptr when a file cannot be opened (traced).
ShaderRecord* shaderCreate(const char* name);

// Adds the statements of the file's block to `record`; -1 when the file cannot be opened.
// `isPixelFile` gives the stage of an assembly file's variables.
int parseShaderFile(ShaderRecord* record, const char* path, int isPixelFile);

// Cuts `text` in place at any of `delimiters` into at most 32 tokens (the 32nd is the rest
// of the line); returns the count, at least 1 (tokens[0] is nullptr when there is none).
int splitTokens(char* text, const char* delimiters, char* tokens[SHADER_MAX_TOKENS]);

// The four line kinds of the block; 0, or -1 for a line that cannot be used.
int parseShaderFunctionLine(ShaderRecord* record, char** tokens, int count);
int parseShaderConfigLine(ShaderRecord* record, char** tokens, int count);
int parseShaderTextureLine(ShaderRecord* record, char** tokens, int count);
int parseShaderVariableLine(ShaderRecord* record, char** tokens, int count, int isPixelFile);

// The automatic value id kept in the first value word of an automatic variable.
int32_t shaderVariableAutoId(const ShaderVariable* variable);
