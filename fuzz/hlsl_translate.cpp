// HLSL shader files with any content through the translation as the program runs it: the
// marked block gives the entry points, the file is read, and glslang and SPIRV-Cross run in a
// worker of the contained service. A crash of glslang is a failed translation there; what
// fails here is ours, or the GL driver's on the GLSL we made, which the program hands it in
// its GL context. The bytes before the first zero byte are "shader.hlsl", those after it
// "include.fxh", which the shader may include.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gl_driver.h"
#include "material/shader_file.h"
#include "scratch_files.h"
#include "shader_translation/hlsl_translate.h"
#include "shader_translation/shader_compile.h"

static std::string directory;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The block's echo and the traces go to standard output, which is sent to /dev/null.
  directory = startScratchDirectory("hlsl_translate");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* zero = static_cast<const uint8_t*>(memchr(data, 0, size));
  size_t shaderSize = zero ? (size_t)(zero - data) : size;
  std::string path = directory + "/shader.hlsl";
  writeScratchFile(path, data, shaderSize);
  writeScratchFile(directory + "/include.fxh", zero ? zero + 1 : data, zero ? size - shaderSize - 1 : 0);

  ShaderRecord* record = shaderCreate(path.c_str());
  if (!record) abort();  // the file is there
  std::string text;
  if (readShaderFile(record->vsFile, &text) != 0) abort();
  // The entries and targets the program asks for.
  const char* vsEntry = record->vsEntry[0] ? record->vsEntry : "vertexMain";
  const char* psEntry = record->psEntry[0] ? record->psEntry : "pixelMain";
  HlslStageSource vertex = {text.data(), text.size(), record->vsFile, vsEntry, "vs_1_1"};
  HlslStageSource pixel = {text.data(), text.size(), record->psFile, psEntry, "ps_2_0"};
  HlslTranslation translation;
  std::string errors;
  int result = translateHlsl(&vertex, &pixel, &translation, &errors);
  if (result == 0 && (translation.vertexGlsl.find("\nvoid main()\n") == std::string::npos ||
                      translation.pixelGlsl.find("\nvoid main()\n") == std::string::npos))
    abort();  // a translation without the wrapper's entry
  if (result != 0 && errors.empty()) abort();  // a failure must say why
  if (result == 0) compileGlslProgram(translation.vertexGlsl, translation.pixelGlsl);
  free(record);
  return 0;
}
