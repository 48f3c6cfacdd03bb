// shader_compile_asm: the shader-assembly material (kept apart so that the HLSL material
// links without the assembly translator).
#include "platform/shader_compile.h"

#include "app/messages.h"

// Provided by the assembly translator (platform/d3d_asm_translate).
int translateD3DAssembly(const char* source, size_t length, int isPixelShader, std::string* arbProgram,
                         std::string* errors);

using namespace irr;

// Reads and translates one assembly file into `arb`; a missing name leaves `arb` empty.
static int translateFile(const char* path, int isPixelShader, std::string* arb) {
  if (!path || !path[0]) return 0;
  std::string text, errors;
  if (readShaderFile(path, &text) != 0) return -1;
  if (translateD3DAssembly(text.data(), text.size(), isPixelShader, arb, &errors) != 0) {
    debugPrintf("%s:", path);
    printShaderDiagnostics(errors);
    return -1;
  }
  return 0;
}

s32 addAsmShaderMaterial(video::IGPUProgrammingServices* gpu, const char* vsFile, const char* psFile,
                         video::IShaderConstantSetCallBack* callback, video::E_MATERIAL_TYPE baseMaterial,
                         s32 userData) {
  if (!gpu) return -1;
  std::string vertexArb, pixelArb;
  if (translateFile(vsFile, 0, &vertexArb) != 0 || translateFile(psFile, 1, &pixelArb) != 0) return -1;
  return gpu->addShaderMaterial(vertexArb.empty() ? nullptr : vertexArb.c_str(),
                                pixelArb.empty() ? nullptr : pixelArb.c_str(), callback, baseMaterial, userData);
}
