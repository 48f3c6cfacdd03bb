// hlsl_translate: HLSL -> SPIR-V (glslang) -> GLSL 1.20 (SPIRV-Cross) in a worker of the
// contained service, then the entry wrapper in the program.
#include "shader_translation/hlsl_translate.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>
#include <spirv_cross/spirv_parser.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <unordered_set>

#include "contained/contained_service.h"
#include "platform/file_lookup.h"
#include "shader_translation/hlsl_compiler_reply.h"
#include "shader_translation/hlsl_rewrite.h"

namespace {

// A semantic split into its name and index: "TEXCOORD2" is {"TEXCOORD", 2}, "COLOR" {"COLOR", 0}.
struct Semantic {
  std::string base;
  int index = 0;
  std::string text() const { return base + std::to_string(index); }
};

// One input or output of an entry point, renamed to a plain global by the translation.
struct InterfaceVariable {
  Semantic semantic;
  std::string global;  // the name of the global that the entry reads or writes
  int components = 0;  // 1 to 4
};

// A block of globals with the HLSL names of its members.
struct GlobalBlock {
  uint32_t variable;
  uint32_t type;
  std::vector<std::string> memberNames;
};

// What the compiler knows of one program besides what it answers with.
struct ChildStage {
  bool pixel = false;
  std::vector<uint32_t> samplerIds;  // of the answer's samplers, in their order
  std::vector<GlobalBlock> blocks;
  std::set<std::string> boolGlobals;  // HLSL names of the bool globals (glslang makes them uint)
};

// What one program becomes before the wrapper is written.
struct StageResult {
  std::string glsl;  // SPIRV-Cross's text with the entry renamed and the globals made uniforms
  std::vector<InterfaceVariable> inputs;
  std::vector<InterfaceVariable> outputs;
  std::vector<HlslSamplerDeclaration> samplers;
  std::vector<HlslConstant> constants;  // what the program reads
};

const char* const kEntryName = "volq_entry";
const char* const kBlockName = "volqGlobalsBlock";
const char* const kBlockInstance = "volqGlobals";
const char* const kTargetHeightName = HLSL_TARGET_HEIGHT_UNIFORM;

Semantic parseSemantic(const std::string& text) {
  Semantic s;
  size_t end = text.size();
  while (end > 0 && isdigit((unsigned char)text[end - 1])) --end;
  for (size_t i = 0; i < end; ++i) s.base += (char)toupper((unsigned char)text[i]);
  if (end < text.size() && text.size() - end < 4) s.index = std::stoi(text.substr(end));
  else if (end < text.size()) s.index = 1000;  // no engine array or varying has such an index
  return s;
}

// The name of a program's file for diagnostics.
std::string fileNameOf(const HlslStageSource* source) { return source->fileName ? source->fileName : "shader"; }

bool isProfile(const char* profile, const char* const* names) {
  for (; *names; ++names)
    if (profile && strcmp(profile, *names) == 0) return true;
  return false;
}

// Drops a UTF-8 byte order mark, which editors on Windows like to write.
size_t byteOrderMarkLength(const char* text, size_t length) {
  return length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

const size_t kMaxIncludeDepth = 32;

// #include "name" and <name>: looked up beside the including file, as the Direct3D 9
// compiler does, with names made on Windows (`\`, any letter case) found as they were there.
class FileIncluder : public glslang::TShader::Includer {
 public:
  IncludeResult* includeLocal(const char* headerName, const char* includerName, size_t depth) override {
    if (depth > kMaxIncludeDepth) return nullptr;  // a file that includes itself
    std::string includer = includerName ? includerName : "";
    size_t slash = includer.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? std::string() : includer.substr(0, slash + 1);
    return open(dir + headerName);
  }
  IncludeResult* includeSystem(const char* headerName, const char* includerName, size_t depth) override {
    return includeLocal(headerName, includerName, depth);
  }
  void releaseInclude(IncludeResult* result) override {
    if (!result) return;
    delete static_cast<std::string*>(result->userData);
    delete result;
  }

 private:
  // A plain file of bounded size; anything else is refused with the reason glslang shows.
  IncludeResult* open(const std::string& name) {
    char resolved[4096];
    if (!resolveDataPath(name.c_str(), resolved, sizeof resolved)) return nullptr;
    std::string* text = new std::string;
    PlainFileRead read = readPlainFile(resolved, SHADER_SOURCE_MAX_BYTES, text);
    if (read != PLAIN_FILE_READ) {
      std::string quoted = "'" + std::string(resolved) + "'";
      if (read == PLAIN_FILE_NOT_PLAIN) *text = quoted + " is not a plain file; refused";
      else if (read == PLAIN_FILE_TOO_LARGE)
        *text = quoted + " is larger than " + std::to_string(SHADER_SOURCE_MAX_BYTES) + " bytes; refused";
      else *text = quoted + " cannot be read";
      return new IncludeResult(std::string(), text->data(), text->size(), text);
    }
    size_t skip = byteOrderMarkLength(text->data(), text->size());
    *text = rewriteHlslForGlslang(text->substr(skip));
    return new IncludeResult(resolved, text->data(), text->size(), text);
  }
};

// glslang wants its process state set up once.
void initializeGlslang() {
  static bool done = false;
  if (!done) {
    glslang::InitializeProcess();
    done = true;
  }
}

// HLSL text to SPIR-V; the explicit sampler registers and the bool globals come from the
// program's reflection.
int compileToSpirv(const HlslStageSource* source, EShLanguage stage, std::vector<uint32_t>* spirv,
                   std::map<std::string, int>* samplerRegisters, std::set<std::string>* boolGlobals,
                   std::string* errors) {
  initializeGlslang();
  glslang::TShader shader(stage);
  if (source->length > (size_t)INT32_MAX) {
    *errors += fileNameOf(source) + ": too large\n";
    return -1;
  }
  size_t skip = byteOrderMarkLength(source->text, source->length);
  std::string rewritten = rewriteHlslForGlslang(std::string(source->text + skip, source->length - skip));
  const char* text = rewritten.data();
  int length = (int)rewritten.size();
  std::string fileName = fileNameOf(source);
  const char* name = fileName.c_str();
  const char* entry = source->entry ? source->entry : "main";
  shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
  shader.setEntryPoint(entry);
  shader.setSourceEntryPoint(entry);
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();
  shader.setAutoMapLocations(true);
  EShMessages messages =
      (EShMessages)(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);
  FileIncluder includer;
  if (!shader.parse(GetDefaultResources(), 100, false, messages, includer)) {
    *errors += shader.getInfoLog();
    return -1;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    *errors += program.getInfoLog();
    return -1;
  }
  // glslang only warns about a missing entry point and makes an empty program.
  if (strstr(program.getInfoLog(), "Entry point not found")) {
    *errors += std::string(name) + ": entry point '" + entry + "' not found\n";
    return -1;
  }
  if (program.buildReflection()) {
    for (int i = 0; i < program.getNumUniformVariables(); ++i) {
      const glslang::TObjectReflection& uniform = program.getUniform(i);
      const glslang::TType* type = uniform.getType();
      if (type && type->getBasicType() == glslang::EbtSampler)
        (*samplerRegisters)[uniform.name] = uniform.getBinding();
      if (type && type->getBasicType() == glslang::EbtBool && uniform.name.find_first_of(".[") == std::string::npos)
        boolGlobals->insert(uniform.name);
    }
  }
  glslang::SpvOptions options;
  options.disableOptimizer = false;
  options.validate = false;
  spv::SpvBuildLogger logger;
  glslang::GlslangToSpv(*program.getIntermediate(stage), *spirv, &logger, &options);
  std::string log = logger.getAllMessages();
  if (spirv->empty()) {
    *errors += std::string(name) + ": no SPIR-V was made\n" + log;
    return -1;
  }
  return 0;
}

// Matrices of the globals are read column after column from the floats sent, which puts the
// floats row after row into the HLSL matrix (glslang keeps HLSL rows as SPIR-V columns).
void readMatricesRowByRow(spirv_cross::ParsedIR& ir, uint32_t structType, std::set<uint32_t>* seen) {
  if (!seen->insert(structType).second) return;
  auto& type = ir.ids[structType].get<spirv_cross::SPIRType>();
  auto& meta = ir.meta[structType];
  for (size_t i = 0; i < type.member_types.size(); ++i) {
    if (i < meta.members.size()) {
      meta.members[i].decoration_flags.clear(spv::DecorationRowMajor);
      meta.members[i].decoration_flags.set(spv::DecorationColMajor);
    }
    auto& memberType = ir.ids[type.member_types[i]].get<spirv_cross::SPIRType>();
    if (memberType.basetype == spirv_cross::SPIRType::Struct)
      readMatricesRowByRow(ir, memberType.self, seen);
  }
}

// Prepares the parsed program for the wrapper: entry inputs and outputs become plain globals
// named by their ids, the globals' blocks get names the wrapper can find, the globals get
// names of this program's own ("volq_vs3_Name", "volq_ps3_Name"), and local names are dropped.
int prepareInterface(spirv_cross::ParsedIR& ir, HlslCompiledStage* result, ChildStage* child, const char* fileName,
                     std::string* errors) {
  using namespace spirv_cross;
  int blocks = 0;
  int globals = 0;
  const std::string prefix = child->pixel ? "volq_ps" : "volq_vs";
  ir.for_each_typed_id<SPIRFunction>([&](uint32_t id, SPIRFunction& function) {
    ir.set_name(id, "");
    for (auto& argument : function.arguments) ir.set_name(argument.id, "");
  });
  int failures = 0;
  ir.for_each_typed_id<SPIRVariable>([&](uint32_t id, SPIRVariable& variable) {
    auto& meta = ir.meta[id].decoration;
    const SPIRType& type = ir.ids[variable.basetype].get<SPIRType>();
    if (variable.storage == spv::StorageClassFunction) {
      ir.set_name(id, "");
    } else if ((variable.storage == spv::StorageClassInput || variable.storage == spv::StorageClassOutput) &&
               !meta.builtin) {
      bool input = variable.storage == spv::StorageClassInput;
      HlslInterfaceVariable v;
      v.semantic = meta.hlsl_semantic;
      v.components = (int32_t)type.vecsize;
      v.global = std::string(input ? "volq_in_" : "volq_out_") + std::to_string(id);
      if (type.basetype != SPIRType::Float || type.columns != 1 || !type.array.empty()) {
        *errors += std::string(fileName) + ": the " + (input ? "input" : "output") + " with semantic '" +
                   meta.hlsl_semantic + "' is not a float vector; only those are supported\n";
        ++failures;
        return;
      }
      ir.set_name(id, v.global);
      variable.storage = spv::StorageClassPrivate;
      (input ? result->inputs : result->outputs).push_back(v);
    } else if (variable.storage == spv::StorageClassUniform &&
               ir.meta[type.self].decoration.decoration_flags.get(spv::DecorationBlock)) {
      std::string suffix = std::to_string(blocks++);
      ir.set_name(id, kBlockInstance + suffix);
      ir.set_name(type.self, kBlockName + suffix);
      std::set<uint32_t> seen;
      readMatricesRowByRow(ir, type.self, &seen);
      GlobalBlock block{id, type.self, {}};
      for (const auto& member : ir.meta[type.self].members) block.memberNames.push_back(member.alias);
      for (uint32_t i = 0; i < block.memberNames.size(); ++i)
        ir.set_member_name(type.self, i, prefix + std::to_string(globals++) + "_" + block.memberNames[i]);
      child->blocks.push_back(block);
    } else if (variable.storage == spv::StorageClassUniformConstant) {
      if (type.basetype != SPIRType::SampledImage) {
        *errors += std::string(fileName) + ": '" + ir.get_name(id) +
                   "' is a separate texture or sampler object; use sampler2D, samplerCUBE and the like\n";
        ++failures;
        return;
      }
      child->samplerIds.push_back(id);
      result->samplers.push_back({ir.get_name(id), std::string(), -1});
    }
  });
  return failures ? -1 : 0;
}

// Replaces each "struct <block> { members };" and its instance by plain uniforms.
int makePlainUniforms(std::string* glsl) {
  for (int n = 0;; ++n) {
    std::string block = kBlockName + std::to_string(n);
    std::string instance = kBlockInstance + std::to_string(n);
    size_t start = glsl->find("struct " + block + "\n{\n");
    if (start == std::string::npos) return 0;
    size_t bodyStart = start + block.size() + 10;
    size_t end = glsl->find("\n};\n", bodyStart);
    if (end == std::string::npos) return -1;
    std::string uniforms;
    size_t line = bodyStart;
    while (line < end + 1) {
      size_t lineEnd = glsl->find('\n', line);
      std::string member = glsl->substr(line, lineEnd - line);
      size_t first = member.find_first_not_of(' ');
      if (first != std::string::npos) uniforms += "uniform " + member.substr(first) + "\n";
      line = lineEnd + 1;
    }
    glsl->replace(start, end + 4 - start, uniforms);
    std::string declaration = "uniform " + block + " " + instance + ";\n";
    size_t at = glsl->find(declaration);
    if (at == std::string::npos) return -1;
    glsl->erase(at, declaration.size());
    std::string prefix = instance + ".";
    for (size_t p = glsl->find(prefix); p != std::string::npos; p = glsl->find(prefix, p)) glsl->erase(p, prefix.size());
  }
}

const char* const kRowsSuffix = "_rows";

const long long kMaxConstantFloats = kHlslConstantFloatsMax;

// How many elements an array type holds (1 for no array); 0 for a size not known here.
long long arrayElements(const spirv_cross::SPIRType& type) {
  long long n = 1;
  for (size_t d = 0; d < type.array.size(); ++d) {
    if (!type.array_size_literal[d]) return 0;
    n = std::min(n * type.array[d], kMaxConstantFloats + 1);
  }
  return n;
}

// The floats a constant of `typeId` takes; above kMaxConstantFloats when it takes more or its
// size is not known.
long long typeFloats(const spirv_cross::CompilerGLSL& compiler, uint32_t typeId) {
  using namespace spirv_cross;
  const SPIRType& type = compiler.get_type(typeId);
  const long long tooMany = kMaxConstantFloats + 1;
  if (type.basetype == SPIRType::Struct && !type.array.empty()) {
    if (!type.array_size_literal.back()) return tooMany;
    return std::min(type.array.back() * typeFloats(compiler, type.parent_type), tooMany);
  }
  if (type.basetype == SPIRType::Struct) {
    long long sum = 0;
    for (uint32_t member : type.member_types) sum = std::min(sum + typeFloats(compiler, member), tooMany);
    return sum;
  }
  long long elements = arrayElements(type);
  return elements == 0 ? tooMany : std::min(type.vecsize * type.columns * elements, tooMany);
}

// Lists the uniforms that hold a constant of `typeId` (of a size typeFloats accepts), named
// `uniform` in the program, in the order Direct3D 9 fills the constant; `entry` carries its name
// and program, and the next float.
void listUniforms(const spirv_cross::CompilerGLSL& compiler, uint32_t typeId, const std::string& uniform,
                  const std::set<std::string>& boolGlobals, HlslConstant* entry, std::vector<HlslConstant>* out,
                  std::vector<HlslSplitMatrix>* split) {
  using namespace spirv_cross;
  const SPIRType& type = compiler.get_type(typeId);
  int elements = (int)arrayElements(type);
  if (type.basetype == SPIRType::Struct) {
    if (!type.array.empty()) {
      for (uint32_t e = 0; e < type.array.back(); ++e)
        listUniforms(compiler, type.parent_type, uniform + "[" + std::to_string(e) + "]", boolGlobals, entry, out,
                     split);
      return;
    }
    for (uint32_t i = 0; i < type.member_types.size(); ++i)
      listUniforms(compiler, type.member_types[i], uniform + "." + compiler.get_member_name(type.self, i), boolGlobals,
                   entry, out, split);
    return;
  }
  HlslConstant u = *entry;
  u.uniform = uniform;
  bool topLevel = uniform.find_first_of(".[") == std::string::npos;
  if (type.columns > 1 && type.columns != type.vecsize && topLevel) {
    split->push_back({uniform, (int)type.columns, (int)type.vecsize, type.array.empty() ? 0 : elements});
    u.uniform += kRowsSuffix;
    u.uniform += "[0]";
  } else if (!type.array.empty()) {
    u.uniform += "[0]";
  }
  if (type.basetype == SPIRType::Boolean || (type.basetype == SPIRType::Int && topLevel && boolGlobals.count(u.name)))
    u.kind = HLSL_CONSTANT_BOOL;
  else if (type.basetype == SPIRType::Int)
    u.kind = HLSL_CONSTANT_INT;
  else
    u.kind = HLSL_CONSTANT_FLOAT;
  u.floats = (int)(type.vecsize * type.columns) * elements;
  entry->first += u.floats;
  out->push_back(u);
}

// Lists the globals and samplers that the program reads, as Direct3D 9's constant table did;
// a constant larger than any Direct3D 9 program could hold is left out.
void listConstants(const spirv_cross::CompilerGLSL& compiler, const ChildStage& child, HlslCompiledStage* result) {
  using namespace spirv_cross;
  for (const GlobalBlock& block : child.blocks) {
    std::set<uint32_t> read;
    for (const BufferRange& range : compiler.get_active_buffer_ranges(block.variable)) read.insert(range.index);
    const SPIRType& type = compiler.get_type(block.type);
    for (uint32_t i = 0; i < block.memberNames.size() && i < type.member_types.size(); ++i) {
      long long floats = typeFloats(compiler, type.member_types[i]);
      if (!read.count(i) || floats < 1 || floats > kMaxConstantFloats) continue;
      HlslConstant entry;
      entry.name = block.memberNames[i];
      entry.pixel = child.pixel;
      listUniforms(compiler, type.member_types[i], compiler.get_member_name(block.type, i), child.boolGlobals,
                   &entry, &result->constants, &result->splitMatrices);
    }
  }
  std::unordered_set<VariableID> active = compiler.get_active_interface_variables();
  for (size_t i = 0; i < result->samplers.size(); ++i) {
    if (!active.count(child.samplerIds[i])) continue;
    HlslConstant entry;
    entry.name = result->samplers[i].hlslName;
    entry.pixel = child.pixel;
    entry.kind = HLSL_CONSTANT_SAMPLER;
    result->constants.push_back(entry);
  }
}

// Declares each matrix that is not square as its rows and rebuilds it at the top of the entry.
int splitMatrices(const std::vector<HlslSplitMatrix>& split, std::string* glsl) {
  std::string setup;
  for (const HlslSplitMatrix& m : split) {
    std::string matrix = "mat" + std::to_string(m.rows) + "x" + std::to_string(m.columns);
    std::string array = m.arraySize ? "[" + std::to_string(m.arraySize) + "]" : "";
    std::string declaration = "uniform " + matrix + " " + m.name + array + ";\n";
    size_t at = glsl->find(declaration);
    if (at == std::string::npos) return -1;
    int elements = m.arraySize ? m.arraySize : 1;
    std::string rows = m.name + kRowsSuffix;
    glsl->replace(at, declaration.size(),
                  "uniform vec" + std::to_string(m.columns) + " " + rows + "[" + std::to_string(m.rows * elements) +
                      "];\n" + matrix + " " + m.name + array + ";\n");
    for (int e = 0; e < elements; ++e) {
      setup += "    " + m.name + (m.arraySize ? "[" + std::to_string(e) + "]" : "") + " = " + matrix + "(";
      for (int r = 0; r < m.rows; ++r)
        setup += (r ? ", " : "") + rows + "[" + std::to_string(e * m.rows + r) + "]";
      setup += ");\n";
    }
  }
  std::string entry = std::string("\nvoid ") + kEntryName + "()\n{\n";
  size_t at = glsl->find(entry);
  if (at == std::string::npos) return -1;
  glsl->insert(at + entry.size(), setup);
  return 0;
}

// A float used as an array index becomes an unsigned integer in glslang's program, which GLSL
// 1.20 lacks; Direct3D 9 truncated it toward zero, as a conversion to a signed integer does.
void indexFloatsAsSigned(std::vector<uint32_t>* spirv) {
  const uint32_t kConvertFToU = 109, kConvertFToS = 110;
  for (size_t at = 5; at < spirv->size();) {
    uint32_t words = (*spirv)[at] >> 16;
    if (words == 0) return;
    if (((*spirv)[at] & 0xFFFF) == kConvertFToU) (*spirv)[at] = (words << 16) | kConvertFToS;
    at += words;
  }
}

// SPIR-V to GLSL 1.20 text with the interface the wrapper needs.
int crossCompile(std::vector<uint32_t> spirv, HlslCompiledStage* result, ChildStage* child, const char* fileName,
                 std::string* errors) {
  using namespace spirv_cross;
  indexFloatsAsSigned(&spirv);
  Parser parser(std::move(spirv));
  parser.parse();
  ParsedIR ir = std::move(parser.get_parsed_ir());
  if (prepareInterface(ir, result, child, fileName, errors) != 0) return -1;
  // Direct3D 9 programs have no unsigned integers; glslang makes bool globals uint, which
  // GLSL 1.20 lacks.
  ir.for_each_typed_id<SPIRType>([](uint32_t, SPIRType& type) {
    if (type.basetype == SPIRType::UInt) type.basetype = SPIRType::Int;
  });
  CompilerGLSL compiler(std::move(ir));
  CompilerGLSL::Options options;
  options.version = 120;
  options.es = false;
  options.vulkan_semantics = false;
  options.enable_420pack_extension = false;
  options.emit_uniform_buffer_as_plain_uniforms = true;
  compiler.set_common_options(options);
  result->glsl = compiler.compile();
  for (size_t i = 0; i < result->samplers.size(); ++i) result->samplers[i].glslName = compiler.get_name(child->samplerIds[i]);
  listConstants(compiler, *child, result);
  return 0;
}

// Compiles one program as far as the compiler goes.
int compileStage(const HlslStageSource* source, EShLanguage stage, HlslCompiledStage* result, std::string* errors) {
  std::vector<uint32_t> spirv;
  std::map<std::string, int> registers;
  std::string name = fileNameOf(source);
  ChildStage child;
  child.pixel = stage == EShLangFragment;
  if (compileToSpirv(source, stage, &spirv, &registers, &child.boolGlobals, errors) != 0) return -1;
  if (crossCompile(std::move(spirv), result, &child, name.c_str(), errors) != 0) return -1;
  for (HlslSamplerDeclaration& sampler : result->samplers) {
    auto found = registers.find(sampler.hlslName);
    if (found != registers.end()) sampler.registerIndex = found->second;
  }
  return 0;
}

// The compiler's work: both programs through glslang and SPIRV-Cross, answered as bytes.
void compilePrograms(const HlslStageSource* vertex, const HlslStageSource* pixel, std::string* bytes) {
  HlslCompilerReply reply;
  try {
    reply.result = 0;
    if (vertex && compileStage(vertex, EShLangVertex, &reply.vertex, &reply.errors) != 0) reply.result = -1;
    if (reply.result == 0 && pixel && compileStage(pixel, EShLangFragment, &reply.pixel, &reply.errors) != 0)
      reply.result = -1;
  } catch (const std::bad_alloc&) {
    throw;  // the worker reports its memory limit
  } catch (const std::exception& e) {
    reply.errors += std::string("HLSL translation failed: ") + e.what() + "\n";
    reply.result = -1;
  }
  writeHlslCompilerReply(reply, bytes);
}

// A program of a request as the compiler reads it (pointing into the request).
HlslStageSource stageOf(const HlslCompilerStageRequest& stage) {
  return {stage.text.data(), stage.text.size(), stage.fileName.empty() ? nullptr : stage.fileName.c_str(),
          stage.entry.empty() ? nullptr : stage.entry.c_str(), stage.profile.c_str()};
}

// The task: the request's programs compiled in a worker.
void compileTask(const ContainedInput* input, ContainedOutput* output) {
  HlslCompilerRequest request;
  if (readHlslCompilerRequest(input->request, input->requestSize, &request) != 0) return;
  const HlslStageSource vertex = stageOf(request.vertex), pixel = stageOf(request.pixel);
  compilePrograms(request.vertex.present ? &vertex : nullptr, request.pixel.present ? &pixel : nullptr, &output->reply);
}

// glslang builds its built-in symbols at the first compile of each stage. Built once in the
// starter, on a fixed program, they are in every worker from the start.
void prepareCompiler() {
  static const char kProgram[] = "float4 v(float4 p : POSITION) : POSITION { return p; }\nfloat4 f() : COLOR { return 1; }\n";
  HlslStageSource vertex = {kProgram, sizeof kProgram - 1, "built-in", "v", "vs_2_0"};
  HlslStageSource pixel = {kProgram, sizeof kProgram - 1, "built-in", "f", "ps_2_0"};
  std::string ignored;
  compilePrograms(&vertex, &pixel, &ignored);
}

// A compile may take this long and this much memory beyond the worker's own; a 1 MiB source
// needs about 0.7 s and 130 MiB.
const ContainmentLimits kCompilerLimits = {5000, 256ull << 20, 16u << 20};

const int kCompileTask = registerContainedTask(compileTask, kCompilerLimits, nullptr, prepareCompiler);

// The files of a translation for messages: 'a.hlsl', or 'a.vsh' and 'b.psh'.
std::string quotedFileNames(const HlslStageSource* vertex, const HlslStageSource* pixel) {
  std::string first = "'" + fileNameOf(vertex ? vertex : pixel) + "'";
  if (vertex && pixel && fileNameOf(vertex) != fileNameOf(pixel)) return first + " and '" + fileNameOf(pixel) + "'";
  return first;
}

// A program of the translation as the compiler is asked for it.
HlslCompilerStageRequest requestOf(const HlslStageSource* source) {
  HlslCompilerStageRequest stage;
  if (!source) return stage;
  stage.present = 1;
  stage.text.assign(source->text, source->length);
  stage.fileName = source->fileName ? source->fileName : "";
  stage.entry = source->entry ? source->entry : "";
  stage.profile = source->profile ? source->profile : "";
  return stage;
}

// Runs the compiler in a worker (in the current directory, where included files are looked
// up); 0 with its answer, or -1 with why not. A failure is remembered.
int compileContained(const HlslStageSource* vertex, const HlslStageSource* pixel, HlslCompilerReply* reply,
                     std::string* errors) {
  HlslCompilerRequest request;
  request.vertex = requestOf(vertex);
  request.pixel = requestOf(pixel);
  ContainedJob job;
  job.task = kCompileTask;
  writeHlslCompilerRequest(request, &job.request);
  ContainedAnswer answer;
  runContainedJob(&job, &answer);
  int result = 0;
  if (answer.outcome != CONTAINED_DONE) {
    if (!answer.quiet)
      *errors += "the shader compiler failed on " + quotedFileNames(vertex, pixel) + " (" +
                 containedOutcomeText(answer.outcome) + ")\n";
    result = -1;
  } else if (readHlslCompilerReply(answer.reply.data(), answer.reply.size(), reply) != 0) {
    *errors += "the shader compiler's answer for " + quotedFileNames(vertex, pixel) + " cannot be read\n";
    result = -1;
  } else if (reply->result != 0) {
    *errors += reply->errors;
    result = -1;
  }
  if (result != 0) rememberContainedAnswer(&job, &answer);
  releaseContainedAnswer(&answer);
  return result;
}

// The compiler's program made ready for the wrapper: semantics read, globals made plain
// uniforms, the entry renamed, matrices that are not square set as their rows.
int finishStage(const HlslCompiledStage& compiled, StageResult* result, const char* fileName, std::string* errors) {
  result->glsl = compiled.glsl;
  for (const HlslInterfaceVariable& v : compiled.inputs)
    result->inputs.push_back({parseSemantic(v.semantic), v.global, v.components});
  for (const HlslInterfaceVariable& v : compiled.outputs)
    result->outputs.push_back({parseSemantic(v.semantic), v.global, v.components});
  result->samplers = compiled.samplers;
  result->constants = compiled.constants;
  std::string entry = "\nvoid main()\n";
  size_t at = result->glsl.find(entry);
  if (at == std::string::npos || result->glsl.find(entry, at + 1) != std::string::npos ||
      makePlainUniforms(&result->glsl) != 0) {
    *errors += std::string(fileName) + ": unexpected GLSL from the translator\n";
    return -1;
  }
  result->glsl.replace(result->glsl.find(entry), entry.size(), std::string("\nvoid ") + kEntryName + "()\n");
  if (splitMatrices(compiled.splitMatrices, &result->glsl) != 0) {
    *errors += std::string(fileName) + ": unexpected GLSL from the translator\n";
    return -1;
  }
  return 0;
}

// A vec4 from `count` components, filled up as Direct3D 9 fills missing ones (0, 0, 0, 1).
std::string widen(const std::string& expression, int count) {
  switch (count) {
    case 1: return "vec4(" + expression + ", 0.0, 0.0, 1.0)";
    case 2: return "vec4(" + expression + ", 0.0, 1.0)";
    case 3: return "vec4(" + expression + ", 1.0)";
    default: return expression;
  }
}

// The first `count` components of a value of `available` components (at least `count` wide,
// or a three-component value read as four with w = 1).
std::string narrow(const std::string& expression, int available, int count) {
  if (count == available) return expression;
  if (count > available) return "vec4(" + expression + ", 1.0)";
  return expression + "." + std::string("xyzw").substr(0, count);
}

std::string varyingName(const Semantic& semantic) { return "volq_v_" + semantic.text(); }

// The engine's vertex array for a vertex-input semantic, with its component count.
bool vertexArray(const Semantic& s, std::string* expression, int* components) {
  *components = 4;
  if (s.base == "POSITION" && s.index == 0) *expression = "gl_Vertex";
  else if (s.base == "NORMAL" && s.index == 0) *expression = "gl_Normal", *components = 3;
  else if (s.base == "COLOR" && s.index == 0) *expression = "gl_Color";
  else if (s.base == "COLOR" && s.index == 1) *expression = "gl_SecondaryColor";
  else if (s.base == "TEXCOORD" && s.index < 8) *expression = "gl_MultiTexCoord" + std::to_string(s.index);
  else if (s.base == "TANGENT" && s.index == 0) *expression = "gl_MultiTexCoord1";
  else if (s.base == "BINORMAL" && s.index == 0) *expression = "gl_MultiTexCoord2";
  else return false;
  return true;
}

// The fixed-function varying of a semantic both stages understand; false for the others.
bool fixedVarying(const Semantic& s, bool fragment, std::string* expression) {
  if (s.base == "COLOR" && s.index == 0) *expression = fragment ? "gl_Color" : "gl_FrontColor";
  else if (s.base == "COLOR" && s.index == 1) *expression = fragment ? "gl_SecondaryColor" : "gl_FrontSecondaryColor";
  else if (s.base == "TEXCOORD" && s.index < 8) *expression = "gl_TexCoord[" + std::to_string(s.index) + "]";
  else return false;
  return true;
}

bool isColorTarget(const Semantic& s) { return (s.base == "COLOR" || s.base == "SV_TARGET") && s.index < 8; }

// The vertex program's main: inputs from the engine's arrays, the entry, outputs to varyings.
int writeVertexMain(const StageResult& stage, const std::set<std::string>& pixelVaryings, const char* fileName,
                    std::string* glsl, std::string* errors) {
  std::string declarations, body;
  for (const InterfaceVariable& in : stage.inputs) {
    std::string array;
    int available;
    if (!vertexArray(in.semantic, &array, &available)) {
      *errors += std::string(fileName) + ": no engine vertex array for the input semantic '" + in.semantic.text() +
                 "'\n";
      return -1;
    }
    body += "    " + in.global + " = " + narrow(array, available, in.components) + ";\n";
  }
  body += std::string("    ") + kEntryName + "();\n";
  std::set<std::string> written;
  for (const InterfaceVariable& out : stage.outputs) {
    const Semantic& s = out.semantic;
    std::string varying;
    std::string first = out.components == 1 ? out.global : out.global + ".x";
    if (s.base == "POSITION" && s.index == 0) {
      body += "    gl_Position = " + widen(out.global, out.components) + ";\n";
    } else if (s.base == "PSIZE" && s.index == 0) {
      body += "    gl_PointSize = " + first + ";\n";
    } else if (s.base == "FOG" && s.index == 0) {
      body += "    gl_FogFragCoord = " + first + ";\n";
    } else if (fixedVarying(s, false, &varying)) {
      body += "    " + varying + " = " + widen(out.global, out.components) + ";\n";
      if (s.base == "COLOR") {
        std::string back = s.index == 0 ? "gl_BackColor" : "gl_BackSecondaryColor";
        body += "    " + back + " = " + widen(out.global, out.components) + ";\n";
      }
    } else {
      std::string name = varyingName(s);
      if (!written.insert(name).second) continue;
      declarations += "varying vec4 " + name + ";\n";
      body += "    " + name + " = " + widen(out.global, out.components) + ";\n";
    }
  }
  // A generic varying that the pixel program reads must be written here to link.
  for (const std::string& name : pixelVaryings) {
    if (written.count(name)) continue;
    declarations += "varying vec4 " + name + ";\n";
    body += "    " + name + " = vec4(0.0);\n";
  }
  *glsl = stage.glsl + "\n" + declarations + "\nvoid main()\n{\n" + body + "}\n";
  return 0;
}

// The pixel program's main: inputs from the varyings, the entry, outputs to the frame buffer.
int writePixelMain(const StageResult& stage, const char* fileName, std::string* glsl, std::set<std::string>* varyings,
                   HlslTranslation* result, std::string* errors) {
  std::string declarations, body;
  for (const InterfaceVariable& in : stage.inputs) {
    const Semantic& s = in.semantic;
    std::string varying;
    if (fixedVarying(s, true, &varying)) {
      body += "    " + in.global + " = " + narrow(varying, 4, in.components) + ";\n";
    } else if ((s.base == "VPOS" || s.base == "POSITION") && s.index == 0) {
      // Direct3D 9 counts whole pixels from the top of the render target.
      std::string position = std::string("vec4(gl_FragCoord.x - 0.5, ") + kTargetHeightName +
                             " - gl_FragCoord.y - 0.5, gl_FragCoord.zw)";
      body += "    " + in.global + " = " + narrow(position, 4, in.components) + ";\n";
      if (!result->usesTargetHeight) declarations += std::string("uniform float ") + kTargetHeightName + ";\n";
      result->usesTargetHeight = true;
    } else if (s.base == "VFACE" && s.index == 0) {
      body += "    " + in.global + " = " + narrow("vec4(gl_FrontFacing ? 1.0 : -1.0)", 4, in.components) + ";\n";
    } else if (s.base == "FOG" && s.index == 0) {
      body += "    " + in.global + " = " + narrow("vec4(gl_FogFragCoord)", 4, in.components) + ";\n";
    } else {
      std::string name = varyingName(s);
      if (varyings->insert(name).second) declarations += "varying vec4 " + name + ";\n";
      body += "    " + in.global + " = " + narrow(name, 4, in.components) + ";\n";
    }
  }
  body += std::string("    ") + kEntryName + "();\n";
  for (const InterfaceVariable& out : stage.outputs) {
    const Semantic& s = out.semantic;
    if (isColorTarget(s)) {
      // A single value is written to all four components, as the Direct3D 9 compiler writes it.
      std::string colour = out.components == 1 ? "vec4(" + out.global + ")" : widen(out.global, out.components);
      body += "    gl_FragData[" + std::to_string(s.index) + "] = " + colour + ";\n";
    } else if (s.base == "DEPTH" && s.index == 0) {
      body += "    gl_FragDepth = " + (out.components == 1 ? out.global : out.global + ".x") + ";\n";
    } else {
      *errors += std::string(fileName) + ": the pixel output semantic '" + s.text() + "' is not a colour or depth\n";
      return -1;
    }
  }
  *glsl = stage.glsl + "\n" + declarations + "\nvoid main()\n{\n" + body + "}\n";
  return 0;
}

// Where `name` first appears as a whole word outside comments; the end of the text when never.
size_t declarationPosition(const HlslStageSource* source, const std::string& name) {
  const char* text = source->text;
  size_t length = source->length;
  for (size_t i = 0; i < length;) {
    if (text[i] == '/' && i + 1 < length && text[i + 1] == '/') {
      while (i < length && text[i] != '\n') ++i;
    } else if (text[i] == '/' && i + 1 < length && text[i + 1] == '*') {
      i += 2;
      while (i + 1 < length && !(text[i] == '*' && text[i + 1] == '/')) ++i;
      i += 2;
    } else if (isalpha((unsigned char)text[i]) || text[i] == '_') {
      size_t start = i;
      while (i < length && (isalnum((unsigned char)text[i]) || text[i] == '_')) ++i;
      if (i - start == name.size() && memcmp(text + start, name.data(), name.size()) == 0) return start;
    } else {
      ++i;
    }
  }
  return length;
}

// Samplers with a register take that stage; the others the free stages in declaration order.
void assignSamplerUnits(const std::vector<std::pair<const HlslStageSource*, StageResult*>>& stages,
                        std::vector<HlslSamplerUnit>* units) {
  std::map<std::string, int> registers;
  std::vector<std::pair<size_t, std::string>> unregistered;
  for (const auto& stage : stages) {
    for (const HlslSamplerDeclaration& sampler : stage.second->samplers) {
      if (registers.count(sampler.glslName)) continue;
      registers[sampler.glslName] = sampler.registerIndex;
      if (sampler.registerIndex < 0)
        unregistered.push_back({declarationPosition(stage.first, sampler.hlslName), sampler.glslName});
    }
  }
  std::set<int> taken;
  for (const auto& r : registers)
    if (r.second >= 0) taken.insert(r.second);
  std::stable_sort(unregistered.begin(), unregistered.end());
  int next = 0;
  for (const auto& sampler : unregistered) {
    while (taken.count(next)) ++next;
    registers[sampler.second] = next++;
  }
  for (const auto& r : registers) units->push_back({r.first, r.second});
}

int translate(const HlslStageSource* vertex, const HlslStageSource* pixel, HlslTranslation* out, std::string* errors) {
  static const char* const vertexProfiles[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", nullptr};
  static const char* const pixelProfiles[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0",
                                              "ps_2_a", "ps_2_b", "ps_3_0", nullptr};
  if (vertex && !isProfile(vertex->profile, vertexProfiles)) {
    *errors += fileNameOf(vertex) + ": vertex profile '" + (vertex->profile ? vertex->profile : "") +
               "' is not a Direct3D 9 one (vs_1_1 to vs_3_0)\n";
    return -1;
  }
  if (pixel && !isProfile(pixel->profile, pixelProfiles)) {
    *errors += fileNameOf(pixel) + ": pixel profile '" + (pixel->profile ? pixel->profile : "") +
               "' is not a Direct3D 9 one (ps_1_1 to ps_3_0)\n";
    return -1;
  }
  HlslCompilerReply compiled;
  if (compileContained(vertex, pixel, &compiled, errors) != 0) return -1;
  StageResult vertexStage, pixelStage;
  std::vector<std::pair<const HlslStageSource*, StageResult*>> stages;
  if (vertex) {
    if (finishStage(compiled.vertex, &vertexStage, fileNameOf(vertex).c_str(), errors) != 0) return -1;
    stages.push_back({vertex, &vertexStage});
  }
  std::set<std::string> pixelVaryings;
  if (pixel) {
    if (finishStage(compiled.pixel, &pixelStage, fileNameOf(pixel).c_str(), errors) != 0) return -1;
    if (writePixelMain(pixelStage, fileNameOf(pixel).c_str(), &out->pixelGlsl, &pixelVaryings, out, errors) != 0) return -1;
    stages.push_back({pixel, &pixelStage});
  }
  if (vertex && writeVertexMain(vertexStage, pixelVaryings, fileNameOf(vertex).c_str(), &out->vertexGlsl, errors) != 0)
    return -1;
  assignSamplerUnits(stages, &out->samplers);
  for (const auto& stage : stages)
    out->constants.insert(out->constants.end(), stage.second->constants.begin(), stage.second->constants.end());
  return 0;
}

}  // namespace

int translateHlsl(const HlslStageSource* vertex, const HlslStageSource* pixel, HlslTranslation* out,
                  std::string* errors) {
  *out = HlslTranslation();
  try {
    return translate(vertex, pixel, out, errors);
  } catch (const std::exception& e) {
    *errors += std::string("HLSL translation failed: ") + e.what() + "\n";
  } catch (...) {
    *errors += "HLSL translation failed\n";
  }
  *out = HlslTranslation();
  return -1;
}
