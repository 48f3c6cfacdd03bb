// x_writer: .x files for tests, benchmarks and fuzz seeds (see x_writer.h).
#include "x_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace volq_tools {

namespace {

void appendFormat(std::string* out, const char* format, double a, double b, double c) {
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c);
  *out += line;
}

void appendGridMesh(std::string* out, int index, int side, const char* textureStem) {
  const int vertices = side * side;
  const int faces = 2 * (side - 1) * (side - 1);
  char line[128];
  std::snprintf(line, sizeof line, "Mesh grid%d {\n%d;\n", index, vertices);
  *out += line;
  for (int i = 0; i < vertices; ++i) {
    const char* end = i + 1 < vertices ? ";,\n" : ";;\n";
    appendFormat(out, "%.6f;%.6f;%.6f", (double)(i % side) + index * side, 0.25 * (i % 7),
                 (double)(i / side));
    *out += end;
  }
  std::snprintf(line, sizeof line, "%d;\n", faces);
  *out += line;
  int written = 0;
  for (int y = 0; y + 1 < side; ++y) {
    for (int x = 0; x + 1 < side; ++x) {
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      ++written;
      std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n", a, c, b);
      *out += line;
      ++written;
      std::snprintf(line, sizeof line, "3;%d,%d,%d;%s\n", b, c, d, written == faces ? ";" : ",");
      *out += line;
    }
  }
  *out += "MeshNormals {\n1;\n0.000000;1.000000;0.000000;;\n";
  std::snprintf(line, sizeof line, "%d;\n", faces);
  *out += line;
  for (int f = 0; f < faces; ++f) *out += f + 1 < faces ? "3;0,0,0;,\n" : "3;0,0,0;;\n";
  *out += "}\n";
  std::snprintf(line, sizeof line, "MeshTextureCoords {\n%d;\n", vertices);
  *out += line;
  for (int i = 0; i < vertices; ++i) {
    appendFormat(out, "%.6f;%.6f;", (double)(i % side) / side, (double)(i / side) / side, 0);
    *out += i + 1 < vertices ? ",\n" : ";\n";
  }
  *out += "}\n";
  *out += "MeshMaterialList {\n1;\n1;\n0;;\n";
  *out += "Material {\n0.800000;0.600000;0.400000;1.000000;;\n12.000000;\n";
  *out += "0.500000;0.500000;0.500000;;\n0.000000;0.000000;0.000000;;\n";
  if (textureStem) {
    std::snprintf(line, sizeof line, "TextureFilename {\n\"%s%d.png\";\n}\n", textureStem, index);
    *out += line;
  }
  *out += "}\n}\n}\n";
}

// Binary token ids of the published encoding.
enum : uint16_t {
  kName = 1, kString = 2, kGuid = 5, kIntList = 6, kFloatList = 7,
  kOpenBrace = 10, kCloseBrace = 11, kOpenBracket = 14, kCloseBracket = 15,
  kComma = 19, kSemicolon = 20, kTemplate = 31
};

struct Keyword {
  const char* text;
  uint16_t id;
};

const Keyword kKeywords[] = {
    {"template", kTemplate}, {"WORD", 40}, {"DWORD", 41}, {"FLOAT", 42}, {"DOUBLE", 43},
    {"CHAR", 44}, {"UCHAR", 45}, {"SWORD", 46}, {"SDWORD", 47}, {"void", 48},
    {"string", 49}, {"unicode", 50}, {"cstring", 51}, {"array", 52}};

void put16(std::string* out, uint16_t value) {
  out->push_back((char)(value & 0xFF));
  out->push_back((char)(value >> 8));
}

void put32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back((char)((value >> (8 * i)) & 0xFF));
}

// Collects runs of numbers of one kind into one list token.
struct ListWriter {
  std::string* out = nullptr;
  int floatSize = 4;
  bool isFloat = false;
  std::vector<double> values;

  void flush() {
    if (values.empty()) return;
    put16(out, isFloat ? kFloatList : kIntList);
    put32(out, (uint32_t)values.size());
    for (double v : values) {
      if (!isFloat) {
        put32(out, (uint32_t)(int64_t)v);
      } else if (floatSize == 8) {
        char bytes[8];
        std::memcpy(bytes, &v, 8);
        out->append(bytes, 8);
      } else {
        const float f = (float)v;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(out, bits);
      }
    }
    values.clear();
  }

  void add(double value, bool asFloat) {
    if (!values.empty() && asFloat != isFloat) flush();
    isFloat = asFloat;
    values.push_back(value);
  }
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string xGridText(int meshCount, int side, const char* textureStem) {
  std::string out = "xof 0303txt 0032\n";
  out += "Frame grid {\nFrameTransformMatrix {\n";
  out += "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,";
  out += "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n}\n";
  for (int m = 0; m < meshCount; ++m) appendGridMesh(&out, m, side, textureStem);
  out += "}\n";
  return out;
}

std::string xTextToBinary(const std::string& text, int floatSize) {
  std::string out = text.substr(0, 8) + "bin " + (floatSize == 8 ? "0064" : "0032");
  ListWriter lists;
  lists.out = &out;
  lists.floatSize = floatSize;
  size_t at = text.find_first_of("\r\n", 16);
  at = at == std::string::npos ? text.size() : at + 1;
  while (at < text.size()) {
    const char c = text[at];
    if (isBlank(c)) {
      ++at;
    } else if (c == '#' || (c == '/' && at + 1 < text.size() && text[at + 1] == '/')) {
      at = text.find_first_of("\r\n", at);
      if (at == std::string::npos) at = text.size();
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      const size_t start = at;
      bool asFloat = false;
      ++at;
      while (at < text.size() && (std::strchr("0123456789.eE+-", text[at]) != nullptr)) {
        if (text[at] == '.' || text[at] == 'e' || text[at] == 'E') asFloat = true;
        ++at;
      }
      if (text[start] == '.') asFloat = true;
      lists.add(std::strtod(text.substr(start, at - start).c_str(), nullptr), asFloat);
    } else if (c == ';' || c == ',') {
      ++at;  // separators of data have no token between numbers
    } else if (c == '"') {
      lists.flush();
      const size_t close = text.find('"', at + 1);
      const size_t end = close == std::string::npos ? text.size() : close;
      put16(&out, kString);
      put32(&out, (uint32_t)(end - at - 1));
      out += text.substr(at + 1, end - at - 1);
      put16(&out, kSemicolon);
      at = end + 1;
      if (at < text.size() && text[at] == ';') ++at;
    } else if (c == '<') {
      lists.flush();
      const size_t close = text.find('>', at);
      put16(&out, kGuid);
      out.append(16, '\0');
      at = close == std::string::npos ? text.size() : close + 1;
    } else if (c == '{' || c == '}' || c == '[' || c == ']') {
      lists.flush();
      put16(&out, c == '{' ? kOpenBrace : c == '}' ? kCloseBrace : c == '[' ? kOpenBracket : kCloseBracket);
      ++at;
    } else {
      lists.flush();
      const size_t start = at;
      while (at < text.size() && !isBlank(text[at]) && !std::strchr(";,{}[]\"<", text[at])) ++at;
      const std::string word = text.substr(start, at - start);
      uint16_t id = 0;
      for (const Keyword& k : kKeywords)
        if (word == k.text) id = k.id;
      if (id) {
        put16(&out, id);
      } else {
        put16(&out, kName);
        put32(&out, (uint32_t)word.size());
        out += word;
      }
    }
  }
  lists.flush();
  return out;
}

}  // namespace volq_tools
