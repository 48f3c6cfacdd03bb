// Feeds arbitrary bytes to the assembly preprocessor as a shader file (its includes looked up
// in a scratch folder that holds two small include files), and what it makes to the translator,
// whose messages are taken back to the lines they came from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "shader_translation/d3d_asm_preprocess.h"
#include "shader_translation/d3d_asm_translate.h"

static std::string directory;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  directory = startScratchDirectory("d3d_asm_preprocess");
  const char* a = "#define A(x, y) mov x, y\n#include \"b.inc\"\n";
  const char* b = "#ifndef B\n#define B c[1]\n#endif\nA(r0, B)\n";
  writeScratchFile(directory + "/a.inc", reinterpret_cast<const uint8_t*>(a), strlen(a));
  writeScratchFile(directory + "/b.inc", reinterpret_cast<const uint8_t*>(b), strlen(b));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AsmPreprocessed source;
  std::string errors;
  const std::vector<std::string> folders = {directory + "/"};
  if (preprocessD3DAssembly(reinterpret_cast<const char*>(data), size, (directory + "/shader.psh").c_str(), folders,
                            &source, &errors) != 0)
    return 0;
  std::string program;
  for (int isPixelShader = 0; isPixelShader <= 1; ++isPixelShader) {
    errors.clear();
    if (translateD3DAssembly(source.text.data(), source.text.size(), isPixelShader, &program, &errors) != 0)
      asmMessagesAtSource(errors, source);
  }
  return 0;
}
