// d3d_asm_translate: Direct3D 9 shader assembly to ARB vertex and fragment programs.
// Stands in for the Direct3D shader assembler: vs_1_1 and vs_2_0 become "!!ARBvp1.0",
// ps_1_1 to ps_1_4 and ps_2_0 become "!!ARBfp1.0", which the engine's OpenGL assembly
// shader renderer loads. Constant register cN is program.local[N] (the engine sends
// register constants with glProgramLocalParameter4fvARB), except where `def` fixes it.
// Vertex inputs bind by their dcl usage to the engine's vertex arrays; without dcl,
// v0..v5 follow the engine's layout (position, normal, color, texcoord0, texcoord1 or
// tangent, binormal). Whatever cannot be expressed faithfully is refused, naming the line.
// Needs: d3d_asm_parse, d3d_asm_arb.
#pragma once

#include <cstddef>
#include <string>

// Translates one program. Returns 0 with the ARB program text in *arbProgram, or -1 with
// one "line N: ..." text per fault in *errors. isPixelShader (0 or 1) says which kind the
// caller expects; a program of the other kind is refused.
int translateD3DAssembly(const char* source, size_t length, int isPixelShader, std::string* arbProgram,
                         std::string* errors);
