// gl_driver: the GL driver's own compilers for fuzz targets. The program hands the GLSL and
// ARB programs it translated to the driver inside its GL context, where no child process can
// contain a crash; here the same calls run in a context without a window (EGL on Mesa's
// surfaceless platform), so that a crash of the driver on what we make is a finding.
// Needs: EGL and OpenGL (Mesa).
#pragma once

#include <string>

// Makes a context current once; false when there is none (then the calls below do nothing).
bool startDriverContext();

// Compiles and links a GLSL program of a vertex and a fragment shader (an empty one is left
// out), as the engine's GLSL material renderer does, and deletes it again.
void compileGlslProgram(const std::string& vertex, const std::string& fragment);

// Loads an ARB vertex or fragment program, as the engine's assembly renderer does, and
// deletes it again.
void loadArbProgram(const std::string& program, bool fragment);
