// x_mesh_file_loader_materials: the .x readers of materials (colours, texture and normal-map
// file names) and of animation sets, whose keys go to the joints of the mesh being built.
// Textures are found as written, in the .x file's own directory, or by their file part; names
// made on Windows are read with `\` as `/` and without regard to case, a texture is named as
// the file writes it, and a folder or device of the name found first is never read.
#include "engine/x_mesh_file_loader.h"
#include "platform/file_lookup.h"
#include "engine/texture_lookup.h"

namespace volq {

namespace {

// The existing file for a name written in a .x file, exact or found as Windows would (the
// folders searched remembered in `folders`): 1, with `found` set; 0 when there is none; -1 for a
// folder or device, which the engine would read as a file of 2^63 bytes.
int existingFile(const io::path& name, FileLookupCache* folders, io::path* found) {
  char resolved[4096];
  const int kind = lookUpDataFile(name.c_str(), resolved, sizeof resolved, folders);
  if (kind == 1) *found = resolved;
  return kind;
}

// The keys of `from` after those of `to`; a joint without keys of the kind takes the list whole.
template <class Key>
void appendKeys(core::array<Key>& to, core::array<Key>& from) {
  if (to.empty()) {
    to.swap(from);
    return;
  }
  reserveMore(to, from.size());
  for (u32 i = 0; i < from.size(); ++i) to.push_back(from[i]);
}

}  // namespace

bool CXMeshFileLoader::takeMaterialBudget() {
  if (MaterialBudget == 0) {
    warnWithLine("Too many materials for the size of the x file");
    return false;
  }
  --MaterialBudget;
  return true;
}

video::ITexture* CXMeshFileLoader::findTexture(const core::stringc& name) {
  video::IVideoDriver* driver = SceneManager->getVideoDriver();
  // The folders searched are read once for the whole load, not again for every texture.
  if (!Folders) Folders = createFileLookupCache();
  io::path slashed = name;
  slashed.replace('\\', '/');
  const io::path filePart = FileSystem->getFileBasename(slashed);
  const io::path candidates[3] = {name, FilePath + filePart, filePart};
  for (const io::path& candidate : candidates) {
    io::path found;
    const int kind = existingFile(candidate, Folders, &found);
    if (kind == 1) return getTextureNamedAsWritten(driver, FileSystem, candidate.c_str(), found.c_str());
    if (kind < 0) return nullptr;
  }
  // Nothing of the file part's name: the texture cache is asked all the same, and the log
  // says what is missing.
  return getImageTexture(driver, FileSystem, filePart.c_str());
}

bool CXMeshFileLoader::parseDataObjectMaterial(video::SMaterial& material) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Mesh Material found in .x file");
    return false;
  }
  readRGBA(material.DiffuseColor);
  checkForOneSemicolon();
  material.Shininess = readFloat();
  readRGB(material.SpecularColor);
  checkForOneSemicolon();
  readRGB(material.EmissiveColor);
  checkForOneSemicolon();

  u32 layer = 0;
  for (;;) {
    const XToken token = getNextToken();
    if (token == "}") return true;
    if (token.Size == 0) {
      warnWithLine("Unexpected ending found in Mesh Material in .x file.");
      return false;
    }
    if (token.equalsIgnoreCase("TextureFilename")) {
      core::stringc name;
      if (!parseDataObjectTextureFilename(name)) return false;
      material.setTexture(layer, findTexture(name));
      ++layer;
      if (layer == 2) material.MaterialType = video::EMT_LIGHTMAP;
    } else if (token.equalsIgnoreCase("NormalmapFilename")) {
      core::stringc name;
      if (!parseDataObjectTextureFilename(name)) return false;
      material.setTexture(1, findTexture(name));
      if (layer == 1) layer = 2;
    } else {
      warn("Unknown data object in material in .x file", token.str().c_str());
      if (!parseUnknownDataObject()) return false;
    }
  }
}

bool CXMeshFileLoader::parseDataObjectTextureFilename(core::stringc& texturename) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Texture filename found in x file");
    return false;
  }
  if (!getNextTokenAsString(texturename)) {
    warnWithLine("Unknown syntax while reading texture filename string in x file");
    return false;
  }
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in Texture filename found in x file");
    return false;
  }
  return true;
}

bool CXMeshFileLoader::parseDataObjectAnimationSet() {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Animation Set found in x file");
    return false;
  }
  for (;;) {
    const XToken token = getNextToken();
    if (token == "}") return true;
    if (token.Size == 0) {
      warnWithLine("Unexpected ending found in Animation set in x file.");
      return false;
    }
    if (token == "Animation") {
      if (!parseDataObjectAnimation()) return false;
    } else {
      warn("Unknown data object in animation set in x file", token.str().c_str());
      if (!parseUnknownDataObject()) return false;
    }
  }
}

bool CXMeshFileLoader::parseDataObjectAnimation() {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Animation found in x file");
    return false;
  }
  // Keys wait in a joint of their own until the animation has been read to its end.
  ISkinnedMesh::SJoint keys;
  core::stringc frameName;
  for (;;) {
    const XToken token = getNextToken();
    if (token == "}") break;
    if (token.Size == 0) {
      warnWithLine("Unexpected ending found in Animation in x file.");
      return false;
    }
    if (token == "AnimationKey") {
      if (!parseDataObjectAnimationKey(&keys)) return false;
    } else if (token == "AnimationOptions") {
      if (!parseUnknownDataObject()) return false;
    } else if (token == "{") {
      frameName = getNextToken().str();
      if (getNextToken() != "}") {
        warnWithLine("Unexpected ending found in Animation in x file.");
        return false;
      }
    } else {
      warn("Unknown data object in animation in x file", token.str().c_str());
      if (!parseUnknownDataObject()) return false;
    }
  }

  if (frameName.size() == 0) {
    warn("joint name was never given");
    return true;
  }
  ISkinnedMesh::SJoint* joint = findJoint(frameName, 0);
  if (!joint) joint = addNamedJoint(0, frameName, 0);
  if (!joint) return false;
  appendKeys(joint->PositionKeys, keys.PositionKeys);
  appendKeys(joint->ScaleKeys, keys.ScaleKeys);
  appendKeys(joint->RotationKeys, keys.RotationKeys);
  return true;
}

bool CXMeshFileLoader::parseDataObjectAnimationKey(ISkinnedMesh::SJoint* joint) {
  if (!readHeadOfDataObject()) {
    warnWithLine("No opening brace in Animation Key found in x file");
    return false;
  }
  const u32 keyType = readInt();
  if (keyType > 4) {
    warnWithLine("Unknown key type found in Animation Key in x file");
    return false;
  }
  const u32 keyCount = readInt();
  if (keyCount == 0) checkForOneSemicolon();
  static const u32 numbersPerKey[5] = {6, 5, 5, 18, 18};
  if (!countFitsData(keyCount, numbersPerKey[keyType])) return false;

  for (u32 i = 0; i < keyCount; ++i) {
    const f32 time = (f32)readInt();
    const u32 valueCount = readInt();
    if (keyType == 0) {
      if (valueCount != 4) {
        warnWithLine("Expected 4 numbers in animation key in x file");
        return false;
      }
      const f32 w = -readFloat();
      const f32 x = -readFloat();
      const f32 y = -readFloat();
      const f32 z = -readFloat();
      if (!checkForTwoSemicolons())
        warnWithLine("No finishing semicolon after quaternion animation key in x file");
      ISkinnedMesh::SRotationKey key;
      key.frame = time;
      key.rotation.set(x, y, z, w);
      joint->RotationKeys.push_back(key);
    } else if (keyType == 1 || keyType == 2) {
      if (valueCount != 3) {
        warnWithLine("Expected 3 numbers in animation key in x file");
        return false;
      }
      core::vector3df vector;
      readVector3(vector);
      if (!checkForTwoSemicolons())
        warnWithLine("No finishing semicolon after vector animation key in x file");
      if (keyType == 2) {
        ISkinnedMesh::SPositionKey key;
        key.frame = time;
        key.position = vector;
        joint->PositionKeys.push_back(key);
      } else {
        ISkinnedMesh::SScaleKey key;
        key.frame = time;
        key.scale = vector;
        joint->ScaleKeys.push_back(key);
      }
    } else {
      if (valueCount != 16) {
        warnWithLine("Expected 16 numbers in animation key in x file");
        return false;
      }
      core::matrix4 matrix;
      readMatrix(matrix);
      if (!checkForOneSemicolon())
        warnWithLine("No finishing semicolon after matrix animation key in x file");
      ISkinnedMesh::SRotationKey rotation;
      rotation.frame = time;
      // The skinned mesh turns a joint by its rotation's transposed matrix, and the engine's
      // quaternion from a matrix is the inverse of that: built from the transposed matrix,
      // the joint turns the way the key's matrix does.
      rotation.rotation = core::quaternion(matrix.getTransposed());
      joint->RotationKeys.push_back(rotation);
      ISkinnedMesh::SPositionKey position;
      position.frame = time;
      position.position = matrix.getTranslation();
      joint->PositionKeys.push_back(position);
    }
  }

  // A key list without its final ";" hands back one more byte than the test did.
  if (!checkForOneSemicolon()) stepBack();
  if (!checkForClosingBrace()) {
    warnWithLine("No closing brace in animation key in x file");
    return false;
  }
  return true;
}

}  // namespace volq
