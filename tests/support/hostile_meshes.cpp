// hostile_meshes: the bytes, written out field by field.
#include "support/hostile_meshes.h"

#include <cstdint>

namespace {

// The header line of a text .x file, which opens every file made here.
const char* const kTextHeader = "xof 0303txt 0032\n";
// Sixteen values of a 4 x 4 identity matrix, the offset matrix that closes each SkinWeights block.
const char* const kIdentity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;";

// A mesh of `count` vertices (3 at least), each in a triangle; the text that ends it left out.
std::string meshOfVertices(int count) {
  std::string text = "Mesh { " + std::to_string(count) + ";\n";
  // Vertex i sits at x = i % 10 and y = i / 10, so vertex 23 is at (3, 2, 0).
  for (int i = 0; i < count; ++i)
    text += std::to_string(i % 10) + ";" + std::to_string(i / 10) + ";0;" + (i + 1 < count ? ",\n" : ";\n");
  // Enough triangles to cover every vertex, rounding up: 4 vertices give 2 triangles and 6 give 2.
  const int triangles = (count + 2) / 3;
  text += std::to_string(triangles) + ";\n";
  for (int t = 0; t < triangles; ++t) {
    // A triangle that would run past the last vertex takes the final three instead. With count 4,
    // triangle 1 would start at 3; it starts at 1 and uses 1, 2 and 3.
    const int first = t * 3 + 2 < count ? t * 3 : count - 3;
    text += "3;" + std::to_string(first) + "," + std::to_string(first + 1) + "," + std::to_string(first + 2) +
            (t + 1 < triangles ? ";,\n" : ";;\n");
  }
  // The Mesh brace stays open, so each caller writes its own closing braces after whatever it adds
  // inside the mesh.
  return text;
}

}  // namespace

std::string crashingMd2() {
  // magic, version, skin width and height, frame size, skins, vertices, texture coordinates,
  // triangles, GL commands, frames, then six offsets, all little-endian.
  const int32_t fields[] = {8, 64, 64, 40, 0, 3, -1, 1, 0, 1, 68, 68, 68, 68, 68, 68};
  // The 4-byte magic plus sixteen 4-byte fields make a 68-byte header, which is why each of the
  // six offsets is 68: they all point just past the header.
  std::string bytes = "IDP2";
  for (int32_t field : fields) {
    // The cast to unsigned writes -1 as four 0xff bytes, least significant byte first.
    const uint32_t v = static_cast<uint32_t>(field);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((v >> shift) & 0xff));
  }
  // Sixty-four zero bytes follow the header, so the offsets point at data that exists.
  bytes.append(64, '\0');
  return bytes;
}

std::string xSharedFrameLevels(int count, bool namedOnce) {
  std::string text = kTextHeader;
  int made = 0;
  // With `namedOnce`, each call appends the next value of `made`, so no two frames share a name.
  // Without it, a_{level+1} is named under both a_level and b_level.
  const auto name = [&](char side, int level) {
    std::string n = std::string(1, side) + "_" + std::to_string(level);
    return namedOnce ? n + "_" + std::to_string(made++) : n;
  };
  for (int level = 0; level < count; ++level)
    for (char side : {'a', 'b'})
      text += "Frame " + name(side, level) + " { Frame " + name('a', level + 1) + " {} Frame " +
              name('b', level + 1) + " {} }\n";
  return text;
}

std::string xFramesNamedOnce(int count) {
  std::string text = kTextHeader;
  for (int i = 0; i < count; ++i) text += "Frame f" + std::to_string(i) + " {}\n";
  return text;
}

std::string xFramesLinkedDeep(int count) {
  std::string text = kTextHeader;
  for (int i = 0; i < count; ++i)
    text += "Frame f" + std::to_string(i) + " { Frame f" + std::to_string(i + 1) + " {} }\n";
  return text;
}

std::string xLoopClosingFrames(int count) {
  const int depth = 64;
  std::string text = kTextHeader;
  // Opens 64 frames, each nested in the one before; one line of 64 braces then closes them all.
  for (int i = 0; i < depth; ++i) text += "Frame c" + std::to_string(i) + " {\n";
  text += std::string(depth, '}') + "\n";
  // Each repeat names the innermost frame c63 and puts c0 inside it, so c0 would have to be an
  // ancestor of itself.
  for (int i = 0; i < count; ++i) text += "Frame c" + std::to_string(depth - 1) + " { Frame c0 {} }\n";
  return text;
}

std::string xSharedWeightedJoint(int levels, int count) {
  std::string text = xSharedFrameLevels(levels, false);
  text += meshOfVertices(count);
  // a_<levels> is the deepest name that xSharedFrameLevels writes, a child of both frames at the
  // last level.
  text += "SkinWeights { \"a_" + std::to_string(levels) + "\"; " + std::to_string(count) + ";\n";
  // Vertex indices 0 to count-1, each given weight 1.0 on the next line.
  for (int i = 0; i < count; ++i) text += std::to_string(i) + (i + 1 < count ? "," : ";\n");
  for (int i = 0; i < count; ++i) text += std::string("1.0") + (i + 1 < count ? "," : ";\n");
  // The identity matrix ends SkinWeights; the two braces close it and the mesh.
  return text + kIdentity + " }\n}\n";
}

std::string xMaterialReferences(int count) {
  std::string text = kTextHeader;
  for (int i = 0; i < count; ++i) text += "Material m { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
  // The material list declares `count` materials and one face index, 0, because a 3-vertex mesh
  // has one triangle. The references follow.
  text += meshOfVertices(3) + "MeshMaterialList { " + std::to_string(count) + "; 1; 0;;\n";
  for (int i = 0; i < count; ++i) text += "{ m }\n";
  return text + "} }\n";
}

std::string xKeysOutOfOrder(int count) {
  std::string text = std::string(kTextHeader) + "Frame j {}\nAnimationSet { Animation { { j }\nAnimationKey { 2; " +
                     std::to_string(count) + ";\n";
  for (int i = 0; i < count; ++i)
    text += std::to_string(i % 2 ? 0 : i) + ";3;" + std::to_string(i % 7) + ",0,0;;" + (i + 1 < count ? ",\n" : ";\n");
  return text + "} } }\n";
}

std::string xAnimationsOfOneJoint(int count) {
  std::string text = std::string(kTextHeader) + "Frame j {}\nAnimationSet {\n";
  for (int i = 0; i < count; ++i)
    text += "Animation { { j } AnimationKey { 2; 1; " + std::to_string(i) + ";3;" + std::to_string(i) + ",0,0;;; } }\n";
  return text + "}\n";
}

std::string xWeightListsOfOneJoint(int count) {
  std::string text = std::string(kTextHeader) + "Frame j {}\n" + meshOfVertices(3);
  // Each list names joint j and gives vertex 0 a weight of 1.0; the final brace closes the mesh.
  for (int i = 0; i < count; ++i) text += std::string("SkinWeights { \"j\"; 1; 0; 1.0; ") + kIdentity + " }\n";
  return text + "}\n";
}
