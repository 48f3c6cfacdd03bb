// gl_driver: EGL surfaceless context, GL 2.0 shader objects and ARB programs.
#include "gl_driver.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>

// Leaks inside the driver are the driver's: the targets look for our faults.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\nleak:libLLVM\n"; }

// The driver's entry points, asked of EGL (GLVND's library exports only the oldest ones).
#define GL_FUNCTIONS(F)                                                                              \
  F(PFNGLCREATEPROGRAMPROC, glCreateProgram) F(PFNGLCREATESHADERPROC, glCreateShader)                \
  F(PFNGLSHADERSOURCEPROC, glShaderSource) F(PFNGLCOMPILESHADERPROC, glCompileShader)                \
  F(PFNGLATTACHSHADERPROC, glAttachShader) F(PFNGLLINKPROGRAMPROC, glLinkProgram)                    \
  F(PFNGLGETPROGRAMIVPROC, glGetProgramiv) F(PFNGLDELETESHADERPROC, glDeleteShader)                  \
  F(PFNGLDELETEPROGRAMPROC, glDeleteProgram) F(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)            \
  F(PFNGLBINDPROGRAMARBPROC, glBindProgramARB) F(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)      \
  F(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)
// DECLARE turns each pair in GL_FUNCTIONS into a static function pointer named p_ plus the entry
// point's name, one for each of the thirteen entry points; each stays null until
// startDriverContext loads it.
#define DECLARE(type, name) static type p_##name;
GL_FUNCTIONS(DECLARE)
#define LOAD(type, name) && (p_##name = (type)eglGetProcAddress(#name))

bool startDriverContext() {
  // -1 before the first call, 0 once an attempt has begun or failed, 1 once a context is current;
  // every later call returns the first call's outcome, so a failed setup is never retried.
  static int started = -1;
  if (started >= 0) return started == 1;
  // Set before any step, so each early return below leaves the attempt marked as failed.
  started = 0;
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);  // nothing written to the user's cache
  // Asked for by name; when EGL lacks it, the display stays EGL_NO_DISPLAY and the setup fails as
  // if the display did not initialize.
  auto platformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  EGLDisplay display = platformDisplay ? platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                       : EGL_NO_DISPLAY;
  EGLint major, minor;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) {
    fprintf(stderr, "gl_driver: no surfaceless EGL display; the driver is not exercised\n");
    return false;
  }
  const EGLint attributes[] = {EGL_NONE};
  // With no config, the context is made current without a draw or read surface.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    fprintf(stderr, "gl_driver: no GL context; the driver is not exercised\n");
    return false;
  }
  // Each LOAD adds "&& (p_name = eglGetProcAddress(...))", so the chain stops at the first entry
  // point EGL returns null for; later pointers stay null, and since started stays 0, none of them
  // is called.
  if (!(true GL_FUNCTIONS(LOAD))) {
    fprintf(stderr, "gl_driver: the driver lacks shader entry points; it is not exercised\n");
    return false;
  }
  started = 1;
  return true;
}

void compileGlslProgram(const std::string& vertex, const std::string& fragment) {
  if (!startDriverContext()) return;
  // The program exists before the loop so that each compiled shader can be attached to it.
  GLuint program = p_glCreateProgram();
  GLuint shaders[2] = {0, 0};
  const std::string* texts[2] = {&vertex, &fragment};
  const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  for (int i = 0; i < 2; ++i) {
    // An empty text leaves its slot 0, so that shader is neither created, attached nor deleted;
    // the link still runs with the other one.
    if (texts[i]->empty()) continue;
    shaders[i] = p_glCreateShader(kinds[i]);
    const char* text = texts[i]->c_str();
    p_glShaderSource(shaders[i], 1, &text, nullptr);
    p_glCompileShader(shaders[i]);
    p_glAttachShader(program, shaders[i]);
  }
  p_glLinkProgram(program);
  GLint linked = 0;
  p_glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // The shaders go after the link, and the program last.
  for (GLuint shader : shaders)
    if (shader) p_glDeleteShader(shader);
  p_glDeleteProgram(program);
}

void loadArbProgram(const std::string& program, bool fragment) {
  // An empty program returns before an id is generated.
  if (!startDriverContext() || program.empty()) return;
  GLenum target = fragment ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
  GLuint id = 0;
  p_glGenProgramsARB(1, &id);
  p_glBindProgramARB(target, id);
  // The length comes from the string's size, so any NUL bytes inside it reach the driver as well.
  p_glProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)program.size(), program.c_str());
  GLint errorPosition = -1;
  // Called directly, not through a loaded pointer: it is one of the old entry points the library
  // exports itself.
  glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
  // Unbound before deletion, so no deleted id stays bound to the target.
  p_glBindProgramARB(target, 0);
  p_glDeleteProgramsARB(1, &id);
}
