// x_mesh_file_loader: the system's reader of DirectX .x meshes (text and binary, 32- and
// 64-bit floats) as an engine mesh loader. It reads the whole file into memory, walks it with
// a cursor and builds one engine skinned mesh: a buffer per material, joints from frames and
// skin weights, keys from animation sets. Needs the engine's scene manager (skinned mesh,
// video driver for textures), file system and logger; x_numbers (text numbers); the
// platform's file lookup (textures).
//
// Every count and index in the file is checked against the bytes and lists really there:
// bad data ends the reading of the object, and the mesh is built from what was sound.
//
// The loader's code, by file: x_mesh_file_loader_reading.cpp the file, tokens, numbers and
// objects passed over; x_mesh_file_loader_meshes.cpp frames, meshes and their vertex data;
// x_mesh_file_loader_materials.cpp materials, textures and animation sets;
// x_mesh_file_loader_joints.cpp joints found by name, linked, and their walk counted;
// x_mesh_file_loader_building.cpp one whole load and the building of each mesh;
// x_mesh_file_loader_install.cpp its place in front of the engine's own .x loader.
#pragma once

#include <irrlicht/irrlicht.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/x_numbers.h"
#include "platform/file_lookup.h"

// In a namespace of its own: the engine's library exports a loader class of the same name.
namespace volq {

using namespace irr;
using namespace irr::scene;

// One mesh of the file as read, before it becomes mesh buffers.
struct SXMesh {
  core::array<u16> FaceIndexCounts;      // indices each face became: 3 per triangle
  core::array<SSkinMeshBuffer*> Buffers;  // one per material, made when the mesh is built
  core::array<video::S3DVertex> Vertices;
  core::array<core::vector2df> SecondTexCoords;
  core::array<u32> Indices;               // three per triangle, into Vertices
  core::array<u32> TriangleMaterials;     // one per triangle, into Materials
  core::array<video::SMaterial> Materials;
  core::array<u32> WeightJoints;          // per weight read: its joint in the joint list
  core::array<u32> WeightSlots;           // per weight read: its place in the joint's weights
  s32 AttachedJoint = -1;                 // joint of the enclosing frame, -1 outside frames
  bool IsSkinned = false;
  bool VertexColorsRead = false;
};

// Token ids of the binary encoding that data follows: a name or string (length and
// characters), a single integer, a GUID, and the lists of integers and of floats (count and
// values) that hold a binary file's numbers.
enum XBinaryToken : u16 {
  X_TOKEN_NAME = 1,
  X_TOKEN_STRING = 2,
  X_TOKEN_INTEGER = 3,
  X_TOKEN_GUID = 5,
  X_TOKEN_INTEGER_LIST = 6,
  X_TOKEN_FLOAT_LIST = 7,
};

// A token where it stands in the file's bytes (or a fixed name); valid for one load. It
// compares as the engine's strings do: a zero byte in it ends it.
struct XToken {
  const c8* Text = "";
  u32 Size = 0;
  bool operator==(const c8* literal) const;
  bool operator!=(const c8* literal) const { return !(*this == literal); }
  bool equalsIgnoreCase(const c8* literal) const;
  core::stringc str() const { return core::stringc(Text, Size); }
};

// A named top-level material that material lists refer to.
struct SXTemplateMaterial {
  core::stringc Name;
  video::SMaterial Material;
};

class CXMeshFileLoader : public IMeshLoader {
 public:
  CXMeshFileLoader(ISceneManager* sceneManager, io::IFileSystem* fileSystem, ILogger* logger);
  ~CXMeshFileLoader() override;

  // True for names ending in ".x", whatever the case.
  bool isALoadableFileExtension(const io::path& filename) const override;
  // One whole load; null for a refused file, else a finalized skinned mesh.
  IAnimatedMesh* createMesh(io::IReadFile* file) override;

  // File reading and tokens (x_mesh_file_loader_reading.cpp).
  bool readFileIntoMemory(io::IReadFile* file);
  // The next token; no copy is made, so reading names costs no allocation.
  XToken getNextToken();
  bool getNextTokenAsString(core::stringc& out);
  // The next number of either encoding (text ones are read in line, below).
  u32 readInt();
  f32 readFloat();
  // The next `count` numbers, in file order.
  void readInts(u32* out, u32 count);
  void readFloats(f32* out, u32 count);
  bool readVector2(core::vector2df& vec);
  bool readVector3(core::vector3df& vec);
  bool readRGB(video::SColor& color);
  bool readRGBA(video::SColor& color);
  bool readMatrix(core::matrix4& matrix);
  bool checkForOneSemicolon();
  bool checkForTwoSemicolons();
  bool checkForClosingBrace();
  bool readHeadOfDataObject(core::stringc* outname = 0);
  bool parseUnknownDataObject();
  bool parseDataObjectTemplate();
  void skipWhiteSpace();
  void skipToEndOfLine();
  void skipToNextNumber();
  u16 readBinaryWord();
  u32 readBinaryDWord();

  // Frames, meshes and vertex data (x_mesh_file_loader_meshes.cpp).
  bool parseDataObjectFrame(ISkinnedMesh::SJoint* parent);
  bool parseDataObjectTransformationMatrix(core::matrix4& mat);
  bool parseDataObjectMesh(SXMesh& mesh);
  bool parseDataObjectMeshNormals(SXMesh& mesh);
  bool parseDataObjectMeshTextureCoordinates(SXMesh& mesh);
  bool parseDataObjectMeshVertexColors(SXMesh& mesh);
  bool parseDataObjectMeshMaterialList(SXMesh& mesh);
  bool parseDataObjectSkinMeshHeader(SXMesh& mesh);
  bool parseDataObjectSkinWeights(SXMesh& mesh);
  bool parseDataObjectDeclData(SXMesh& mesh);
  bool parseDataObjectFVFData(SXMesh& mesh);

  // Materials and animation (x_mesh_file_loader_materials.cpp).
  bool parseDataObjectMaterial(video::SMaterial& material);
  bool parseDataObjectTextureFilename(core::stringc& texturename);
  bool parseDataObjectAnimationSet();
  bool parseDataObjectAnimation();
  bool parseDataObjectAnimationKey(ISkinnedMesh::SJoint* joint);

  // One load: reading, parsing, building (x_mesh_file_loader_building.cpp).
  bool load(io::IReadFile* file);
  bool parseFile();
  bool parseDataObject();

 private:
  // Messages, all at warning level; the line message follows where the readers ask for it.
  void warn(const c8* text);
  void warn(const c8* text, const c8* hint);
  void warnWithLine(const c8* text);
  void lineMessage();
  // The line the cursor is on, 1 for the first.
  u32 cursorLine();
  // True when `count` entries of `numbersEach` numbers can still be in the data; else the
  // object is refused with a message, so that no list grows past what the file can hold.
  bool countFitsData(u32 count, u32 numbersEach);
  // Joints (x_mesh_file_loader_joints.cpp).
  // The joint named `name` (first exact match) or null; its position goes to `index`.
  ISkinnedMesh::SJoint* findJoint(const core::stringc& name, u32* index);
  // A new joint named `name` under `parent` (none: a root); its position goes to `index`. Null
  // when the load holds as many joints as it may (the file is refused, with a message).
  ISkinnedMesh::SJoint* addNamedJoint(ISkinnedMesh::SJoint* parent, const core::stringc& name, u32* index);
  // `joint`, already made, linked under `parent` too: 1 when linked, 0 when the link would
  // close a loop (left out), -1 when the search for loops passed its budget (the file is
  // refused, with a message).
  int linkJoint(ISkinnedMesh::SJoint* joint, ISkinnedMesh::SJoint* parent);
  // True when the engine's walks over the joint graph stay within their budget; else false,
  // with a message.
  bool jointWalkFits();
  video::ITexture* findTexture(const core::stringc& name);
  void buildMesh(SXMesh& mesh);
  void bindWeights(SXMesh& mesh, const core::array<s32>& vertexBuffer,
                   const core::array<u32>& vertexInBuffer, u32 bufferOffset);
  void dropUnboundWeights();
  // Keys the engine's finalize would drop, dropped at once (see x_mesh_file_loader_building).
  void dropRepeatedKeys();
  void resetLoadState();
  u32 readBinaryInt();
  f32 readBinaryFloat();
  // `count` 32-bit values (integers, or 4-byte floats) of a binary file into `out`: inside a
  // list (`listId`: X_TOKEN_INTEGER_LIST or X_TOKEN_FLOAT_LIST) in line, else the ordinary way
  // (readBinaryWordSlowly).
  void readBinaryWords(void* out, u32 count, u16 listId);
  u32 readBinaryWord32(u16 listId);
  u32 readBinaryWordSlowly(u16 listId);
  // The face of a text face list at `p` when it is a triangle: its corners into `corners` and
  // where it ends; null for any other face (nothing is consumed then).
  const c8* readTextTriangle(const c8* p, u32* corners) const;
  void stepBack();
  void skipBytes(u64 count);
  bool takeMaterialBudget();

  ISceneManager* SceneManager;
  io::IFileSystem* FileSystem;
  ILogger* Logger;
  ISkinnedMesh* AnimatedMesh = 0;
  c8* Buffer = 0;
  const c8* Cursor = 0;
  const c8* End = 0;
  u32 ListRemaining = 0;
  u32 Line = 0;                 // the line of LineCountedTo, counted when a message needs it
  const c8* LineCountedTo = 0;  // lines are counted from here on, forward or back
  io::path FilePath;
  core::array<SXMesh*> Meshes;
  core::array<SXTemplateMaterial> TemplateMaterials;
  std::unordered_map<std::string, std::vector<u32>> TemplateMaterialsNamed;  // by name key, in file order
  std::unordered_map<std::string, u32> JointIndex;  // first joint of each name key
  u64 LinkSearchVisits = 0;  // joints the searches for loops passed over in this load
  bool JointGraphRefused = false;  // joints or the searches passed their budget: the file is refused
  bool BinaryFormat = false;
  u8 FloatSize = 0;
  u32 FrameDepth = 0;      // nesting of frames being read, bounded to keep the stack safe
  u32 MaterialBudget = 0;  // materials the load may still add: references can multiply them
  FileLookupCache* Folders = 0;  // what the folders searched for textures hold, for one load
};

// The key a name is found under: the engine's strings compare up to a zero byte, and by length.
inline std::string xNameKey(const core::stringc& name) {
  std::string key(name.c_str());
  key.push_back('\0');
  key += std::to_string(name.size());
  return key;
}

// Room in `list` for `more` entries, grown by half at a time: a list that grows piece by piece
// (weights, keys, materials of many objects) is not copied whole for each piece.
template <class T>
void reserveMore(core::array<T>& list, u32 more) {
  const u64 needed = (u64)list.size() + more;
  if (needed > list.allocated_size()) list.reallocate((u32)core::min_<u64>(needed + needed / 2, 0xFFFFFFFFu));
}

// The little-endian word at `at`.
inline u32 xLittleWord(const c8* at) {
  const u8* p = (const u8*)at;
  return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
}

inline u32 CXMeshFileLoader::readBinaryWord32(u16 listId) {
  if (ListRemaining == 0 || End - Cursor < 4) return readBinaryWordSlowly(listId);
  // The next word of the list, as readBinaryDWord reads it.
  const u32 value = xLittleWord(Cursor);
  Cursor += 4;
  --ListRemaining;
  return value;
}

inline void CXMeshFileLoader::readBinaryWords(void* out, u32 count, u16 listId) {
  // The cursor and the list's count are kept in locals: `out` could alias them otherwise.
  u8* to = static_cast<u8*>(out);
  const c8* cursor = Cursor;
  u32 remaining = ListRemaining;
  for (u32 i = 0; i < count; ++i, to += 4) {
    u32 value;
    if (remaining != 0 && End - cursor >= 4) {
      value = xLittleWord(cursor);
      cursor += 4;
      --remaining;
    } else {
      Cursor = cursor;
      ListRemaining = remaining;
      value = readBinaryWordSlowly(listId);
      cursor = Cursor;
      remaining = ListRemaining;
    }
    memcpy(to, &value, 4);
  }
  Cursor = cursor;
  ListRemaining = remaining;
}

// The number readers below are kept in line in the list loops, which then hold the cursor
// in a register from number to number.
__attribute__((always_inline)) inline void CXMeshFileLoader::readInts(u32* out, u32 count) {
  if (BinaryFormat) {
    readBinaryWords(out, count, X_TOKEN_INTEGER_LIST);
    return;
  }
  Cursor = readXInts(Cursor, End, out, count);
}

__attribute__((always_inline)) inline void CXMeshFileLoader::readFloats(f32* out, u32 count) {
  if (BinaryFormat && FloatSize == 4) {
    readBinaryWords(out, count, X_TOKEN_FLOAT_LIST);
    return;
  }
  if (BinaryFormat) {
    for (u32 i = 0; i < count; ++i) out[i] = readBinaryFloat();
    return;
  }
  Cursor = readXFloats(Cursor, End, out, count);
}

__attribute__((always_inline)) inline bool CXMeshFileLoader::readVector2(core::vector2df& vec) {
  f32 v[2];
  readFloats(v, 2);
  vec.set(v[0], v[1]);
  return true;
}

__attribute__((always_inline)) inline bool CXMeshFileLoader::readVector3(core::vector3df& vec) {
  f32 v[3];
  readFloats(v, 3);
  vec.set(v[0], v[1], v[2]);
  return true;
}

__attribute__((always_inline)) inline u32 CXMeshFileLoader::readInt() {
  if (BinaryFormat) return readBinaryWord32(X_TOKEN_INTEGER_LIST);
  u32 value;
  Cursor = readXInt(skipToXNumber(Cursor, End), End, &value);
  return value;
}

inline f32 CXMeshFileLoader::readFloat() {
  if (BinaryFormat && FloatSize == 8) return readBinaryFloat();
  f32 value;
  if (BinaryFormat) {
    const u32 bits = readBinaryWord32(X_TOKEN_FLOAT_LIST);
    memcpy(&value, &bits, 4);
  } else {
    Cursor = readXFloat(skipToXNumber(Cursor, End), End, &value);
  }
  return value;
}

}  // namespace volq
