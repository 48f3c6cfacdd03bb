// hlsl_rewrite: HLSL as the Direct3D 9 compiler took it, rewritten into what glslang reads.
#include "shader_translation/hlsl_rewrite.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "shader_translation/source_comments.h"

namespace {

const size_t kNone = std::string::npos;

// Text put in place of [start, end) of the source.
struct Edit {
  size_t start, end;
  std::string text;
};

struct Source {
  const std::string& text;  // as written
  std::string code;         // comments, strings and preprocessor lines blanked, line ends kept
  std::vector<size_t> match;  // for each bracket of `code`, where its partner stands (kNone when none)
  std::vector<Edit> edits;
};

bool isIdentStart(char c) { return isalpha((unsigned char)c) || c == '_'; }
bool isIdentChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

// The code with comments, string literals and preprocessor lines turned into spaces.
std::string blankedCode(const std::string& in) {
  std::string out(in);
  size_t n = out.size();
  bool lineStart = true;
  for (size_t i = 0; i < n;) {
    char c = out[i];
    if (lineStart && c == '#') {
      // A directive runs to the end of its line, and on after a '\' that ends one.
      while (i < n && out[i] != '\n') {
        if (out[i] == '\\' && i + 1 < n && out[i + 1] == '\n') out[i++] = ' ';
        out[i++] = ' ';
      }
      continue;
    }
    if (size_t past = blankCommentAt(&out, i); past != i) {
      i = past;
    } else if (c == '"') {
      out[i++] = ' ';
      while (i < n && out[i] != '"' && out[i] != '\n') {
        if (out[i] == '\\' && i + 1 < n && out[i + 1] != '\n') out[i++] = ' ';
        out[i++] = ' ';
      }
      if (i < n && out[i] == '"') out[i++] = ' ';
    } else {
      if (c == '\n') lineStart = true;
      else if (!isspace((unsigned char)c)) lineStart = false;
      ++i;
      continue;
    }
  }
  return out;
}

// Pairs the brackets of the code in one pass.
std::vector<size_t> matchedBrackets(const std::string& code) {
  std::vector<size_t> match(code.size(), kNone);
  std::vector<size_t> open;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '(' || c == '[' || c == '{') {
      open.push_back(i);
    } else if (c == ')' || c == ']' || c == '}') {
      char want = c == ')' ? '(' : c == ']' ? '[' : '{';
      // A stray closing bracket stays unpaired; an unclosed one is left behind.
      while (!open.empty() && code[open.back()] != want) open.pop_back();
      if (open.empty()) continue;
      match[open.back()] = i;
      match[i] = open.back();
      open.pop_back();
    }
  }
  return match;
}

size_t skipSpaces(const std::string& code, size_t i) {
  while (i < code.size() && isspace((unsigned char)code[i])) ++i;
  return i;
}

// The last non-blank position before `i`, or kNone.
size_t previousChar(const std::string& code, size_t i) {
  while (i > 0) {
    --i;
    if (!isspace((unsigned char)code[i])) return i;
  }
  return kNone;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// The identifier that ends at `end` (exclusive); *start gets its first position.
std::string identifierBefore(const std::string& code, size_t end, size_t* start) {
  size_t i = end;
  while (i > 0 && isIdentChar(code[i - 1])) --i;
  *start = i;
  if (i == end || !isIdentStart(code[i])) return "";
  return code.substr(i, end - i);
}

// Where the statement holding the declaration word at `word` begins, storage words included;
// kNone when the word does not begin a statement outside functions.
size_t statementStart(const std::string& code, size_t word) {
  static const char* const kStorage[] = {"uniform", "static", "shared", "extern", "const", "volatile"};
  size_t start = word;
  for (;;) {
    size_t before = previousChar(code, start);
    if (before == kNone || code[before] == ';' || code[before] == '}') return start;
    if (!isIdentChar(code[before])) return kNone;
    size_t wordStart;
    std::string w = identifierBefore(code, before + 1, &wordStart);
    bool storage = false;
    for (const char* s : kStorage) storage |= w == s;
    if (!storage) return kNone;
    start = wordStart;
  }
}

// Past an annotation "< ... >" at or after `i`, or `i` when there is none.
size_t pastAnnotation(const std::string& code, size_t i) {
  size_t at = skipSpaces(code, i);
  if (at >= code.size() || code[at] != '<') return i;
  size_t close = code.find('>', at);
  return close == kNone ? code.size() : close + 1;
}

// Direct3D 10's texture objects, spelled as it spells them, are no effect parts: they are left
// for the translation to refuse by name.
bool isDirect3D10Texture(const std::string& word) {
  return word == "Texture1D" || word == "Texture2D" || word == "Texture3D" || word == "TextureCube";
}

// The names the code uses as objects ("t.Sample"): a texture declared under such a name is a
// Direct3D 10 texture object, left for the translation to refuse by name.
std::set<std::string> namesUsedAsObjects(const std::string& code) {
  std::set<std::string> names;
  for (size_t i = 0; i < code.size();) {
    if (!isIdentStart(code[i]) || (i > 0 && (isIdentChar(code[i - 1]) || code[i - 1] == '.'))) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < code.size() && isIdentChar(code[i])) ++i;
    size_t after = skipSpaces(code, i);
    if (after < code.size() && code[after] == '.' && !(after + 1 < code.size() && isdigit((unsigned char)code[after + 1])))
      names.insert(code.substr(start, i - start));
  }
  return names;
}

// The identifier that starts at or after `i` past blanks; empty when none does.
std::string identifierAfter(const std::string& code, size_t i) {
  size_t start = skipSpaces(code, i), end = start;
  while (end < code.size() && isIdentChar(code[end])) ++end;
  return code.substr(start, end - start);
}

void blank(Source* s, size_t start, size_t end) { s->edits.push_back({start, end, " "}); }

// Effect-file parts outside functions: texture and shader variable declarations, sampler_state
// initialisers and technique blocks.
void passOverEffectParts(Source* s) {
  const std::string& code = s->code;
  const std::set<std::string> objects = namesUsedAsObjects(code);
  int depth = 0;
  for (size_t i = 0; i < code.size();) {
    char c = code[i];
    if (c == '{' || c == '(' || c == '[') {
      ++depth;
      ++i;
      continue;
    }
    if (c == '}' || c == ')' || c == ']') {
      if (depth > 0) --depth;
      ++i;
      continue;
    }
    if (!isIdentStart(c) || (i > 0 && isIdentChar(code[i - 1]))) {
      ++i;
      continue;
    }
    size_t wordStart = i;
    while (i < code.size() && isIdentChar(code[i])) ++i;
    if (depth != 0) continue;
    std::string word = lowerCase(code.substr(wordStart, i - wordStart));
    if (word == "technique" || word == "technique10" || word == "technique11") {
      size_t start = statementStart(code, wordStart);
      size_t open = code.find('{', i);
      if (open == kNone) break;
      if (start == kNone || s->match[open] == kNone) {
        i = open;  // searched up to there already
        continue;
      }
      blank(s, start, s->match[open] + 1);
      i = s->match[open] + 1;
    } else if ((word == "texture" || word == "texture1d" || word == "texture2d" || word == "texture3d" ||
                word == "texturecube" || word == "vertexshader" || word == "pixelshader") &&
               !isDirect3D10Texture(code.substr(wordStart, i - wordStart)) &&
               !objects.count(identifierAfter(code, i))) {
      size_t start = statementStart(code, wordStart);
      if (start == kNone) continue;
      // The declaration ends at its ';', past any annotation ("VertexShader v = compile vs_2_0
      // main();" included).
      size_t at = i;
      while (at < code.size() && code[at] != ';' && code[at] != '}') {
        if (code[at] == '{' && s->match[at] == kNone) break;  // a list never closed
        size_t past = code[at] == '{' ? s->match[at] + 1 : pastAnnotation(code, at);
        at = past == at ? at + 1 : past;
      }
      if (at >= code.size() || code[at] != ';') {
        i = at;  // searched up to there already
        continue;
      }
      blank(s, start, at + 1);
      i = at + 1;
    } else if (word == "sampler_state") {
      size_t equals = previousChar(code, wordStart);
      size_t open = skipSpaces(code, i);
      if (equals == kNone || code[equals] != '=' || open >= code.size() || code[open] != '{' ||
          s->match[open] == kNone)
        continue;
      blank(s, equals, s->match[open] + 1);
      i = s->match[open] + 1;
    }
  }
}

// The components of a numeric type name (float3 3, half4x3 12, int 1); 0 for other names.
int typeComponents(const std::string& type) {
  static const char* const kScalars[] = {"float", "half", "double", "int", "uint", "bool", "dword", "min16float",
                                         "min10float", "min16int", "min12int", "min16uint"};
  for (const char* scalar : kScalars) {
    size_t n = strlen(scalar);
    if (type.compare(0, n, scalar) != 0) continue;
    std::string rest = type.substr(n);
    if (rest.empty()) return 1;
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') return rest[0] - '0';
    if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4')
      return (rest[0] - '0') * (rest[2] - '0');
  }
  return 0;
}

std::string trimmed(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && isspace((unsigned char)text[a])) ++a;
  while (b > a && isspace((unsigned char)text[b - 1])) --b;
  return text.substr(a, b - a);
}

// One value of an initializer list: its code (without comments) and how many components it
// gives.
struct Leaf {
  std::string text;
  int components;
};

// The values of the list whose '{' is at `open`, braces flattened, in order.
void listLeaves(const Source& s, size_t open, std::vector<Leaf>* leaves) {
  const std::string& code = s.code;
  size_t close = s.match[open];
  size_t start = open + 1;
  for (size_t i = open + 1; i <= close; ++i) {
    char c = code[i];
    if ((c == '(' || c == '[') && s.match[i] != kNone && s.match[i] < close) {
      i = s.match[i];
      continue;
    }
    if (c != ',' && c != '{' && c != '}') continue;
    std::string text = trimmed(s.code.substr(start, i - start));
    if (!text.empty()) {
      // A constructor gives its type's components; anything else is taken as one.
      size_t end = 0;
      while (end < text.size() && isIdentChar(text[end])) ++end;
      size_t paren = end;
      while (paren < text.size() && isspace((unsigned char)text[paren])) ++paren;
      int components = 1;
      if (paren < text.size() && text[paren] == '(' && typeComponents(text.substr(0, end)) > 0)
        components = typeComponents(text.substr(0, end));
      leaves->push_back({text, components});
    }
    start = i + 1;
  }
}

// "{ e, e }" for the elements of dimensions dims[d..], taken from `elements` from *next.
std::string nestedList(const std::vector<long>& dims, size_t d, const std::vector<std::string>& elements,
                       size_t* next) {
  std::string text = "{ ";
  for (long k = 0; k < dims[d]; ++k) {
    if (k) text += ", ";
    text += d + 1 < dims.size() ? nestedList(dims, d + 1, elements, next) : elements[(*next)++];
  }
  return text + " }";
}

// `TYPE NAME[...] = { ... }` with the values filled into the elements in order.
void fillArrayInitializer(Source* s, size_t equals, size_t open) {
  const std::string& code = s->code;
  // Back from '=' over the dimensions to the name and its type.
  std::vector<std::string> dimTexts;
  size_t at = previousChar(code, equals);
  while (at != kNone && code[at] == ']' && s->match[at] != kNone) {
    dimTexts.insert(dimTexts.begin(), code.substr(s->match[at] + 1, at - s->match[at] - 1));
    at = previousChar(code, s->match[at]);
  }
  // Direct3D 9 arrays have few dimensions; more is no declaration to fill.
  if (dimTexts.empty() || dimTexts.size() > 8 || at == kNone || !isIdentChar(code[at])) return;
  size_t nameStart, typeStart;
  if (identifierBefore(code, at + 1, &nameStart).empty()) return;
  size_t typeEnd = previousChar(code, nameStart);
  if (typeEnd == kNone) return;
  std::string type = identifierBefore(code, typeEnd + 1, &typeStart);
  int components = typeComponents(type);
  if (components == 0) return;

  std::vector<Leaf> leaves;
  listLeaves(*s, open, &leaves);
  long total = 0;
  for (const Leaf& leaf : leaves) total += leaf.components;
  std::vector<long> dims;
  long elements = 1;
  for (size_t d = 0; d < dimTexts.size(); ++d) {
    std::string t = trimmed(dimTexts[d]);
    char* end = nullptr;
    long n = t.empty() ? 0 : strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0' || n <= 0) {
      // Only the first size may be left to the list (or be a name, as a macro's).
      if (d != 0 || total % components != 0) return;
      n = -1;
    }
    dims.push_back(n);
    if (n > 0) elements *= n;
  }
  if (dims[0] < 0) {
    if (elements == 0 || (total / components) % elements != 0) return;
    dims[0] = total / components / elements;
    elements *= dims[0];
  }
  if (elements <= 0 || elements > 65536 || total != elements * components) return;

  // The values of each element in order; a value may not straddle two elements.
  std::vector<std::string> made;
  size_t next = 0;
  bool changed = dims.size() > 1 || components > 1;
  for (long e = 0; e < elements; ++e) {
    int filled = 0;
    std::string parts;
    int count = 0;
    while (filled < components && next < leaves.size()) {
      filled += leaves[next].components;
      parts += (count++ ? ", " : "") + leaves[next++].text;
    }
    if (filled != components) return;
    made.push_back(count == 1 ? parts : type + "(" + parts + ")");
  }
  if (!changed) return;
  size_t first = 0;
  s->edits.push_back({open, s->match[open] + 1, nestedList(dims, 0, made, &first)});
}

// Arrays initialised from lists: every "= {" whose declaration is of a numeric array.
void fillArrayInitializers(Source* s) {
  const std::string& code = s->code;
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] != '=' || (i > 0 && strchr("=!<>+-*/%&|^", code[i - 1])) ||
        (i + 1 < code.size() && code[i + 1] == '='))
      continue;
    size_t open = skipSpaces(code, i + 1);
    if (open >= code.size() || code[open] != '{' || s->match[open] == kNone) continue;
    fillArrayInitializer(s, i, open);
    i = s->match[open];
  }
}

// The arguments of the call whose '(' is at `open`: [start, end) of each, trimmed.
std::vector<std::pair<size_t, size_t>> callArguments(const Source& s, size_t open) {
  std::vector<std::pair<size_t, size_t>> arguments;
  size_t close = s.match[open];
  size_t start = open + 1;
  for (size_t i = open + 1; i <= close; ++i) {
    char c = s.code[i];
    if ((c == '(' || c == '[' || c == '{') && s.match[i] != kNone && s.match[i] < close) {
      i = s.match[i];
      continue;
    }
    if (c != ',' && i != close) continue;
    size_t a = skipSpaces(s.code, start), b = i;
    while (b > a && isspace((unsigned char)s.code[b - 1])) --b;
    arguments.push_back({a, b});
    start = i + 1;
  }
  return arguments;
}

// Wraps an argument in `before` and `after`.
void wrap(Source* s, std::pair<size_t, size_t> argument, const std::string& before, const std::string& after) {
  s->edits.push_back({argument.first, argument.first, before});
  s->edits.push_back({argument.second, argument.second, after});
}

// sampler1D as sampler2D, and each tex1D function as its 2D one at v = 0.
void readOneDimensionalAsFirstRow(Source* s) {
  const std::string& code = s->code;
  for (size_t i = 0; i < code.size();) {
    if (!isIdentStart(code[i]) || (i > 0 && isIdentChar(code[i - 1]))) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < code.size() && isIdentChar(code[i])) ++i;
    std::string word = code.substr(start, i - start);
    if (word == "sampler1D") {
      s->edits.push_back({start, i, "sampler2D"});
      continue;
    }
    if (word.compare(0, 5, "tex1D") != 0) continue;
    std::string kind = word.substr(5);
    size_t open = skipSpaces(code, i);
    if (open >= code.size() || code[open] != '(' || s->match[open] == kNone) continue;
    std::vector<std::pair<size_t, size_t>> arguments = callArguments(*s, open);
    const std::string asPoint = "float2((", pointEnd = ").x, 0.0)";
    if ((kind.empty() && (arguments.size() == 2 || arguments.size() == 4)) ||
        (kind == "grad" && arguments.size() == 4)) {
      for (size_t k = 1; k < arguments.size(); ++k) wrap(s, arguments[k], asPoint, pointEnd);
    } else if ((kind == "proj" || kind == "bias" || kind == "lod") && arguments.size() == 2) {
      // x stays, y becomes 0, w (divisor, bias or level) stays.
      wrap(s, arguments[1], "((", ") * float4(1.0, 0.0, 1.0, 1.0))");
    } else {
      continue;
    }
    s->edits.push_back({start + 3, start + 5, "2D"});
  }
}

// The text with the edits made; each edit keeps the line ends of what it replaces.
std::string applyEdits(const std::string& text, std::vector<Edit> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  std::string out;
  size_t at = 0;
  for (const Edit& e : edits) {
    if (e.start < at) continue;  // inside a part passed over already
    out.append(text, at, e.start - at);
    out += e.text;
    out.append(std::count(text.begin() + e.start, text.begin() + e.end, '\n'), '\n');
    at = e.end;
  }
  out.append(text, at, kNone);
  return out;
}

}  // namespace

std::string rewriteHlslForGlslang(const std::string& text) {
  Source s{text, blankedCode(text), {}, {}};
  s.match = matchedBrackets(s.code);
  passOverEffectParts(&s);
  fillArrayInitializers(&s);
  readOneDimensionalAsFirstRow(&s);
  if (s.edits.empty()) return text;
  return applyEdits(text, s.edits);
}
