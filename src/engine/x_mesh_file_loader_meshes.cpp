// x_mesh_file_loader_meshes: the .x readers of frames and meshes with their vertex data:
// normals, texture coordinates, vertex colours, material lists, declared vertex data, second
// texture coordinates and skin weights. Frames become joints at once; meshes are kept as SXMesh
// records until the load builds them. Indices that name nothing are left unused, never followed.
#include <cstring>
#include <vector>

#include "engine/x_mesh_file_loader.h"

namespace volq {

namespace {

// Frames nested deeper than this are refused; real files stay far below.
const u32 MaxFrameDepth = 256;

// Bytes of each published vertex-declaration type; unknown types take none.
u32 declTypeSize(u32 type) {
  static const u8 sizes[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < 17 ? sizes[type] : 0;
}

// The float whose bits are the data words at byte `at`, when the block holds them.
bool floatsAt(const std::vector<u32>& words, u64 at, u32 count, f32* out) {
  if (at + (u64)count * 4 > (u64)words.size() * 4) return false;
  std::memcpy(out, (const u8*)words.data() + at, (size_t)count * 4);
  return true;
}

// Second texture coordinates past this many would belong to no vertex: each corner of a face
// copies its vertex at most once. Blocks that repeat them stop there.
inline u32 secondCoordsRoom(const SXMesh& mesh) {
  const u64 most = (u64)mesh.Vertices.size() + mesh.Indices.size();
  return (u32)core::min_<u64>(most - core::min_<u64>(most, mesh.SecondTexCoords.size()), 0xFFFFFFFFu);
}

// The vertex of face corner `corner` takes normal `normal`, when both exist.
inline void setCornerNormal(SXMesh& mesh, const core::array<core::vector3df>& normals, u32 corner, u32 normal) {
  if (corner >= mesh.Indices.size() || normal >= normals.size()) return;
  const u32 vertex = mesh.Indices[corner];
  if (vertex < mesh.Vertices.size()) mesh.Vertices[vertex].Normal = normals[normal];
}

// The face of a binary face list at `*at` when it is a triangle inside the integer list being
// read (`*remaining` words left of it): its corners into `corners`, `*at` and `*remaining`
// moved past it. False for any other face, and nothing consumed.
inline bool readBinaryTriangle(const c8** at, u32* remaining, const c8* end, u32* corners) {
  const c8* p = *at;
  if (*remaining < 4 || end - p < 16 || xLittleWord(p) != 3) return false;
  corners[0] = xLittleWord(p + 4);
  corners[1] = xLittleWord(p + 8);
  corners[2] = xLittleWord(p + 12);
  *at = p + 16;
  *remaining -= 4;
  return true;
}

}  // namespace

bool CXMeshFileLoader::parseDataObjectFrame(ISkinnedMesh::SJoint* parent) {
  if (FrameDepth >= MaxFrameDepth) {
    warnWithLine("Frames nested too deeply in x file");
    return false;
  }
  core::stringc name;
  if (!readHeadOfDataObject(&name)) {
    warnWithLine("No opening brace in Frame found in x file");
    return false;
  }
  u32 index = 0;
  ISkinnedMesh::SJoint* joint = name.size() ? findJoint(name, &index) : 0;
  if (joint && parent && linkJoint(joint, parent) < 0) return false;
  if (!joint) joint = addNamedJoint(parent, name, &index);
  if (!joint) return false;

  ++FrameDepth;
  bool result = false;
  for (;;) {
    const XToken token = getNextToken();
    if (token == "}") {
      result = true;
      break;
    }
    if (token.Size == 0) {
      warnWithLine("Unexpected ending found in Frame in x file.");
      break;
    }
    if (token == "Frame") {
      if (!parseDataObjectFrame(joint)) break;
    } else if (token == "FrameTransformMatrix") {
      if (!parseDataObjectTransformationMatrix(joint->LocalMatrix)) break;
    } else if (token == "Mesh") {
      SXMesh* mesh = new SXMesh;
      mesh->AttachedJoint = (s32)index;
      Meshes.push_back(mesh);
      if (!parseDataObjectMesh(*mesh)) break;
    } else {
      warn("Unknown data object in frame in x file", token.str().c_str());
      if (!parseUnknownDataObject()) break;
    }
  }
  --FrameDepth;
  return result;
}

bool CXMeshFileLoader::parseDataObjectTransformationMatrix(core::matrix4& mat) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Transformation Matrix found in x file");
    return false;
  }
  readMatrix(mat);
  if (!checkForOneSemicolon())
    warnWithLine("No finishing semicolon in Transformation Matrix found in x file");
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in Transformation Matrix found in x file");
    return false;
  }
  return true;
}

__attribute__((always_inline)) inline const c8* CXMeshFileLoader::readTextTriangle(const c8* p,
                                                                                u32* corners) const {
  u32 cornerCount;
  p = readXInt(skipToXNumber(p, End), End, &cornerCount);
  if (cornerCount != 3) return nullptr;
  p = readXInt(skipToXNumber(p, End), End, &corners[0]);
  p = readXInt(skipToXNumber(p, End), End, &corners[1]);
  return readXInt(skipToXNumber(p, End), End, &corners[2]);
}

bool CXMeshFileLoader::parseDataObjectMesh(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Mesh found in x file");
    return false;
  }

  const u32 vertexCount = readInt();
  if (!countFitsData(vertexCount, 3)) return false;
  mesh.Vertices.set_used(vertexCount);
  video::S3DVertex* const vertices = mesh.Vertices.pointer();
  // Text lists keep their place in a local from number to number; the loops below do the same.
  const c8* p = Cursor;
  for (u32 i = 0; i < vertexCount; ++i) {
    video::S3DVertex& vertex = vertices[i];
    if (BinaryFormat) {
      readVector3(vertex.Pos);
    } else {
      p = readXFloat(skipToXNumber(p, End), End, &vertex.Pos.X);
      p = readXFloat(skipToXNumber(p, End), End, &vertex.Pos.Y);
      p = readXFloat(skipToXNumber(p, End), End, &vertex.Pos.Z);
    }
    vertex.Normal.set(0, 0, 0);
    vertex.TCoords.set(0, 0);
    vertex.Color.color = 0xFFFFFFFF;
  }
  if (!BinaryFormat) Cursor = p;
  if (!checkForTwoSemicolons())
    warnWithLine("No finishing semicolon in Mesh Vertex Array found in x file");

  const u32 faceCount = readInt();
  if (!countFitsData(faceCount, 4)) return false;
  mesh.Indices.set_used(faceCount * 3);
  mesh.FaceIndexCounts.set_used(faceCount);
  core::array<u32> polygon;
  u32 k = 0;
  // Triangles in a row; any other face goes to the loop below, which reads its count again.
  u32* const indices = mesh.Indices.pointer();
  u16* const indexCounts = mesh.FaceIndexCounts.pointer();
  p = Cursor;
  if (!BinaryFormat) {
    for (; k < faceCount; ++k) {
      const c8* next = readTextTriangle(p, &indices[3 * k]);
      if (!next) break;
      p = next;
      indexCounts[k] = 3;
    }
  } else {
    u32 remaining = ListRemaining;
    for (; k < faceCount && readBinaryTriangle(&p, &remaining, End, &indices[3 * k]); ++k) indexCounts[k] = 3;
    ListRemaining = remaining;
  }
  Cursor = p;
  u32 filled = 3 * k;
  // A face that cannot be read ends the list: only the faces read before it are kept, so the
  // mesh is built from sound triangles.
  const auto keepFacesRead = [&] {
    mesh.Indices.set_used(filled);
    mesh.FaceIndexCounts.set_used(k);
  };
  for (; k < faceCount; ++k) {
    const u32 corners = readInt();
    if (corners < 3) {
      warnWithLine("Invalid face count (<3) found in Mesh x file reader.");
      keepFacesRead();
      return false;
    }
    if (corners == 3) {
      readInts(&mesh.Indices[filled], 3);
      mesh.FaceIndexCounts[k] = 3;
      filled += 3;
      continue;
    }
    if (!countFitsData(corners, 1)) {
      keepFacesRead();
      return false;
    }
    // The indices a polygon makes must fit a 32-bit count: a text file of 1.4 GB could name a
    // polygon of more corners than that, and a wrapped count would leave its indices no room.
    const u64 needed = (u64)mesh.Indices.size() + 3ull * (corners - 2) - 3;
    if (needed > 0x7FFFFFFFu) {
      warnWithLine("Count larger than the rest of the x file");
      keepFacesRead();
      return false;
    }
    const u32 triangleIndices = 3 * (corners - 2);
    // The list grows by half at a time: grown by each polygon's own need, a mesh of quads
    // would be copied whole once per face.
    const u32 grown = (u32)needed;
    if (grown > mesh.Indices.allocated_size()) mesh.Indices.reallocate(grown + grown / 2);
    mesh.Indices.set_used(grown);
    mesh.FaceIndexCounts[k] = (u16)triangleIndices;
    polygon.set_used(corners);
    readInts(polygon.pointer(), corners);
    for (u32 j = 0; j + 2 < corners; ++j) {
      mesh.Indices[filled++] = polygon[0];
      mesh.Indices[filled++] = polygon[j + 1];
      mesh.Indices[filled++] = polygon[j + 2];
    }
  }
  if (!checkForTwoSemicolons())
    warnWithLine("No finishing semicolon in Mesh Face Array found in x file");

  for (;;) {
    const XToken token = getNextToken();
    if (token == "}") return true;
    if (token.Size == 0) {
      warnWithLine("Unexpected ending found in Mesh in x file.");
      return false;
    }
    bool ok;
    if (token == "MeshNormals")
      ok = parseDataObjectMeshNormals(mesh);
    else if (token == "MeshTextureCoords")
      ok = parseDataObjectMeshTextureCoordinates(mesh);
    else if (token == "MeshVertexColors")
      ok = parseDataObjectMeshVertexColors(mesh);
    else if (token == "MeshMaterialList")
      ok = parseDataObjectMeshMaterialList(mesh);
    else if (token == "VertexDuplicationIndices")
      ok = parseUnknownDataObject();
    else if (token == "DeclData")
      ok = parseDataObjectDeclData(mesh);
    else if (token == "FVFData")
      ok = parseDataObjectFVFData(mesh);
    else if (token == "XSkinMeshHeader")
      ok = parseDataObjectSkinMeshHeader(mesh);
    else if (token == "SkinWeights")
      ok = parseDataObjectSkinWeights(mesh);
    else {
      warn("Unknown data object in mesh in x file", token.str().c_str());
      ok = parseUnknownDataObject();
    }
    if (!ok) return false;
  }
}

bool CXMeshFileLoader::parseDataObjectMeshNormals(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Mesh Normals found in x file");
    return false;
  }
  const u32 normalCount = readInt();
  if (!countFitsData(normalCount, 3)) return false;
  core::array<core::vector3df> normals;
  normals.set_used(normalCount);
  if (BinaryFormat) {
    for (u32 i = 0; i < normalCount; ++i) readVector3(normals[i]);
  } else {
    const c8* p = Cursor;
    for (u32 i = 0; i < normalCount; ++i) {
      p = readXFloat(skipToXNumber(p, End), End, &normals[i].X);
      p = readXFloat(skipToXNumber(p, End), End, &normals[i].Y);
      p = readXFloat(skipToXNumber(p, End), End, &normals[i].Z);
    }
    Cursor = p;
  }
  if (!checkForTwoSemicolons())
    warnWithLine("No finishing semicolon in Mesh Normals Array found in x file");

  const u32 faceCount = readInt();
  if (!countFitsData(faceCount, 4)) return false;
  core::array<u32> fan;
  u32 corner = 0;  // the entry of Indices the next normal index belongs to
  u32 k = 0;
  // Triangles matching triangles in a row; anything else goes to the loop below.
  const u32 matched = core::min_(faceCount, mesh.FaceIndexCounts.size());
  const c8* p = Cursor;
  u32 remaining = ListRemaining;
  for (; k < matched && mesh.FaceIndexCounts[k] == 3; ++k) {
    u32 triangle[3];
    if (BinaryFormat) {
      if (!readBinaryTriangle(&p, &remaining, End, triangle)) break;
    } else {
      const c8* next = readTextTriangle(p, triangle);
      if (!next) break;
      p = next;
    }
    for (u32 c = 0; c < 3; ++c, ++corner) setCornerNormal(mesh, normals, corner, triangle[c]);
  }
  Cursor = p;
  ListRemaining = remaining;
  for (; k < faceCount; ++k) {
    const u32 corners = readInt();
    if (k >= mesh.FaceIndexCounts.size() || 3 * (corners - 2) != mesh.FaceIndexCounts[k]) {
      warnWithLine("Not matching normal and face index count found in x file");
      return false;
    }
    if (corners == 3) {
      u32 triangle[3];
      readInts(triangle, 3);
      for (u32 c = 0; c < 3; ++c, ++corner) setCornerNormal(mesh, normals, corner, triangle[c]);
      continue;
    }
    if (!countFitsData(corners, 1)) return false;
    fan.set_used(corners);
    readInts(fan.pointer(), corners);
    for (u32 j = 0; j + 2 < corners; ++j) {
      setCornerNormal(mesh, normals, corner++, fan[0]);
      setCornerNormal(mesh, normals, corner++, fan[j + 1]);
      setCornerNormal(mesh, normals, corner++, fan[j + 2]);
    }
  }
  if (!checkForTwoSemicolons())
    warnWithLine("No finishing semicolon in Mesh Face Normals Array found in x file");
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in Mesh Normals found in x file");
    return false;
  }
  return true;
}

bool CXMeshFileLoader::parseDataObjectMeshTextureCoordinates(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Mesh Texture Coordinates found in x file");
    return false;
  }
  const u32 count = readInt();
  if (!countFitsData(count, 2)) return false;
  const u32 inMesh = core::min_(count, mesh.Vertices.size());
  video::S3DVertex* const vertices = mesh.Vertices.pointer();
  if (BinaryFormat) {
    for (u32 i = 0; i < count; ++i) {
      core::vector2df coords;
      readVector2(coords);
      if (i < inMesh) vertices[i].TCoords = coords;
    }
  } else {
    const c8* p = Cursor;
    for (u32 i = 0; i < count; ++i) {
      f32 u, v;
      p = readXFloat(skipToXNumber(p, End), End, &u);
      p = readXFloat(skipToXNumber(p, End), End, &v);
      if (i < inMesh) vertices[i].TCoords.set(u, v);
    }
    Cursor = p;
  }
  if (!checkForTwoSemicolons())
    warnWithLine("No finishing semicolon in Mesh Texture Coordinates Array found in x file");
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in Mesh Texture Coordinates Array found in x file");
    return false;
  }
  return true;
}

bool CXMeshFileLoader::parseDataObjectMeshVertexColors(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace for Mesh Vertex Colors found in x file");
    return false;
  }
  mesh.VertexColorsRead = true;
  const u32 count = readInt();
  if (!countFitsData(count, 5)) return false;
  for (u32 i = 0; i < count; ++i) {
    const u32 index = readInt();
    if (index >= mesh.Vertices.size()) {
      warnWithLine("index value in parseDataObjectMeshVertexColors out of bounds");
      return false;
    }
    readRGBA(mesh.Vertices[index].Color);
    checkForOneSemicolon();
  }
  if (!checkForOneSemicolon())
    warnWithLine("No finishing semicolon in Mesh Vertex Colors Array found in x file");
  if (!checkForClosingBrace()) {
    lineMessage();
    return false;
  }
  return true;
}

bool CXMeshFileLoader::parseDataObjectMeshMaterialList(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Mesh Material List found in x file");
    return false;
  }
  const u32 materialCount = readInt();
  if ((u64)materialCount <= (u64)(End - Cursor)) reserveMore(mesh.Materials, materialCount);
  const u32 indexCount = readInt();
  if (!countFitsData(indexCount, 1)) return false;

  const u32 triangleCount = mesh.Indices.size() / 3;
  mesh.TriangleMaterials.set_used(triangleCount);
  u32 current = 0, filled = 0;
  for (u32 k = 0; k < mesh.FaceIndexCounts.size(); ++k) {
    if (k < indexCount) current = readInt();
    const u32 faceTriangles = mesh.FaceIndexCounts[k] / 3;
    for (u32 t = 0; t < faceTriangles && filled < triangleCount; ++t)
      mesh.TriangleMaterials[filled++] = current;
  }
  // Faces whose index count was cut to 16 bits leave triangles over: material 0.
  while (filled < triangleCount) mesh.TriangleMaterials[filled++] = 0;

  if (!BinaryFormat && Cursor < End && *Cursor == ';') ++Cursor;

  for (;;) {
    const XToken token = getNextToken();
    if (token == "}") return true;
    if (token.Size == 0) {
      warnWithLine("Unexpected ending found in Mesh Material list in .x file.");
      return false;
    }
    if (token == "{") {
      const auto named = TemplateMaterialsNamed.find(xNameKey(getNextToken().str()));
      if (named != TemplateMaterialsNamed.end()) {
        for (const u32 i : named->second) {
          if (!takeMaterialBudget()) return false;
          mesh.Materials.push_back(TemplateMaterials[i].Material);
        }
      }
      getNextToken();  // the reference's closing brace
    } else if (token == "Material") {
      if (!takeMaterialBudget()) return false;
      mesh.Materials.push_back(video::SMaterial());
      if (!parseDataObjectMaterial(mesh.Materials.getLast())) return false;
    } else if (token == ";") {
      continue;
    } else {
      warn("Unknown data object in material list in x file", token.str().c_str());
      if (!parseUnknownDataObject()) return false;
    }
  }
}

bool CXMeshFileLoader::parseDataObjectSkinMeshHeader(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Skin Mesh header found in .x file");
    return false;
  }
  readInt();  // most weights per vertex
  readInt();  // most weights per face
  readInt();  // bones
  if (!BinaryFormat) getNextToken();
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in skin mesh header in x file");
    return false;
  }
  return true;
}

bool CXMeshFileLoader::parseDataObjectSkinWeights(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Skin Weights found in .x file");
    return false;
  }
  core::stringc name;
  if (!getNextTokenAsString(name)) {
    warnWithLine("Unknown syntax while reading transfrom node name string in .x file");
    return false;
  }
  mesh.IsSkinned = true;

  u32 jointIndex = 0;
  ISkinnedMesh::SJoint* joint = findJoint(name, &jointIndex);
  if (!joint) joint = addNamedJoint(0, name, &jointIndex);
  if (!joint) return false;

  const u32 count = readInt();
  if (!countFitsData(count, 2)) return false;
  const u32 firstSlot = joint->Weights.size();
  reserveMore(joint->Weights, count);
  reserveMore(mesh.WeightJoints, count);
  reserveMore(mesh.WeightSlots, count);
  for (u32 i = 0; i < count; ++i) {
    mesh.WeightJoints.push_back(jointIndex);
    mesh.WeightSlots.push_back(joint->Weights.size());
    ISkinnedMesh::SWeight* weight = AnimatedMesh->addWeight(joint);
    weight->buffer_id = 0;
    weight->strength = 0.f;
    weight->vertex_id = readInt();
  }
  for (u32 i = 0; i < count; ++i) joint->Weights[firstSlot + i].strength = readFloat();

  readMatrix(joint->GlobalInversedMatrix);
  if (!checkForOneSemicolon()) warnWithLine("No finishing semicolon in Skin Weights found in x file");
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in Skin Weights found in x file");
    return false;
  }
  return true;
}

// Declared vertex data: no head of its own; in a text file the number search of the first
// integer passes over the name and brace.
bool CXMeshFileLoader::parseDataObjectDeclData(SXMesh& mesh) {
  const u32 elementCount = readInt();
  if (!countFitsData(elementCount, 4)) return false;
  s32 normalType = -1, normalOffset = -1;
  s32 coordsType = -1, coordsOffset = -1;
  s32 coords2Type = -1, coords2Offset = -1;
  u16 vertexSize = 0;
  for (u32 i = 0; i < elementCount; ++i) {
    const u32 type = readInt();
    readInt();  // method
    const u32 usage = readInt();
    const u32 usageIndex = readInt();
    if (usage == 3) {
      normalType = (s32)type;
      normalOffset = vertexSize;
    } else if (usage == 5 && usageIndex == 0) {
      coordsType = (s32)type;
      coordsOffset = vertexSize;
    } else if (usage == 5 && usageIndex == 1) {
      coords2Type = (s32)type;
      coords2Offset = vertexSize;
    }
    vertexSize = (u16)(vertexSize + declTypeSize(type));
  }

  const u32 wordCount = readInt();
  if (!countFitsData(wordCount, 1)) return false;
  std::vector<u32> words(wordCount);
  for (u32 i = 0; i < wordCount; ++i) words[i] = readInt();
  if (!checkForOneSemicolon()) warnWithLine("No finishing semicolon in DeclData found.");
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in DeclData.");
    return false;
  }

  // Nothing of a known type declared: no vertex takes anything.
  if (normalType != 2 && coordsType != 1 && coords2Type != 1) return true;
  u32 room = secondCoordsRoom(mesh);
  if (coords2Type == 1) reserveMore(mesh.SecondTexCoords, core::min_(mesh.Vertices.size(), room));
  // Records past the end of the block leave their vertices as they were.
  for (u32 j = 0; j < mesh.Vertices.size(); ++j) {
    const u64 base = (u64)j * vertexSize;
    if (base > (u64)words.size() * 4) break;
    f32 values[3];
    if (normalType == 2 && floatsAt(words, base + normalOffset, 3, values))
      mesh.Vertices[j].Normal.set(values[0], values[1], values[2]);
    if (coordsType == 1 && floatsAt(words, base + coordsOffset, 2, values))
      mesh.Vertices[j].TCoords.set(values[0], values[1]);
    if (coords2Type == 1 && room > 0 && floatsAt(words, base + coords2Offset, 2, values)) {
      mesh.SecondTexCoords.push_back(core::vector2df(values[0], values[1]));
      --room;
    }
  }
  return true;
}

bool CXMeshFileLoader::parseDataObjectFVFData(SXMesh& mesh) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No starting brace in FVFData found.");
    return false;
  }
  const u32 format = readInt();
  const u32 wordCount = readInt();
  if (!countFitsData(wordCount, 1)) return false;
  std::vector<u32> words(wordCount);
  for (u32 i = 0; i < wordCount; ++i) words[i] = readInt();

  if (format & 0x102) {
    const u32 reached = core::min_(mesh.Vertices.size(), secondCoordsRoom(mesh));
    reserveMore(mesh.SecondTexCoords, reached);
    const u64 stride = (u64)((format >> 8) & 0xF) * 8;
    // A block shorter than the vertex list gives coordinates to the vertices it reaches.
    f32 values[2];
    for (u32 j = 0; j < reached; ++j) {
      if (!floatsAt(words, (u64)j * stride, 2, values)) break;
      mesh.SecondTexCoords.push_back(core::vector2df(values[0], values[1]));
    }
  }
  if (!checkForOneSemicolon()) warnWithLine("No finishing semicolon in FVFData found.");
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in FVFData found in x file");
    return false;
  }
  return true;
}

}  // namespace volq
