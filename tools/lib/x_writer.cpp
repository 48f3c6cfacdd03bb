// x_writer: .x files for tests, benchmarks and fuzz seeds (see x_writer.h).
#include "x_writer.h"

#include <cstdint>
#include <cstdio>
#include <cmath>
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
  // A side × side grid of vertices with two triangles per cell. Example: side 3 gives 9 vertices
  // and 8 faces.
  const int vertices = side * side;
  const int faces = 2 * (side - 1) * (side - 1);
  char line[128];
  std::snprintf(line, sizeof line, "Mesh grid%d {\n%d;\n", index, vertices);
  *out += line;
  for (int i = 0; i < vertices; ++i) {
    const char* end = i + 1 < vertices ? ";,\n" : ";;\n";
    // Mesh `index` is moved side units along X, so meshes lie beside each other. Heights cycle
    // through 0, 0.25, …, 1.5 with the vertex index.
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
      // A cell's two triangles are a, c, b and b, c, d. Example with side 3: cell 0 gives 0,3,1
      // and 1,3,4.
      std::snprintf(line, sizeof line, "3;%d,%d,%d;,\n", a, c, b);
      *out += line;
      ++written;
      // `written` counts faces so that ";" closes only the last one.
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
    // Coordinates are i / side, so they stop at (side-1)/side rather than 1. The third argument is
    // unused by the format.
    appendFormat(out, "%.6f;%.6f;", (double)(i % side) / side, (double)(i / side) / side, 0);
    *out += i + 1 < vertices ? ",\n" : ";\n";
  }
  *out += "}\n";
  *out += "MeshMaterialList {\n1;\n1;\n0;;\n";
  *out += "Material {\n0.800000;0.600000;0.400000;1.000000;;\n12.000000;\n";
  *out += "0.500000;0.500000;0.500000;;\n0.000000;0.000000;0.000000;;\n";
  if (textureStem) {
    // Produces the stem followed by the mesh index, for example "tex2.png".
    std::snprintf(line, sizeof line, "TextureFilename {\n\"%s%d.png\";\n}\n", textureStem, index);
    *out += line;
  }
  *out += "}\n}\n}\n";
}

// printf into `out`.
template <typename... Args>
void appendf(std::string* out, const char* format, Args... args) {
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  *out += line;
}

// A list separator as exporters write it: "," between entries, ";" after the last.
const char* listEnd(int i, int count) { return i + 1 < count ? ",\n" : ";\n"; }

// Sixteen matrix entries, row after row, "," between them.
void appendMatrix(std::string* out, const double m[16]) {
  // The trailing ";;" is left to the caller.
  for (int i = 0; i < 16; ++i) appendf(out, i < 15 ? "%.6f," : "%.6f", m[i]);
}

// A turn by `angle` about z followed by a move of (x, y, z), as a .x matrix (rows, translation
// in the last row).
void turnAndMove(double angle, double x, double y, double z, double m[16]) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Rows are stored one after another. The rotation fills the upper-left 2 × 2 block and the move
  // fills the fourth row. An angle of 0 gives a pure move.
  const double values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  std::memcpy(m, values, sizeof values);
}

// A wavy side x side grid as an exporter writes a mesh body: positions, faces (`quads` or
// triangles), normals per vertex with their own faces, texture coordinates. Indented by
// `indent`; the caller closes the mesh.
void appendExportedMeshBody(std::string* out, const char* name, int side, bool quads,
                            const char* indent) {
  const int vertices = side * side;
  appendf(out, "%sMesh %s {\n%s %d;\n", indent, name, indent, vertices);
  for (int i = 0; i < vertices; ++i) {
    // Vertices are spaced 0.031 on X and 0.029 on Z from -1, and the wave sets their heights.
    const double x = (i % side) * 0.031 - 1.0, z = (i / side) * 0.029 - 1.0;
    appendf(out, "%s %.6f;%.6f;%.6f;", indent, x, 0.35 * std::sin(3 * x) * std::cos(2 * z), z);
    *out += listEnd(i, vertices);
  }
  const int cells = (side - 1) * (side - 1);
  const int faces = quads ? cells : 2 * cells;
  // The face list is built once because it is written twice: for the positions and again for the
  // normals, which are also per vertex.
  std::string faceList;
  for (int y = 0, f = 0; y + 1 < side; ++y) {
    for (int x = 0; x + 1 < side; ++x) {
      const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
      if (quads) {
        // A quad's corners are a, c, d, b, the same order around the cell as the triangles a, c, b
        // and b, c, d.
        appendf(&faceList, "%s 4;%d,%d,%d,%d;", indent, a, c, d, b);
        faceList += listEnd(f++, faces);
      } else {
        appendf(&faceList, "%s 3;%d,%d,%d;", indent, a, c, b);
        faceList += listEnd(f++, faces);
        appendf(&faceList, "%s 3;%d,%d,%d;", indent, b, c, d);
        faceList += listEnd(f++, faces);
      }
    }
  }
  appendf(out, "%s %d;\n", indent, faces);
  *out += faceList;
  appendf(out, "%s MeshNormals {\n%s  %d;\n", indent, indent, vertices);
  for (int i = 0; i < vertices; ++i) {
    const double nx = -0.3 * std::cos(0.1 * i), nz = 0.2 * std::sin(0.07 * i);
    // The Y component is chosen so that each normal has unit length. The square root stays real
    // because nx² + nz² is at most 0.09 + 0.04.
    appendf(out, "%s  %.6f;%.6f;%.6f;", indent, nx, std::sqrt(1 - nx * nx - nz * nz), nz);
    *out += listEnd(i, vertices);
  }
  appendf(out, "%s  %d;\n", indent, faces);
  *out += faceList;
  appendf(out, "%s }\n%s MeshTextureCoords {\n%s  %d;\n", indent, indent, indent, vertices);
  for (int i = 0; i < vertices; ++i) {
    // Dividing by side - 1 makes both coordinates run from exactly 0 to 1.
    appendf(out, "%s  %.6f;%.6f;", indent, (i % side) / (side - 1.0), (i / side) / (side - 1.0));
    *out += listEnd(i, vertices);
  }
  appendf(out, "%s }\n", indent);
}

// A material's colours as exporters write them; the caller closes it.
void appendMaterialHead(std::string* out, const char* head, const char* indent) {
  // Writes diffuse RGBA, then power, specular RGB and emissive RGB. The caller adds any texture
  // and the closing brace.
  appendf(out, "%s%s {\n%s 0.800000;0.800000;0.800000;1.000000;;\n%s 9.999999;\n", indent, head, indent, indent);
  appendf(out, "%s 0.000000;0.000000;0.000000;;\n%s 0.000000;0.000000;0.000000;;\n", indent, indent);
}

// Binary token ids of the published encoding.
enum : uint16_t {
  // Id numbers written into the binary stream for each kind of token.
  kName = 1, kString = 2, kGuid = 5, kIntList = 6, kFloatList = 7,
  kOpenBrace = 10, kCloseBrace = 11, kOpenBracket = 14, kCloseBracket = 15,
  kComma = 19, kSemicolon = 20, kTemplate = 31
};

struct Keyword {
  const char* text;
  uint16_t id;
};

// Words that match exactly are written as their single id instead of as a name token.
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
  // Must be set before the first add or flush.
  std::string* out = nullptr;
  int floatSize = 4;
  bool isFloat = false;
  std::vector<double> values;

  // Writes the list id, the value count and then each value. Ints are written as 32 bits. Floats
  // take 8 or 4 bytes, depending on floatSize.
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
    // A change of kind closes the current list. Example: "1;2;3.5;" gives an int list of two
    // values, then a float list of one.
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
  // Every mesh sits directly inside the one identity frame.
  for (int m = 0; m < meshCount; ++m) appendGridMesh(&out, m, side, textureStem);
  out += "}\n";
  return out;
}

std::string xCharacterText(int jointCount, int side, int keysPerJoint, const char* texture) {
  std::string out = "xof 0303txt 0032\n\nFrame Body {\n";
  double m[16];
  for (int j = 0; j < jointCount; ++j) {
    // Each bone's frame opens inside the previous one and stays open, so the bones form a chain
    // one space deeper each.
    const std::string indent(j + 1, ' ');
    appendf(&out, "%sFrame Bone_%02d {\n%s FrameTransformMatrix {\n%s  ", indent.c_str(), j, indent.c_str(),
            indent.c_str());
    // Bone_00 sits at the origin. Each later bone is 0.1 up from its parent and turned 0.05 × j
    // about Z.
    turnAndMove(0.05 * j, 0, j == 0 ? 0 : 0.1, 0, m);
    appendMatrix(&out, m);
    appendf(&out, ";;\n%s }\n", indent.c_str());
  }
  // Closes the chain in reverse, using the same indents.
  for (int j = jointCount - 1; j >= 0; --j) appendf(&out, "%s}\n", std::string(j + 1, ' ').c_str());

  appendExportedMeshBody(&out, "Skin", side, false, " ");
  appendf(&out, "  MeshMaterialList {\n   1;\n   1;\n   0;;\n");
  appendMaterialHead(&out, "Material", "   ");
  appendf(&out, "    TextureFilename {\n     \"%s\";\n    }\n   }\n  }\n", texture);
  const int vertices = side * side;
  // The header values are 2, 4 and the joint count.
  appendf(&out, "  XSkinMeshHeader {\n   2;\n   4;\n   %d;\n  }\n", jointCount);
  // Each joint weighs the rows of vertices nearest to it; each vertex gets two joints.
  for (int j = 0; j < jointCount; ++j) {
    std::vector<int> indices;
    for (int i = 0; i < vertices; ++i) {
      // Maps the vertex's grid row onto a joint band. Example: side 10 and 4 joints put row 5 in
      // band 2, so that vertex is listed under joint 2 with weight 0.75 and under joint 3 with
      // weight 0.25.
      const int row = (i / side) * jointCount / side;
      if (row == j || row == j - 1) indices.push_back(i);
    }
    appendf(&out, "  SkinWeights {\n   \"Bone_%02d\";\n   %d;\n", j, (int)indices.size());
    for (size_t k = 0; k < indices.size(); ++k) appendf(&out, "   %d%s", indices[k], listEnd((int)k, (int)indices.size()));
    for (size_t k = 0; k < indices.size(); ++k)
      appendf(&out, "   %.6f%s", (indices[k] / side) * jointCount / side == j ? 0.75 : 0.25,
              listEnd((int)k, (int)indices.size()));
    out += "   ";
    // The offset matrix turns and moves opposite to the bone's own angle and height.
    turnAndMove(-0.05 * j, 0, -0.1 * j, 0, m);
    appendMatrix(&out, m);
    out += ";;\n  }\n";
  }
  out += " }\n}\n\nAnimationSet Walk {\n";
  for (int j = 0; j < jointCount; ++j) {
    // Key type 4 means every key is a full 16-value matrix.
    appendf(&out, " Animation {\n  { Bone_%02d }\n  AnimationKey {\n   4;\n   %d;\n", j, keysPerJoint);
    for (int k = 0; k < keysPerJoint; ++k) {
      // The root also rises 0.01 per key, and each bone swings with a sine. Keys are 160 time
      // units apart.
      turnAndMove(0.05 * j + 0.4 * std::sin(0.02 * k + j), 0, j == 0 ? 0.01 * k : 0.1, 0, m);
      appendf(&out, "   %d;16;", 160 * k);
      appendMatrix(&out, m);
      out += k + 1 < keysPerJoint ? ";;,\n" : ";;;\n";
    }
    out += "  }\n }\n";
  }
  out += "}\n";
  return out;
}

std::string xHeaderSceneText(int meshCount, int side, const char* texturePattern, bool triangles) {
  std::string out = "xof 0302txt 0032\nHeader {\n 1;\n 0;\n 1;\n}\n";
  for (int i = 0; i < meshCount; ++i) {
    char head[64], texture[256];
    std::snprintf(head, sizeof head, "Material Material_%d", i);
    // texturePattern is used as the format and receives the mesh index.
    std::snprintf(texture, sizeof texture, texturePattern, i);
    appendMaterialHead(&out, head, "");
    appendf(&out, " TextureFilename {\n  \"%s\";\n }\n}\n", texture);
  }
  double m[16];
  for (int i = 0; i < meshCount; ++i) {
    appendf(&out, "Frame Object_%d {\n FrameTransformMatrix {\n  ", i);
    // Object i sits 2 units along X, unrotated.
    turnAndMove(0, 2.0 * i, 0, 0, m);
    appendMatrix(&out, m);
    out += ";;\n }\n";
    char name[32];
    std::snprintf(name, sizeof name, "Object_%d_mesh", i);
    appendExportedMeshBody(&out, name, side, !triangles, " ");
    // The material is referenced by name, so the top-level Material_i blocks must come first.
    appendf(&out, "  MeshMaterialList {\n   1;\n   1;\n   0;;\n   { Material_%d }\n  }\n }\n}\n", i);
  }
  return out;
}

std::string xTextToBinary(const std::string& text, int floatSize) {
  // The header keeps the text's first eight characters, then "bin " and the float size, giving 16
  // bytes as in the text header.
  std::string out = text.substr(0, 8) + "bin " + (floatSize == 8 ? "0064" : "0032");
  ListWriter lists;
  lists.out = &out;
  lists.floatSize = floatSize;
  // Parsing starts after the first line break at or after offset 16, so the rest of the text
  // header line is skipped.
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
        // A number with ".", "e" or "E" goes into a float list. Example: "12" is an int and "1e3"
        // is a float.
        if (text[at] == '.' || text[at] == 'e' || text[at] == 'E') asFloat = true;
        ++at;
      }
      if (text[start] == '.') asFloat = true;
      lists.add(std::strtod(text.substr(start, at - start).c_str(), nullptr), asFloat);
    } else if (c == ';' || c == ',') {
      ++at;  // separators of data have no token between numbers
    } else if (c == '"') {
      // Any pending numbers are flushed first. The string token gets its length and bytes, then a
      // semicolon token stands for the text's closing ";", which is consumed if present.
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
      // Writes the GUID token and sixteen zero bytes, skipping the text up to the closing ">".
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
  // Numbers still buffered at the end of the text are written here.
  lists.flush();
  return out;
}

}  // namespace volq_tools
