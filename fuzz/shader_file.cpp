// Shader files with any content: the block reader must stay inside its buffers.
// The first byte picks an HLSL file (even) or an assembly pair (odd, the rest split in two).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "material/shader_file.h"

static std::string directory;

static void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size) fwrite(data, 1, size, file);
  fclose(file);
}

// Leaves no scratch files behind.
static void removeDirectory() {
  for (const char* name : {"/shader.hlsl", "/shader.vsh", "/shader.psh"}) unlink((directory + name).c_str());
  rmdir(directory.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/fuzz_shader_file_XXXXXX";
  if (!mkdtemp(pattern)) abort();
  directory = pattern;
  atexit(removeDirectory);
  int null = open("/dev/null", O_WRONLY);  // the block's echo on standard output
  dup2(null, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string name;
  if (data[0] % 2 == 0) {
    name = directory + "/shader.hlsl";
    writeFile(name, data + 1, size - 1);
  } else {
    name = directory + "/shader";
    size_t half = (size - 1) / 2;
    writeFile(name + ".vsh", data + 1, half);
    writeFile(name + ".psh", data + 1 + half, size - 1 - half);
  }
  ShaderRecord* record = shaderCreate(name.c_str());
  if (record && (record->varCount < 0 || record->varCount > SHADER_VARIABLES_MAX)) abort();
  free(record);
  return 0;
}
