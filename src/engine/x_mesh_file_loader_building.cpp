// x_mesh_file_loader_building: one whole .x load: the top-level objects, then each mesh record
// built into the skinned mesh: a buffer per material, vertices sorted into the buffers (copied
// where one serves two materials), second texture coordinates, 16-bit indices, rigid attachment
// to the frame's joint and skin weights bound to buffer vertices; last, animation keys that
// repeat are thinned as the engine's finalize would thin them.
#include <cstdio>

#include "engine/x_mesh_file_loader.h"

namespace volq {

namespace {

// The keys the engine's finalize keeps of a list: of three keys in a row that are `same`, the
// middle one goes, and the next three are looked at from the first of them. The engine erases
// in place, moving every later key once per key it drops; given the list thinned here, its pass
// finds nothing more to drop (its later pass over frames out of order is left to it).
template <class Key, class Same>
void dropRepeatedKeysIn(core::array<Key>& keys, Same same) {
  const u32 count = keys.size();
  if (count <= 2) return;
  u32 kept = 1;       // keys[0, kept) stay
  u32 candidate = 1;  // the key that may go
  for (u32 i = 2; i < count; ++i) {
    if (!(same(keys[kept - 1], keys[candidate]) && same(keys[candidate], keys[i]))) keys[kept++] = keys[candidate];
    candidate = i;
  }
  keys[kept++] = keys[candidate];
  keys.set_used(kept);
}

}  // namespace

IAnimatedMesh* CXMeshFileLoader::createMesh(io::IReadFile* file) {
  if (!file) return 0;
  AnimatedMesh = SceneManager->createSkinnedMesh();
  if (load(file)) {
    AnimatedMesh->finalize();
  } else {
    AnimatedMesh->drop();
    AnimatedMesh = 0;
  }
  IAnimatedMesh* result = AnimatedMesh;
  resetLoadState();
  return result;
}

void CXMeshFileLoader::resetLoadState() {
  AnimatedMesh = 0;
  BinaryFormat = false;
  ListRemaining = 0;
  FloatSize = 0;
  Cursor = 0;
  End = 0;
  TemplateMaterials.clear();
  delete[] Buffer;
  Buffer = 0;
  for (u32 i = 0; i < Meshes.size(); ++i) delete Meshes[i];
  Meshes.clear();
  FrameDepth = 0;
  MaterialBudget = 0;
  freeFileLookupCache(Folders);
  Folders = 0;
}

bool CXMeshFileLoader::load(io::IReadFile* file) {
  if (!readFileIntoMemory(file)) return false;
  parseFile();
  for (u32 i = 0; i < Meshes.size(); ++i) buildMesh(*Meshes[i]);
  dropUnboundWeights();
  dropRepeatedKeys();
  return true;
}

void CXMeshFileLoader::dropRepeatedKeys() {
  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  for (u32 j = 0; j < joints.size(); ++j) {
    // The engine's own comparisons: positions and scales within its rounding error, turns exactly.
    dropRepeatedKeysIn(joints[j]->PositionKeys, [](const ISkinnedMesh::SPositionKey& a,
                                                       const ISkinnedMesh::SPositionKey& b) {
      return a.position == b.position;
    });
    dropRepeatedKeysIn(joints[j]->ScaleKeys, [](const ISkinnedMesh::SScaleKey& a,
                                                    const ISkinnedMesh::SScaleKey& b) { return a.scale == b.scale; });
    dropRepeatedKeysIn(joints[j]->RotationKeys, [](const ISkinnedMesh::SRotationKey& a,
                                                       const ISkinnedMesh::SRotationKey& b) {
      return a.rotation == b.rotation;
    });
  }
}

bool CXMeshFileLoader::parseFile() {
  while (parseDataObject()) {
  }
  return true;
}

bool CXMeshFileLoader::parseDataObject() {
  const XToken token = getNextToken();
  if (token.Size == 0) return false;
  if (token == "template") return parseDataObjectTemplate();
  if (token == "Frame") return parseDataObjectFrame(0);
  if (token == "Mesh") {
    SXMesh* mesh = new SXMesh;
    Meshes.push_back(mesh);
    return parseDataObjectMesh(*mesh);
  }
  if (token == "AnimationSet") return parseDataObjectAnimationSet();
  if (token == "Material") {
    if (!takeMaterialBudget()) return false;
    TemplateMaterials.push_back(SXTemplateMaterial());
    SXTemplateMaterial& entry = TemplateMaterials.getLast();
    entry.Name = getNextToken().str();
    return parseDataObjectMaterial(entry.Material);
  }
  if (token == "}") {
    warn("} found in dataObject");
    return true;
  }
  warn("Unknown data object in animation of .x file", token.str().c_str());
  return parseUnknownDataObject();
}

void CXMeshFileLoader::buildMesh(SXMesh& mesh) {
  if (mesh.Materials.empty()) {
    video::SMaterial grey;
    grey.DiffuseColor.set(0xff777777);
    grey.Shininess = 0.f;
    grey.SpecularColor.set(0xff777777);
    grey.EmissiveColor.set(0xff000000);
    mesh.Materials.push_back(grey);
  }

  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  const u32 bufferOffset = AnimatedMesh->getMeshBufferCount();
  mesh.Buffers.reallocate(mesh.Materials.size());
  for (u32 i = 0; i < mesh.Materials.size(); ++i) {
    SSkinMeshBuffer* buffer = AnimatedMesh->addMeshBuffer();
    buffer->Material = mesh.Materials[i];
    mesh.Buffers.push_back(buffer);
    if (!mesh.IsSkinned && mesh.AttachedJoint != -1 && (u32)mesh.AttachedJoint < joints.size())
      joints[mesh.AttachedJoint]->AttachedMeshes.push_back(AnimatedMesh->getMeshBuffers().size() - 1);
  }

  const u32 triangleCount = mesh.Indices.size() / 3;
  if (mesh.TriangleMaterials.empty()) {
    mesh.TriangleMaterials.set_used(triangleCount);
    for (u32 t = 0; t < triangleCount; ++t) mesh.TriangleMaterials[t] = 0;
  }

  // A triangle naming a vertex or material that does not exist is left out: below, its
  // material becomes NO_MATERIAL, so that the passes after the first know it at once.
  const u32 NO_MATERIAL = 0xFFFFFFFFu;
  const u32 fileVertexCount = mesh.Vertices.size();
  const u32 bufferCount = mesh.Buffers.size();
  const u32 materialCount = core::min_(mesh.TriangleMaterials.size(), triangleCount);
  u32* const materials = mesh.TriangleMaterials.pointer();
  u32* const corners = mesh.Indices.pointer();
  const auto usable = [&](u32 t) {
    const u32* corner = &corners[3 * t];
    return materials[t] < bufferCount && corner[0] < fileVertexCount && corner[1] < fileVertexCount &&
           corner[2] < fileVertexCount;
  };

  // Vertices take their triangle's material colour (the last triangle's where several claim
  // one) before any is copied below. With one material, the pass over the vertices below does.
  if (!mesh.VertexColorsRead && bufferCount > 1) {
    for (u32 t = 0; t < materialCount; ++t) {
      if (!usable(t)) continue;
      const video::SColor color = mesh.Buffers[materials[t]]->Material.DiffuseColor;
      for (u32 c = 0; c < 3; ++c) mesh.Vertices[corners[3 * t + c]].Color = color;
    }
  }

  // Each vertex goes to the buffer of the first triangle that claims it; a triangle of another
  // material gets a copy. Triangles are counted per buffer on the way, a run of one material
  // at a time (the counters would otherwise wait on each other).
  core::array<s32> vertexBuffer;
  vertexBuffer.set_used(fileVertexCount);
  for (u32 i = 0; i < fileVertexCount; ++i) vertexBuffer[i] = -1;
  core::array<u32> triangles;
  triangles.set_used(bufferCount);
  for (u32 b = 0; b < bufferCount; ++b) triangles[b] = 0;
  bool duplicateLogged = false;
  u32 runMaterial = 0, runLength = 0;
  // With one buffer no vertex can be claimed by two materials: each triangle just claims its own.
  s32* const claimed = vertexBuffer.pointer();
  for (u32 t = 0; bufferCount == 1 && t < materialCount; ++t) {
    if (!usable(t)) {
      materials[t] = NO_MATERIAL;
      continue;
    }
    ++runLength;
    claimed[corners[3 * t]] = claimed[corners[3 * t + 1]] = claimed[corners[3 * t + 2]] = 0;
  }
  for (u32 t = 0; bufferCount > 1 && t < materialCount; ++t) {
    if (!usable(t)) {
      materials[t] = NO_MATERIAL;
      continue;
    }
    const u32 material = materials[t];
    if (material != runMaterial) {
      triangles[runMaterial] += runLength;
      runMaterial = material;
      runLength = 0;
    }
    ++runLength;
    for (u32 c = 0; c < 3; ++c) {
      u32 vertex = corners[3 * t + c];
      if (vertexBuffer[vertex] != -1 && vertexBuffer[vertex] != (s32)material) {
        if (!duplicateLogged) {
          warn("X loader", "Duplicated vertex, animation might be corrupted.");
          duplicateLogged = true;
        }
        const video::S3DVertex copy = mesh.Vertices[vertex];
        mesh.Vertices.push_back(copy);
        vertexBuffer.push_back(-1);
        vertex = mesh.Vertices.size() - 1;
        corners[3 * t + c] = vertex;
      }
      vertexBuffer[vertex] = (s32)material;
    }
  }
  if (runLength > 0) triangles[runMaterial] += runLength;
  if (!mesh.VertexColorsRead && bufferCount == 1) {
    const video::SColor color = mesh.Buffers[0]->Material.DiffuseColor;
    for (u32 i = 0; i < fileVertexCount; ++i)
      if (vertexBuffer[i] == 0) mesh.Vertices[i].Color = color;
  }

  core::array<u32> vertexInBuffer;
  if (triangleCount > 0) {
    core::array<u32> counts;
    counts.set_used(bufferCount);
    for (u32 b = 0; b < bufferCount; ++b) counts[b] = 0;
    s32 runBuffer = -1;
    runLength = 0;
    for (u32 i = 0; i < vertexBuffer.size(); ++i) {
      if (vertexBuffer[i] == runBuffer) {
        ++runLength;
        continue;
      }
      if (runBuffer != -1) counts[runBuffer] += runLength;
      runBuffer = vertexBuffer[i];
      runLength = 1;
    }
    if (runBuffer != -1) counts[runBuffer] += runLength;

    // Every list gets its final size first; vertices and indices are then written in place.
    // One buffer holding every vertex in order takes the vertex list as it is.
    const bool twoCoords = !mesh.SecondTexCoords.empty();
    const bool whole = !twoCoords && bufferCount == 1 && counts[0] == mesh.Vertices.size();
    for (u32 b = 0; b < bufferCount; ++b) {
      SSkinMeshBuffer* buffer = mesh.Buffers[b];
      if (whole) {
        buffer->Vertices_Standard.swap(mesh.Vertices);
      } else if (twoCoords) {
        buffer->Vertices_2TCoords.set_used(counts[b]);
        buffer->VertexType = video::EVT_2TCOORDS;
      } else {
        buffer->Vertices_Standard.set_used(counts[b]);
      }
      buffer->Indices.set_used(triangles[b] * 3);
      counts[b] = triangles[b] = 0;  // from here on: how many are written
    }

    // In one whole buffer a vertex keeps its number: the weights alone need it written out.
    const bool weighted = !mesh.WeightJoints.empty();
    vertexInBuffer.set_used(whole ? (weighted ? vertexBuffer.size() : 0) : mesh.Vertices.size());
    for (u32 i = 0; whole && i < vertexInBuffer.size(); ++i) vertexInBuffer[i] = i;
    for (u32 i = 0; !whole && i < mesh.Vertices.size(); ++i) {
      vertexInBuffer[i] = 0;
      if (vertexBuffer[i] == -1) continue;
      SSkinMeshBuffer* buffer = mesh.Buffers[vertexBuffer[i]];
      const u32 at = counts[vertexBuffer[i]]++;
      vertexInBuffer[i] = at;
      const video::S3DVertex& vertex = mesh.Vertices[i];
      if (twoCoords) {
        video::S3DVertex2TCoords& both = buffer->Vertices_2TCoords[at];
        both = video::S3DVertex2TCoords(vertex.Pos, vertex.Normal, vertex.Color, vertex.TCoords,
                                        core::vector2df(0, 0));
        if (i < mesh.SecondTexCoords.size()) {
          both.TCoords2 = mesh.SecondTexCoords[i];
        } else {
          printf("Avoid crash due to tcoords2 handling vertice %d\n", (int)i);
          both.TCoords2 = vertex.TCoords;
        }
      } else {
        buffer->Vertices_Standard[at] = vertex;
      }
    }

    // Indices in each buffer, in triangle order, written a run of one material at a time.
    u32 current = NO_MATERIAL;
    u16* indices = 0;
    for (u32 t = 0; t < materialCount; ++t) {
      const u32 material = materials[t];
      if (material == NO_MATERIAL) continue;
      if (material != current) {
        if (current != NO_MATERIAL) triangles[current] = (u32)(indices - mesh.Buffers[current]->Indices.pointer());
        current = material;
        indices = mesh.Buffers[material]->Indices.pointer() + triangles[material];
      }
      if (whole) {
        for (u32 c = 0; c < 3; ++c) indices[c] = (u16)corners[3 * t + c];
      } else {
        for (u32 c = 0; c < 3; ++c) indices[c] = (u16)vertexInBuffer[corners[3 * t + c]];
      }
      indices += 3;
    }
  }

  bindWeights(mesh, vertexBuffer, vertexInBuffer, bufferOffset);
}

// A weight that cannot name a buffer vertex is marked so that dropUnboundWeights removes it.
void CXMeshFileLoader::bindWeights(SXMesh& mesh, const core::array<s32>& vertexBuffer,
                                   const core::array<u32>& vertexInBuffer, u32 bufferOffset) {
  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  for (u32 j = 0; j < mesh.WeightJoints.size(); ++j) {
    if (mesh.WeightJoints[j] >= joints.size()) continue;
    ISkinnedMesh::SJoint* joint = joints[mesh.WeightJoints[j]];
    if (mesh.WeightSlots[j] >= joint->Weights.size()) continue;
    ISkinnedMesh::SWeight& weight = joint->Weights[mesh.WeightSlots[j]];
    u32 vertex = weight.vertex_id;
    if (vertex >= vertexInBuffer.size()) {
      warn("X loader: Weight id out of range");
      weight.strength = 0.f;
      vertex = 0;
    }
    if (vertex >= vertexInBuffer.size() || vertexBuffer[vertex] == -1) {
      weight.strength = 0.f;
      weight.buffer_id = 0xFFFF;
      weight.vertex_id = 0xFFFFFFFF;
      continue;
    }
    weight.vertex_id = vertexInBuffer[vertex];
    weight.buffer_id = (u16)(vertexBuffer[vertex] + bufferOffset);
  }
}

// Weights that name no existing buffer vertex would make the engine's skinning read outside
// its buffers: they are removed before the mesh is finalized.
void CXMeshFileLoader::dropUnboundWeights() {
  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  core::array<SSkinMeshBuffer*>& buffers = AnimatedMesh->getMeshBuffers();
  for (u32 j = 0; j < joints.size(); ++j) {
    core::array<ISkinnedMesh::SWeight>& weights = joints[j]->Weights;
    u32 kept = 0;
    for (u32 i = 0; i < weights.size(); ++i) {
      const ISkinnedMesh::SWeight& weight = weights[i];
      if (weight.buffer_id >= buffers.size()) continue;
      if (weight.vertex_id >= buffers[weight.buffer_id]->getVertexCount()) continue;
      if (kept != i) weights[kept] = weights[i];
      ++kept;
    }
    weights.set_used(kept);
  }
}

}  // namespace volq
