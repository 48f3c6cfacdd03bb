// Feeds arbitrary bytes to the Direct3D shader assembly translator, as vertex and as pixel program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d_asm_translate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::string program, errors;
  translateD3DAssembly(text, size, 0, &program, &errors);
  translateD3DAssembly(text, size, 1, &program, &errors);
  return 0;
}
