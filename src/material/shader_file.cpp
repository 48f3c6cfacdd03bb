// shader_file: the marked configuration block of shader files.
#include "material/shader_file.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <irrlicht/fast_atof.h>

#include <string>

#include "common/messages.h"
#include "shader_translation/shader_compile.h"

// The colon, slash and semicolon separate words just as a space does, so "// float4 tint :
// 1,0.5,0,1 ; both" gives float4, tint, 1,0.5,0,1 and both. The comma is not a delimiter here, so
// the literal stays one token.
static const char* const kLineDelimiters = " \t: /;\r\n";
static const char* const kLiteralDelimiters = " ,\r\n";

static const char* const kTypeWords[] = {"float", "float2", "float3", "float4", "float4x4"};

struct NamedValue {
  const char* word;
  int value;
};

// Whole words, case ignored (isWord): at most one of them matches a token.
static const NamedValue kBaseMaterials[] = {
    {"transparent_add_color", 12},         {"transparent_vertex_alpha", 15},
    {"transparent_alpha_channel", 13},     {"transparent_alpha_channel_ref", 14},
    {"onetexture_blend", 23},              {"transparent", 13},
};

// Entries are matched as whole words, so World never matches WorldView; Time0_X and Time_0_X are
// two spellings of one value.
static const NamedValue kAutoValues[] = {
    {"Time0_X", SHADER_AUTO_TIME},
    {"Time_0_X", SHADER_AUTO_TIME},
    {"ViewProjection", SHADER_AUTO_VIEW_PROJECTION},
    {"ViewProjectionTranspose", SHADER_AUTO_VIEW_PROJECTION_TRANSPOSE},
    {"View", SHADER_AUTO_VIEW},
    {"ViewTranspose", SHADER_AUTO_VIEW_TRANSPOSE},
    {"ViewPosition", SHADER_AUTO_VIEW_POSITION},
    {"WorldViewProjection", SHADER_AUTO_WORLD_VIEW_PROJECTION},
    {"WorldViewProjectionTranspose", SHADER_AUTO_WORLD_VIEW_PROJECTION_TRANSPOSE},
    {"WorldView", SHADER_AUTO_WORLD_VIEW},
    {"WorldViewTranspose", SHADER_AUTO_WORLD_VIEW_TRANSPOSE},
    {"WorldViewInverse", SHADER_AUTO_WORLD_VIEW_INVERSE},
    {"WorldViewInverseTranspose", SHADER_AUTO_WORLD_VIEW_INVERSE_TRANSPOSE},
    {"WorldInverse", SHADER_AUTO_WORLD_INVERSE},
    {"WorldInverseTranspose", SHADER_AUTO_WORLD_INVERSE_TRANSPOSE},
    {"World", SHADER_AUTO_WORLD},
    {"WorldTranspose", SHADER_AUTO_WORLD_TRANSPOSE},
    {"LightPos0", SHADER_AUTO_LIGHT_POS0},
    {"LightDir0", SHADER_AUTO_LIGHT_DIR0},
    {"LightDiffuse0", SHADER_AUTO_LIGHT_DIFFUSE0},
    {"LightAmbient0", SHADER_AUTO_LIGHT_AMBIENT0},
    {"LightPos1", SHADER_AUTO_LIGHT_POS1},
    {"LightDir1", SHADER_AUTO_LIGHT_DIR1},
    {"LightDiffuse1", SHADER_AUTO_LIGHT_DIFFUSE1},
    {"LightAmbient1", SHADER_AUTO_LIGHT_AMBIENT1},
};

// Keyword comparison: whole words, letter case ignored.
static bool isWord(const char* token, const char* word) { return token && strcasecmp(token, word) == 0; }

// Copies `text` into a fixed field, cut to the field's size.
static void copyField(char* field, size_t size, const char* text) { snprintf(field, size, "%s", text); }

// Looks `token` up in a word table; -1 when it is none of the words.
static int lookUp(const NamedValue* table, size_t count, const char* token) {
  for (size_t i = 0; i < count; ++i)
    if (isWord(token, table[i].word)) return table[i].value;
  return -1;
}

// An optional sign and the leading digits; 0 when there are none.
static int readDecimal(const char* token) { return irr::core::strtol10(token); }

// The leading floating-point number of `token`; 0 when there is none.
static float readFloat(const char* token) {
  float value = 0.0f;
  irr::core::fast_atof_move(token, value);
  return value;
}

int32_t shaderVariableAutoId(const ShaderVariable* variable) {
  int32_t id;
  // The id's bits sit unchanged in a float slot, so they are copied out with memcpy rather than
  // converted; setAutoId writes them the same way.
  memcpy(&id, &variable->value[0], sizeof id);
  return id;
}

static void setAutoId(ShaderVariable* variable, int32_t id) { memcpy(&variable->value[0], &id, sizeof id); }

// Like strtok_r, but keeps no hidden state: *next is where the following search starts.
static char* nextToken(char** next, const char* delimiters) {
  // Leading delimiters are skipped. When only delimiters remain, *next stays on the terminator, so
  // every later call also returns nullptr.
  char* start = *next + strspn(*next, delimiters);
  if (*start == '\0') {
    *next = start;
    return nullptr;
  }
  char* end = start + strcspn(start, delimiters);
  // The delimiter after the token is overwritten by the terminator, and the next search starts
  // past it. At the end of the text, *next stays on the terminator rather than stepping beyond it.
  if (*end != '\0') {
    *end = '\0';
    *next = end + 1;
  } else {
    *next = end;
  }
  return start;
}

int splitTokens(char* text, const char* delimiters, char* tokens[SHADER_MAX_TOKENS]) {
  char* next = text;
  tokens[0] = nextToken(&next, delimiters);
  if (!tokens[0]) return 1;
  for (int i = 1; i <= 30; ++i) {
    tokens[i] = nextToken(&next, delimiters);
    // Returning i leaves tokens[i] as nullptr to mark the end: "float x 1" gives three tokens,
    // with tokens[3] nullptr.
    if (!tokens[i]) return i;
  }
  // After 31 tokens, the rest of the text (minus leading spaces and tabs) becomes tokens[31]
  // unsplit, so the count is 32 and no nullptr follows.
  next += strspn(next, " \t");
  tokens[31] = next;
  return 32;
}

int parseShaderFunctionLine(ShaderRecord* record, char** tokens, int count) {
  // Only "function vertexMain NAME" or "function pixelMain NAME" change the record; other words
  // are ignored, and the result is 0 either way.
  if (count < 3) return 0;
  if (isWord(tokens[1], "vertexMain")) copyField(record->vsEntry, sizeof record->vsEntry, tokens[2]);
  else if (isWord(tokens[1], "pixelMain")) copyField(record->psEntry, sizeof record->psEntry, tokens[2]);
  return 0;
}

int parseShaderConfigLine(ShaderRecord* record, char** tokens, int count) {
  if (count >= 3 && isWord(tokens[1], "baseMaterial")) {
    int material = lookUp(kBaseMaterials, sizeof kBaseMaterials / sizeof kBaseMaterials[0], tokens[2]);
    // An unknown material word keeps the value already there: 0 from the record's calloc, unless
    // an earlier line set one.
    if (material >= 0) record->baseMaterial = material;
  }
  // This is checked independently of baseMaterial; any "config tangents" line turns it on, and
  // nothing turns it off.
  if (count >= 2 && isWord(tokens[1], "tangents")) record->needsTangents = 1;
  return 0;
}

int parseShaderTextureLine(ShaderRecord* record, char** tokens, int count) {
  if (count < 3) return -1;
  int slot = readDecimal(tokens[1]);
  // Example: "texture 2 sky.jpg cube" fills slot 2 with sky.jpg as a cube map; a later line for
  // the same slot overwrites it.
  if (slot < 0 || slot >= SHADER_TEXTURE_SLOTS) return -1;
  ShaderTextureSlot* texture = &record->textures[slot];
  texture->used = 1;
  copyField(texture->name, sizeof texture->name, tokens[2]);
  texture->isCube = (count >= 4 && isWord(tokens[3], "cube")) ? 1 : 0;
  return 0;
}

// Reads a "float2".."float4" literal written as one comma-separated token.
static void readVectorLiteral(ShaderVariable* variable, char* token, const char* typeWord) {
  // A float2 needs 2 parts and a float4 needs 4; any parts past that are ignored.
  int needed = variable->type + 1;
  char* parts[SHADER_MAX_TOKENS];
  int count = splitTokens(token, kLiteralDelimiters, parts);
  // When there are too few parts, the values are left as they were, which is zero in a fresh
  // record.
  if (!parts[0] || count < needed) {
    messageBoxf("ERROR: Shader Parse error for variable '%s' of type %s\n", variable->name, typeWord);
    return;
  }
  for (int i = 0; i < needed; ++i) variable->value[i] = readFloat(parts[i]);
}

int parseShaderVariableLine(ShaderRecord* record, char** tokens, int count, int isPixelFile) {
  if (count < 3) return -1;
  // The record has room for 20; the original wrote past it, here the line is refused.
  if (record->varCount >= SHADER_VARIABLES_MAX) {
    messageBoxf("ERROR: Shader Parse: more than %d variables, '%s' ignored\n", SHADER_VARIABLES_MAX,
                tokens[1]);
    return -1;
  }
  ShaderVariable* variable = &record->variables[record->varCount++];

  int type = -1;
  for (int i = 0; i < 5; ++i)
    if (isWord(tokens[0], kTypeWords[i])) type = i;
  if (type < 0) return 0;

  variable->type = type;
  copyField(variable->name, sizeof variable->name, tokens[1]);

  // The automatic names are tried first for every type, so "float4x4 wvp WorldViewProjection"
  // works even though a float4x4 literal is only traced.
  int autoId = lookUp(kAutoValues, sizeof kAutoValues / sizeof kAutoValues[0], tokens[2]);
  if (autoId >= 0) {
    variable->isAuto = 1;
    setAutoId(variable, autoId);
  } else if (type == SHADER_FLOAT) {
    variable->value[0] = readFloat(tokens[2]);
  } else if (type == SHADER_FLOAT4X4) {
    debugPrintf("ERROR: Shader Parse: Unsupported value '%s' for variable '%s' of type '%s'\n", tokens[2],
                variable->name, tokens[0]);
  } else {
    readVectorLiteral(variable, tokens[2], kTypeWords[type]);
  }

  // HLSL variables take their stage from the fourth word: "pixel", "both", or vertex for anything
  // else or for no fourth word.
  if (record->isHLSL) {
    const char* stage = count >= 4 ? tokens[3] : nullptr;
    if (isWord(stage, "pixel")) {
      variable->toPixel = 1;
    } else if (isWord(stage, "both")) {
      variable->toVertex = 1;
      variable->toPixel = 1;
    } else {
      variable->toVertex = 1;
    }
    return 0;
  }
  if (count < 4) {
    debugPrintf("Missing register for Assembler shader!\n");
    return -1;
  }
  // Assembly variables go to the stage of the file that declares them, at the register given by
  // the fourth word; "float4 tint 1,0,0,1 4" in the .psh file sets pixel constant 4.
  if (isPixelFile) variable->toPixel = 1;
  else variable->toVertex = 1;
  variable->registerIndex = readDecimal(tokens[3]);
  return 0;
}

// The echo of one block line on standard output.
static void traceLine(const char* path, char** tokens, int count) {
  printf("[Shader:%s] ", path);
  for (int i = 0; i < count; ++i) printf("[%d:%s] ", i, tokens[i] ? tokens[i] : "(null)");
  printf("\n");
}

int parseShaderFile(ShaderRecord* record, const char* path, int isPixelFile) {
  // Read whole first: a device or pipe is refused, and a file is read no further than a shader goes.
  std::string text;
  if (readShaderFile(path, &text, false) != 0) return -1;
  // An empty file adds nothing and still counts as read.
  if (text.empty()) return 0;
  // fmemopen reads the string in place, so text must outlive the stream, which fclose ends before
  // the function returns.
  FILE* file = fmemopen(&text[0], text.size(), "r");
  if (!file) return -1;

  char line[SHADER_LINE_BUFFER];
  bool inBlock = false;
  // A line longer than the buffer is read in pieces by fgets, and each piece is split as a line of
  // its own.
  while (fgets(line, sizeof line, file)) {
    if (!inBlock) {
      // The marker line itself is skipped, so statements start on the line after it; without a
      // begin marker, nothing is read.
      inBlock = strstr(line, "[VOLQ_BEGIN]") != nullptr;
      continue;
    }
    if (strstr(line, "[VOLQ_END]")) break;

    char* tokens[SHADER_MAX_TOKENS];
    int count = splitTokens(line, kLineDelimiters, tokens);
    traceLine(path, tokens, count);
    if (!tokens[0]) continue;

    // The line parsers' results are ignored, so a bad line is skipped and the block goes on. Any
    // first word other than the three keywords is read as a variable line.
    if (isWord(tokens[0], "function")) {
      if (count >= 3) parseShaderFunctionLine(record, tokens, count);
    } else if (isWord(tokens[0], "config")) {
      parseShaderConfigLine(record, tokens, count);
    } else if (isWord(tokens[0], "texture")) {
      parseShaderTextureLine(record, tokens, count);
    } else {
      parseShaderVariableLine(record, tokens, count, isPixelFile);
    }
  }
  fclose(file);
  return 0;
}

// `name` with the text from its last '.' on replaced by `extension` (appended without a '.').
static bool withExtension(char* out, size_t size, const char* name, const char* extension) {
  // Example: "water.shd" gives "water.vsh", and a name without a dot has the extension appended;
  // the result is false when the output would be cut.
  const char* dot = strrchr(name, '.');
  size_t stem = dot ? (size_t)(dot - name) : strlen(name);
  return snprintf(out, size, "%.*s%s", (int)stem, name, extension) < (int)size;
}

static bool isHlslShaderName(const char* name) { return strstr(name, ".hlsl") || strstr(name, ".fx"); }

int shaderFileNames(const char* name, char* vsFile, char* psFile, size_t size) {
  bool named;
  if (isHlslShaderName(name)) {
    named = snprintf(vsFile, size, "%s", name) < (int)size;
    copyField(psFile, size, vsFile);
  } else {
    named = withExtension(vsFile, size, name, ".vsh") && withExtension(psFile, size, name, ".psh");
  }
  return named ? 0 : -1;
}

ShaderRecord* shaderCreate(const char* name) {
  ShaderRecord* record = (ShaderRecord*)calloc(1, sizeof(ShaderRecord));
  if (!record) return nullptr;
  record->isHLSL = isHlslShaderName(name) ? 1 : 0;
  copyField(record->vsEntry, sizeof record->vsEntry, "vertexMain");
  copyField(record->psEntry, sizeof record->psEntry, "pixelMain");
  record->gpuMaterial = -1;

  bool named = shaderFileNames(name, record->vsFile, record->psFile, sizeof record->vsFile) == 0;
  // A path cut to fit the record would name another file: such a name cannot be opened.
  int result = named ? parseShaderFile(record, record->vsFile, 0) : -1;
  // An HLSL record names the same file twice, and that file is parsed once so its variables are
  // not added twice; the .psh file of an assembly pair is read with isPixelFile 1.
  if (named && strcmp(record->psFile, record->vsFile) != 0 && parseShaderFile(record, record->psFile, 1) != 0)
    result = -1;
  if (result != 0) {
    debugPrintf("parseShaderFile(%s) failed\n", named ? record->vsFile : name);
    // A failed record is freed here, so the caller has nothing to release.
    free(record);
    return nullptr;
  }
  return record;
}
