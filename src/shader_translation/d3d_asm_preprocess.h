// d3d_asm_preprocess: the C preprocessor that the Direct3D 9 assembler ran over a file first.
// #include "name" (and <name>) looked up beside the including file, then in the given folders;
// #define with and without arguments, #undef, #if/#ifdef/#ifndef/#elif/#else/#endif with
// defined() and integer expressions, #error; #pragma and #line are passed over. Comments
// (";", "//", "/* */") are dropped first. The output keeps one line for every line read, so
// the translator's "line N" can be taken back to the file and line it came from.
// A hostile file is bounded: includes nest at most ASM_NESTING_MAX deep and at most
// ASM_INCLUDES_MAX times, macros nest at most ASM_NESTING_MAX deep, and the text made is at
// most SHADER_SOURCE_MAX_BYTES; past that the file is refused with a message.
// Needs: platform/file_lookup, hlsl_translate (for the source size limit).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The same depth that bounds HLSL includes.
#define ASM_NESTING_MAX 32
#define ASM_INCLUDES_MAX 256

// Where one line of the preprocessed text came from.
struct AsmSourceLine {
  int file;  // index into AsmPreprocessed::files; 0 is the shader file
  int line;  // 1-based
};

struct AsmPreprocessed {
  std::string text;                  // the lines to translate
  std::vector<AsmSourceLine> lines;  // one entry per line of `text`
  std::vector<std::string> files;    // the shader file, then each file included, as opened
};

// Runs the preprocessor over the shader file `fileName` holding `source`. `folders` are looked
// in after the including file's own folder. Returns 0, or -1 with one message per fault in
// *errors: "line N: ..." for the shader file, "FILE line N: ..." for an included one.
int preprocessD3DAssembly(const char* source, size_t length, const char* fileName,
                          const std::vector<std::string>& folders, AsmPreprocessed* out, std::string* errors);

// The translator's messages with each "line N: " of the preprocessed text turned into the line
// of the file it came from ("FILE line M: " for an included file).
std::string asmMessagesAtSource(const std::string& messages, const AsmPreprocessed& source);
