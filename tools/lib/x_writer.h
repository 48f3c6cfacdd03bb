// x_writer: writes DirectX .x mesh files for tests, benchmarks and fuzz seeds: a large grid
// mesh in the text encoding, and the binary encoding of any text .x file (numbers with a "."
// or an exponent become float lists, other numbers integer lists, quoted strings strings).
#pragma once

#include <string>

namespace volq_tools {

// A text .x file ("xof 0303txt 0032") with one frame holding `meshCount` square grid meshes
// of side x side vertices each, with normals, texture coordinates and one material. With a
// `textureStem`, mesh i's material names the texture "<stem><i>.png".
std::string xGridText(int meshCount, int side, const char* textureStem = nullptr);

// A text .x character as exporters write it: a chain of `jointCount` frames, one skinned mesh
// of side x side vertices inside the first frame, weighted to the joints, with normals,
// texture coordinates and a material naming `texture`, and an animation set giving every
// joint `keysPerJoint` matrix keys.
std::string xCharacterText(int jointCount, int side, int keysPerJoint, const char* texture);

// A text .x scene as exporters write it: a Header object, `meshCount` top-level materials, the
// i-th naming the texture printf(`texturePattern`, i) (such as "Textures\\\\tex%d.bmp"), and a
// frame per mesh of side x side vertices (signed numbers; faces of four corners, or `triangles`)
// referring to its material.
std::string xHeaderSceneText(int meshCount, int side, const char* texturePattern, bool triangles = false);

// The same content in the binary encoding with 4- or 8-byte floats.
std::string xTextToBinary(const std::string& text, int floatSize);

}  // namespace volq_tools
