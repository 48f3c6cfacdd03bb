// hostile_meshes: the bytes, written out field by field.
#include "support/hostile_meshes.h"

#include <cstdint>

std::string crashingMd2() {
  // magic, version, skin width and height, frame size, skins, vertices, texture coordinates,
  // triangles, GL commands, frames, then six offsets, all little-endian.
  const int32_t fields[] = {8, 64, 64, 40, 0, 3, -1, 1, 0, 1, 68, 68, 68, 68, 68, 68};
  std::string bytes = "IDP2";
  for (int32_t field : fields) {
    const uint32_t v = static_cast<uint32_t>(field);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  bytes.append(64, '\0');
  return bytes;
}
