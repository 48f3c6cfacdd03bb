// hostile_images: the bytes, as found by fuzzing the engine's loaders.
#include "support/hostile_images.h"

std::string crashingBmp() {
  static const char kHex[] =
      "424dc26c616e642e7465727261696e5f6865696768742e72617701001800000000008c00000000000000000000"
      "0000000000000000005a61686f767d848b9299a0a7aeb5bcc3c81c";
  std::string bytes;
  for (size_t i = 0; kHex[i] && kHex[i + 1]; i += 2) bytes.push_back((char)std::stoi(std::string(kHex + i, 2), nullptr, 16));
  return bytes;
}
