// Shader files with any content: the block reader must stay inside its buffers.
// The first byte picks an HLSL file (even) or an assembly pair (odd, the rest split in two).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "material/shader_file.h"
#include "scratch_files.h"

static std::string directory;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The block's echo goes to standard output, which the scratch directory sends to /dev/null.
  directory = startScratchDirectory("shader_file");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string name;
  if (data[0] % 2 == 0) {
    name = directory + "/shader.hlsl";
    writeScratchFile(name, data + 1, size - 1);
  } else {
    name = directory + "/shader";
    size_t half = (size - 1) / 2;
    writeScratchFile(name + ".vsh", data + 1, half);
    writeScratchFile(name + ".psh", data + 1 + half, size - 1 - half);
  }
  ShaderRecord* record = shaderCreate(name.c_str());
  if (record && (record->varCount < 0 || record->varCount > SHADER_VARIABLES_MAX)) abort();
  free(record);
  return 0;
}
