// shader_compile: reading shader files, the HLSL material and the assembly material.
#include "shader_translation/shader_compile.h"

#include <vector>

#include "common/messages.h"
#include "platform/file_lookup.h"
#include "shader_translation/d3d_asm_preprocess.h"
#include "shader_translation/d3d_asm_translate.h"
#include "shader_translation/hlsl_constants.h"
#include "shader_translation/hlsl_translate.h"

using namespace irr;

// Looks the path up with resolveDataPath, then reads it through readPlainFile with the
// SHADER_SOURCE_MAX_BYTES cap. A file that is not plain, or is too large, is always traced;
// `traceMissing` silences only the unreadable case. Every refusal gives -1.
int readShaderFile(const char* path, std::string* text, bool traceMissing) {
  char resolved[4096];
  resolveDataPath(path, resolved, sizeof resolved);
  switch (readPlainFile(resolved, SHADER_SOURCE_MAX_BYTES, text)) {
    case PLAIN_FILE_READ: return 0;
    case PLAIN_FILE_NOT_PLAIN: debugPrintf("Shader file '%s' is not a plain file; refused", path); break;
    case PLAIN_FILE_TOO_LARGE:
      debugPrintf("Shader file '%s' is larger than %d bytes; refused", path, SHADER_SOURCE_MAX_BYTES);
      break;
    case PLAIN_FILE_UNREADABLE:
      if (traceMissing) debugPrintf("Could not open shader file '%s'", path);
      break;
  }
  return -1;
}

// Traces each line of `errors` on its own. Empty lines are skipped because of end > start, so
// "a\n\nb\n" gives two traces. A last line without a newline is still printed, because end falls
// back to the string's size.
void printShaderDiagnostics(const std::string& errors) {
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    if (end > start) debugPrintf("%.*s", (int)(end - start), errors.c_str() + start);
    start = end + 1;
  }
}

namespace {

// Stands between the engine and the caller's callback: sets what the translation added
// (sampler stages, the render target height for VPOS) and hands the caller's constants to the
// program they were set for, filled as on Direct3D 9.
class TranslatedProgramCallBack : public video::IShaderConstantSetCallBack {
 public:
  // Copies the sampler list and the constant table out of `translation`, so the callback does not
  // depend on that object staying alive. The grab here is balanced by the drop in the destructor.
  TranslatedProgramCallBack(video::IShaderConstantSetCallBack* inner, const HlslTranslation& translation)
      : inner_(inner),
        samplers_(translation.samplers),
        constants_(translation.constants),
        usesTargetHeight_(translation.usesTargetHeight) {
    if (inner_) inner_->grab();
  }
  ~TranslatedProgramCallBack() override {
    if (inner_) inner_->drop();
  }
  void OnSetMaterial(const video::SMaterial& material) override {
    if (inner_) inner_->OnSetMaterial(material);
  }
  void OnSetConstants(video::IMaterialRendererServices* services, s32 userData) override {
    // Uniforms keep their values in the program, so the stages are set with the first draw.
    if (!stagesSet_) {
      for (const HlslSamplerUnit& sampler : samplers_) {
        s32 unit = sampler.unit;
        services->setPixelShaderConstant(sampler.name.c_str(), &unit, 1);
      }
      stagesSet_ = true;
    }
    if (usesTargetHeight_) {
      // Read on every call rather than cached, so the uniform follows whichever render target the
      // current draw uses.
      f32 height = (f32)services->getVideoDriver()->getCurrentRenderTargetSize().Height;
      services->setPixelShaderConstant(HLSL_TARGET_HEIGHT_UNIFORM, &height, 1);
    }
    if (!inner_) return;
    // The wrapper is a local built for each call, so the inner callback must not keep the services
    // pointer past OnSetConstants.
    HlslConstantServices byProgram(services, &constants_);
    inner_->OnSetConstants(&byProgram, userData);
  }

 private:
  video::IShaderConstantSetCallBack* inner_;
  std::vector<HlslSamplerUnit> samplers_;
  HlslConstantValues constants_;
  bool usesTargetHeight_;
  bool stagesSet_ = false;
};

// A target outside vs_1_1..vs_2_a..vs_3_0 gets a descriptive name rather than a profile, so the
// profile given to the translator and its diagnostics shows what was asked for.
const char* vertexProfile(video::E_VERTEX_SHADER_TYPE target) {
  switch (target) {
    case video::EVST_VS_1_1: return "vs_1_1";
    case video::EVST_VS_2_0: return "vs_2_0";
    case video::EVST_VS_2_a: return "vs_2_a";
    case video::EVST_VS_3_0: return "vs_3_0";
    default: return "vs_4_0 or later";
  }
}

const char* pixelProfile(video::E_PIXEL_SHADER_TYPE target) {
  switch (target) {
    case video::EPST_PS_1_1: return "ps_1_1";
    case video::EPST_PS_1_2: return "ps_1_2";
    case video::EPST_PS_1_3: return "ps_1_3";
    case video::EPST_PS_1_4: return "ps_1_4";
    case video::EPST_PS_2_0: return "ps_2_0";
    case video::EPST_PS_2_a: return "ps_2_a";
    case video::EPST_PS_2_b: return "ps_2_b";
    case video::EPST_PS_3_0: return "ps_3_0";
    default: return "ps_4_0 or later";
  }
}

// A null or empty name both mean that stage has no file.
bool named(const char* path) { return path && path[0]; }

// Traces a translated program with line numbers.
void printNumberedProgram(const char* kind, const std::string& program) {
  if (program.empty()) return;
  debugPrintf("translated %s program:", kind);
  int number = 1;
  for (size_t start = 0; start < program.size(); ++number) {
    size_t end = program.find('\n', start);
    if (end == std::string::npos) end = program.size();
    debugPrintf("%4d: %.*s", number, (int)(end - start), program.c_str() + start);
    start = end + 1;
  }
}

}  // namespace

s32 addHlslShaderMaterial(video::IGPUProgrammingServices* gpu, const char* vsFile, const char* vsEntry,
                          video::E_VERTEX_SHADER_TYPE vsTarget, const char* psFile, const char* psEntry,
                          video::E_PIXEL_SHADER_TYPE psTarget, video::IShaderConstantSetCallBack* callback,
                          video::E_MATERIAL_TYPE baseMaterial, s32 userData) {
  if (!gpu) return -1;
  std::string vsText, psText;
  if (named(vsFile) && readShaderFile(vsFile, &vsText) != 0) return -1;
  if (named(psFile) && readShaderFile(psFile, &psText) != 0) return -1;

  // Both sources are built even for an unnamed stage, but only named stages are passed to
  // translateHlsl. A null entry defaults to "main".
  HlslStageSource vertex = {vsText.data(), vsText.size(), vsFile, vsEntry ? vsEntry : "main", vertexProfile(vsTarget)};
  HlslStageSource pixel = {psText.data(), psText.size(), psFile, psEntry ? psEntry : "main", pixelProfile(psTarget)};
  HlslTranslation translation;
  std::string errors;
  if (translateHlsl(named(vsFile) ? &vertex : nullptr, named(psFile) ? &pixel : nullptr, &translation, &errors) != 0) {
    printShaderDiagnostics(errors);
    return -1;
  }

  // The new object starts with one reference. The drop after the engine call gives this function's
  // reference up, so the object lives only as long as the engine holds it.
  TranslatedProgramCallBack* stages = new TranslatedProgramCallBack(callback, translation);
  const char* vertexGlsl = translation.vertexGlsl.empty() ? nullptr : translation.vertexGlsl.c_str();
  const char* pixelGlsl = translation.pixelGlsl.empty() ? nullptr : translation.pixelGlsl.c_str();
  // The Direct3D 9 targets only steered the translation. The GLSL always goes to the engine with
  // entry "main" and the lowest shader types.
  s32 material = gpu->addHighLevelShaderMaterial(vertexGlsl, "main", video::EVST_VS_1_1, pixelGlsl, "main",
                                                 video::EPST_PS_1_1, stages, baseMaterial, userData);
  stages->drop();
  if (material < 0) {
    // The engine's messages count lines of the translated programs, so show those.
    debugPrintf("The GLSL translated from '%s' did not compile or link", named(vsFile) ? vsFile : psFile);
    printNumberedProgram("vertex", translation.vertexGlsl);
    printNumberedProgram("pixel", translation.pixelGlsl);
  }
  return material;
}

// Empty means there is no demo folder. setDemoShaderFolder maps null to empty.
static std::string demoShaderFolder;

void setDemoShaderFolder(const char* folder) { demoShaderFolder = folder ? folder : ""; }

// Reads, preprocesses and translates one assembly file into `arb`; a missing name leaves `arb`
// empty.
static int translateFile(const char* path, int isPixelShader, std::string* arb) {
  if (!named(path)) return 0;
  std::string text, errors;
  if (readShaderFile(path, &text) != 0) return -1;
  // The resolved path serves as the preprocessor's file name and as the base of the first include
  // folder.
  char resolved[4096];
  resolveDataPath(path, resolved, sizeof resolved);
  std::string folder = resolved;
  size_t slash = folder.find_last_of('/');
  // Keeps the trailing slash: "data/fx/a.vsh" gives "data/fx/". A path with no slash gives an
  // empty folder.
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  std::vector<std::string> folders = {folder};
  // Includes are searched in the including file's folder first, then in the demo folder.
  if (!demoShaderFolder.empty()) folders.push_back(demoShaderFolder);
  AsmPreprocessed source;
  // Translation runs only if preprocessing succeeded, so the two kinds of errors never mix in
  // `errors`.
  int result = preprocessD3DAssembly(text.data(), text.size(), resolved, folders, &source, &errors);
  if (result == 0 &&
      translateD3DAssembly(source.text.data(), source.text.size(), isPixelShader, arb, &errors) != 0) {
    // The translator's messages are passed through asmMessagesAtSource with the preprocessed
    // source before they are printed. Preprocessor messages are printed as they are.
    errors = asmMessagesAtSource(errors, source);
    result = -1;
  }
  if (result != 0) {
    // Puts the shader's path above its diagnostics, since the diagnostics themselves may not name
    // it.
    debugPrintf("%s:", path);
    printShaderDiagnostics(errors);
  }
  return result;
}

s32 addAsmShaderMaterial(video::IGPUProgrammingServices* gpu, const char* vsFile, const char* psFile,
                         video::IShaderConstantSetCallBack* callback, video::E_MATERIAL_TYPE baseMaterial,
                         s32 userData) {
  if (!gpu) return -1;
  std::string vertexArb, pixelArb;
  // The `||` short-circuits, so a failing vertex file keeps the pixel file from being read at all.
  // An unnamed stage leaves its string empty, and that empty string is passed to the engine as
  // nullptr.
  if (translateFile(vsFile, 0, &vertexArb) != 0 || translateFile(psFile, 1, &pixelArb) != 0) return -1;
  return gpu->addShaderMaterial(vertexArb.empty() ? nullptr : vertexArb.c_str(),
                                pixelArb.empty() ? nullptr : pixelArb.c_str(), callback, baseMaterial, userData);
}
