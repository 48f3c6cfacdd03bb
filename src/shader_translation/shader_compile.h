// shader_compile: shader materials from Direct3D 9 shader files on the engine's OpenGL driver.
// The system asks for its shader materials with the arguments of the engine's
// addHighLevelShaderMaterialFromFiles and addShaderMaterialFromFiles; these functions read
// the files (names made on Windows included), translate HLSL to GLSL or shader assembly to
// ARB programs, and hand the result to the engine's GLSL or assembly material renderer.
// Constants that the caller's callback sets by name reach the HLSL program they were set for,
// filled as on Direct3D 9; a name that program does not read is reported once.
// A failing translation prints its diagnostics and gives -1, as the engine does for a
// program that does not compile.
// Needs: hlsl_translate, hlsl_constants, d3d_asm_preprocess, d3d_asm_translate, platform/file_lookup, common/messages,
// the engine.
#pragma once

#include <irrlicht/irrlicht.h>

#include <string>

// Reads a whole shader file (looked up as data made on Windows), a plain file of at most
// SHADER_SOURCE_MAX_BYTES. -1 when it cannot, with a trace naming it (for a missing or
// unreadable file only with `traceMissing`).
int readShaderFile(const char* path, std::string* text, bool traceMissing = true);

// Prints translation diagnostics as trace lines, one per line of `errors`.
void printShaderDiagnostics(const std::string& errors);

// An HLSL shader material: one or two HLSL files (an empty or null name leaves that stage to
// the fixed-function pipeline), their entry points and Direct3D 9 targets (vs_1_1 to vs_3_0,
// ps_1_1 to ps_3_0). Returns the new material type, or -1.
irr::s32 addHlslShaderMaterial(irr::video::IGPUProgrammingServices* gpu, const char* vsFile, const char* vsEntry,
                               irr::video::E_VERTEX_SHADER_TYPE vsTarget, const char* psFile, const char* psEntry,
                               irr::video::E_PIXEL_SHADER_TYPE psTarget,
                               irr::video::IShaderConstantSetCallBack* callback,
                               irr::video::E_MATERIAL_TYPE baseMaterial, irr::s32 userData);

// The demo's shader folder, where assembly #include files are looked for after the including
// file's folder and the shader file's; empty for none.
void setDemoShaderFolder(const char* folder);

// A shader-assembly material from a .vsh and a .psh file (an empty or null name leaves that
// stage out), each run through the C preprocessor first. Constant register n of the assembly
// is program parameter n. Returns the new material type, or -1.
irr::s32 addAsmShaderMaterial(irr::video::IGPUProgrammingServices* gpu, const char* vsFile, const char* psFile,
                              irr::video::IShaderConstantSetCallBack* callback,
                              irr::video::E_MATERIAL_TYPE baseMaterial, irr::s32 userData);
