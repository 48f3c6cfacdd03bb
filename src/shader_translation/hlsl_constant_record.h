// hlsl_constant_record: one uniform of a constant that a translated HLSL program reads, as
// the translation lists it and the compiler's reply carries it.
// Needs: the standard library only.
#pragma once

#include <string>

// A Direct3D 9 program has at most 256 float registers of four: no constant takes more floats.
const int kHlslConstantFloatsMax = 1024;

// What the values of a constant are.
enum HlslConstantKind {
  HLSL_CONSTANT_FLOAT = 0,
  HLSL_CONSTANT_INT = 1,
  HLSL_CONSTANT_BOOL = 2,
  HLSL_CONSTANT_SAMPLER = 3,
};

// One uniform of a constant that a program reads, found by the constant's HLSL name. The floats
// set for a constant fill it as Direct3D 9's constant table does: row after row of a matrix,
// element after element of an array, member after member of a structure. A structure has one
// entry per uniform, in that order; every other constant has one.
struct HlslConstant {
  std::string name;      // the HLSL name
  int pixel = 0;         // 1: read by the pixel program, 0: by the vertex program
  std::string uniform;   // the GLSL uniform as the engine lists it ("[0]" after an array); empty for a sampler
  int kind = HLSL_CONSTANT_FLOAT;
  int first = 0;         // the first of the constant's floats that this uniform takes
  int floats = 0;        // how many floats it takes
};
