// hlsl_rewrite: HLSL as the Direct3D 9 compiler took it, rewritten into what glslang reads.
// - Effect-file parts outside functions are passed over, as the Direct3D 9 compiler passed
//   over them when it compiled one function of an effect: texture declarations, shader
//   variables (`VertexShader v = compile vs_2_0 main();`), the
//   `= sampler_state { ... }` initialisers of samplers (a compiled shader applies no sampler
//   states: the texture and its filtering come from the stage) and technique blocks. A texture
//   used as an object (`t.Sample(...)`, Direct3D 10) is left for the translation to refuse.
//   Annotations `< ... >` glslang passes over itself.
// - An array initialised from a flat or partly nested list gets one constructor per element,
//   filled in order as Direct3D 9 fills it (`float2 o[2] = { 0.1, 0.2, 0.3, 0.4 }`).
// - sampler1D is a sampler2D and the tex1D functions read it along v = 0, as Direct3D 9 read
//   the stage's 2D texture along its first row.
// Every line stays on its line, so that glslang's messages point at the user's lines.
// Needs: nothing.
#pragma once

#include <string>

// The text with the rewrites above; text that is none of them is left as it was.
std::string rewriteHlslForGlslang(const std::string& text);
