// Feeds arbitrary bytes to the Direct3D shader assembly translator, as vertex and as pixel
// program, and what it makes to the GL driver as the engine's assembly renderer loads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gl_driver.h"
#include "shader_translation/d3d_asm_translate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (int isPixelShader = 0; isPixelShader <= 1; ++isPixelShader) {
    std::string program, errors;
    if (translateD3DAssembly(text, size, isPixelShader, &program, &errors) == 0)
      loadArbProgram(program, isPixelShader == 1);
  }
  return 0;
}
