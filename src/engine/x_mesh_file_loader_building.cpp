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

// Keys the engine's finalize may move while it erases keys out of order (below) before the
// list is thinned here instead.
const u64 KeyMovesBudget = 1u << 20;

// The keys the engine's finalize moves as it drops, one erase at a time, each key whose frame
// does not come after the last kept one's.
template <class Key>
u64 outOfOrderMoves(const core::array<Key>& keys) {
  u64 moves = 0;
  u32 lastKept = 0;
  for (u32 i = 1; i < keys.size(); ++i) {
    if (keys[i].frame > keys[lastKept].frame)
      lastKept = i;
    else
      moves += keys.size() - 1 - i;
  }
  return moves;
}

// The keys whose frames come after the last kept one's, as the engine's finalize keeps them;
// true when the last key is among them.
template <class Key>
bool dropKeysOutOfOrder(core::array<Key>& keys) {
  u32 kept = 1;
  bool lastKept = true;
  for (u32 i = 1; i < keys.size(); ++i) {
    lastKept = keys[i].frame > keys[kept - 1].frame;
    if (lastKept) keys[kept++] = keys[i];
  }
  keys.set_used(kept);
  return lastKept;
}

// A key list thinned so that the engine's finalize can thin it further in linear time: its
// repeats dropped as the engine drops them, and, where the engine would move many keys to drop
// those out of order, those too, then the repeats that leaves in a row (middle keys between
// keys of one value: no frame of the animation changes). The last key stays last: the engine
// takes the animation's length from it before it drops it itself.
template <class Key, class Same>
void thinKeys(core::array<Key>& keys, Same same) {
  dropRepeatedKeysIn(keys, same);
  if (outOfOrderMoves(keys) <= KeyMovesBudget) return;
  const Key last = keys.getLast();
  const bool lastKept = dropKeysOutOfOrder(keys);
  dropRepeatedKeysIn(keys, same);
  if (!lastKept) keys.push_back(last);
}

// The material of a triangle left out of the mesh: it names a vertex or material that does not
// exist. The claiming marks it so, and the writing of indices passes it over at once.
const u32 NO_MATERIAL = 0xFFFFFFFFu;

// The triangles of one mesh as its build walks them; small, so each step takes a copy whose
// fields stay in registers.
struct MeshTriangles {
  u32* corners;         // three per triangle, into the mesh's vertices
  u32* materials;       // one per triangle: its buffer, or NO_MATERIAL
  u32 count;            // triangles that have both corners and a material entry
  u32 fileVertexCount;  // vertices the file gave, before any is copied
  u32 bufferCount;      // one per material
};

// A mesh without materials gets the grey one the engine's own .x loader gives it.
void addDefaultMaterial(SXMesh& mesh) {
  if (!mesh.Materials.empty()) return;
  video::SMaterial grey;
  grey.DiffuseColor.set(0xff777777);
  grey.Shininess = 0.f;
  grey.SpecularColor.set(0xff777777);
  grey.EmissiveColor.set(0xff000000);
  mesh.Materials.push_back(grey);
}

// One buffer per material; an unskinned mesh in a frame moves rigidly with the frame's joint.
void addBuffers(ISkinnedMesh* skinned, SXMesh& mesh) {
  core::array<ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
  mesh.Buffers.reallocate(mesh.Materials.size());
  for (u32 i = 0; i < mesh.Materials.size(); ++i) {
    SSkinMeshBuffer* buffer = skinned->addMeshBuffer();
    buffer->Material = mesh.Materials[i];
    mesh.Buffers.push_back(buffer);
    if (!mesh.IsSkinned && mesh.AttachedJoint != -1 && (u32)mesh.AttachedJoint < joints.size())
      joints[mesh.AttachedJoint]->AttachedMeshes.push_back(skinned->getMeshBuffers().size() - 1);
  }
}

// Without a material list every triangle takes the first material.
void giveTrianglesFirstMaterial(SXMesh& mesh, u32 triangleCount) {
  if (!mesh.TriangleMaterials.empty()) return;
  mesh.TriangleMaterials.set_used(triangleCount);
  for (u32 t = 0; t < triangleCount; ++t) mesh.TriangleMaterials[t] = 0;
}

// The triangles of `mesh`, of which `triangleCount` have corners.
MeshTriangles trianglesOf(SXMesh& mesh, u32 triangleCount) {
  MeshTriangles triangles;
  triangles.corners = mesh.Indices.pointer();
  triangles.materials = mesh.TriangleMaterials.pointer();
  triangles.count = core::min_(mesh.TriangleMaterials.size(), triangleCount);
  triangles.fileVertexCount = mesh.Vertices.size();
  triangles.bufferCount = mesh.Buffers.size();
  return triangles;
}

// True when triangle `t` names a material and three vertices that exist.
inline bool isUsable(const MeshTriangles& triangles, u32 t) {
  const u32* corner = &triangles.corners[3 * t];
  const u32 vertices = triangles.fileVertexCount;
  return triangles.materials[t] < triangles.bufferCount && corner[0] < vertices && corner[1] < vertices &&
         corner[2] < vertices;
}

// Vertices take their triangle's material colour (the last triangle's where several claim
// one), before any is copied.
void colorVerticesByTriangles(SXMesh& mesh, MeshTriangles triangles) {
  for (u32 t = 0; t < triangles.count; ++t) {
    if (!isUsable(triangles, t)) continue;
    const video::SColor color = mesh.Buffers[triangles.materials[t]]->Material.DiffuseColor;
    for (u32 c = 0; c < 3; ++c) mesh.Vertices[triangles.corners[3 * t + c]].Color = color;
  }
}

// With one buffer no vertex can be claimed by two materials: each usable triangle claims its
// corners for buffer 0 and is counted in `triangleCounts`; the others are marked left out.
void claimVerticesForOneBuffer(MeshTriangles triangles, s32* claimed, u32* triangleCounts) {
  u32 usable = 0;
  for (u32 t = 0; t < triangles.count; ++t) {
    if (!isUsable(triangles, t)) {
      triangles.materials[t] = NO_MATERIAL;
      continue;
    }
    ++usable;
    const u32* corner = &triangles.corners[3 * t];
    claimed[corner[0]] = claimed[corner[1]] = claimed[corner[2]] = 0;
  }
  if (usable > 0) triangleCounts[0] += usable;
}

// Each vertex goes to the buffer of the first triangle that claims it; a triangle of another
// material gets a copy, appended to the vertices. Triangles are counted per buffer on the way,
// a run of one material at a time (the counters would otherwise wait on each other); unusable
// ones are marked left out. True when a vertex was copied.
bool claimVerticesForBuffers(SXMesh& mesh, MeshTriangles triangles, core::array<s32>& vertexBuffer,
                             u32* triangleCounts) {
  bool copied = false;
  u32 runMaterial = 0, runLength = 0;
  for (u32 t = 0; t < triangles.count; ++t) {
    if (!isUsable(triangles, t)) {
      triangles.materials[t] = NO_MATERIAL;
      continue;
    }
    const u32 material = triangles.materials[t];
    if (material != runMaterial) {
      triangleCounts[runMaterial] += runLength;
      runMaterial = material;
      runLength = 0;
    }
    ++runLength;
    for (u32 c = 0; c < 3; ++c) {
      u32 vertex = triangles.corners[3 * t + c];
      if (vertexBuffer[vertex] != -1 && vertexBuffer[vertex] != (s32)material) {
        copied = true;
        const video::S3DVertex copy = mesh.Vertices[vertex];
        mesh.Vertices.push_back(copy);
        vertexBuffer.push_back(-1);
        vertex = mesh.Vertices.size() - 1;
        triangles.corners[3 * t + c] = vertex;
      }
      vertexBuffer[vertex] = (s32)material;
    }
  }
  if (runLength > 0) triangleCounts[runMaterial] += runLength;
  return copied;
}

// With one material, the vertices a triangle claimed take its colour, in vertex order.
void colorClaimedVertices(SXMesh& mesh, const core::array<s32>& vertexBuffer, u32 fileVertexCount) {
  const video::SColor color = mesh.Buffers[0]->Material.DiffuseColor;
  for (u32 i = 0; i < fileVertexCount; ++i)
    if (vertexBuffer[i] == 0) mesh.Vertices[i].Color = color;
}

// The vertices of each buffer into `counts`, counted a run of one buffer at a time; unclaimed
// vertices belong to none.
void countVerticesPerBuffer(const core::array<s32>& vertexBuffer, u32* counts) {
  s32 runBuffer = -1;
  u32 runLength = 0;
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
}

// Every buffer's vertex and index lists at their final sizes, to be written in place; a
// `whole` buffer takes the mesh's vertex list as it is. The counts are then zeroed: from here
// on they count what is written.
void sizeBufferLists(SXMesh& mesh, bool whole, bool twoCoords, u32* vertexCounts, u32* triangleCounts) {
  for (u32 b = 0; b < mesh.Buffers.size(); ++b) {
    SSkinMeshBuffer* buffer = mesh.Buffers[b];
    if (whole) {
      buffer->Vertices_Standard.swap(mesh.Vertices);
    } else if (twoCoords) {
      buffer->Vertices_2TCoords.set_used(vertexCounts[b]);
      buffer->VertexType = video::EVT_2TCOORDS;
    } else {
      buffer->Vertices_Standard.set_used(vertexCounts[b]);
    }
    buffer->Indices.set_used(triangleCounts[b] * 3);
    vertexCounts[b] = triangleCounts[b] = 0;
  }
}

// Vertex `i` as a vertex with two texture coordinates: the second from the file's list, or
// a copy of the first for a vertex past its end (a copied one among them).
void setTwoCoordsVertex(const SXMesh& mesh, u32 i, video::S3DVertex2TCoords& both) {
  const video::S3DVertex& vertex = mesh.Vertices[i];
  both = video::S3DVertex2TCoords(vertex.Pos, vertex.Normal, vertex.Color, vertex.TCoords, core::vector2df(0, 0));
  if (i < mesh.SecondTexCoords.size()) {
    both.TCoords2 = mesh.SecondTexCoords[i];
  } else {
    // The Windows loader's line for each such vertex, its spelling and all.
    printf("Avoid crash due to tcoords2 handling vertice %d\n", (int)i);
    both.TCoords2 = vertex.TCoords;
  }
}

// Each claimed vertex written into its buffer, in vertex order; its number there goes to
// `vertexInBuffer` (0 for an unclaimed one).
void copyVerticesIntoBuffers(SXMesh& mesh, const core::array<s32>& vertexBuffer, bool twoCoords, u32* vertexCounts,
                             core::array<u32>& vertexInBuffer) {
  for (u32 i = 0; i < mesh.Vertices.size(); ++i) {
    vertexInBuffer[i] = 0;
    if (vertexBuffer[i] == -1) continue;
    SSkinMeshBuffer* buffer = mesh.Buffers[vertexBuffer[i]];
    const u32 at = vertexCounts[vertexBuffer[i]]++;
    vertexInBuffer[i] = at;
    if (twoCoords) {
      setTwoCoordsVertex(mesh, i, buffer->Vertices_2TCoords[at]);
    } else {
      buffer->Vertices_Standard[at] = mesh.Vertices[i];
    }
  }
}

// Indices in each buffer, in triangle order, written a run of one material at a time: a
// corner's vertex number as the file gives it in a `whole` buffer, else its number in its
// buffer. `written` counts the indices each buffer holds so far.
void writeIndices(const SXMesh& mesh, MeshTriangles triangles, const core::array<u32>& vertexInBuffer, bool whole,
                  u32* written) {
  u32 current = NO_MATERIAL;
  u16* indices = 0;
  for (u32 t = 0; t < triangles.count; ++t) {
    const u32 material = triangles.materials[t];
    if (material == NO_MATERIAL) continue;
    if (material != current) {
      if (current != NO_MATERIAL) written[current] = (u32)(indices - mesh.Buffers[current]->Indices.pointer());
      current = material;
      indices = mesh.Buffers[material]->Indices.pointer() + written[material];
    }
    if (whole) {
      for (u32 c = 0; c < 3; ++c) indices[c] = (u16)triangles.corners[3 * t + c];
    } else {
      for (u32 c = 0; c < 3; ++c) indices[c] = (u16)vertexInBuffer[triangles.corners[3 * t + c]];
    }
    indices += 3;
  }
}

// The claimed vertices and the triangles' indices written into the buffers; each vertex's
// number in its buffer goes to `vertexInBuffer`, which a whole buffer fills only for weights.
void fillBuffers(SXMesh& mesh, MeshTriangles triangles, const core::array<s32>& vertexBuffer, u32* triangleCounts,
                 core::array<u32>& vertexInBuffer) {
  core::array<u32> vertexCounts;
  vertexCounts.set_used(triangles.bufferCount);
  for (u32 b = 0; b < triangles.bufferCount; ++b) vertexCounts[b] = 0;
  countVerticesPerBuffer(vertexBuffer, vertexCounts.pointer());

  // One buffer holding every vertex in order takes the vertex list as it is.
  const bool twoCoords = !mesh.SecondTexCoords.empty();
  const bool whole = !twoCoords && triangles.bufferCount == 1 && vertexCounts[0] == mesh.Vertices.size();
  sizeBufferLists(mesh, whole, twoCoords, vertexCounts.pointer(), triangleCounts);

  // In one whole buffer a vertex keeps its number: the weights alone need it written out.
  const bool weighted = !mesh.WeightJoints.empty();
  vertexInBuffer.set_used(whole ? (weighted ? vertexBuffer.size() : 0) : mesh.Vertices.size());
  if (whole) {
    for (u32 i = 0; i < vertexInBuffer.size(); ++i) vertexInBuffer[i] = i;
  } else {
    copyVerticesIntoBuffers(mesh, vertexBuffer, twoCoords, vertexCounts.pointer(), vertexInBuffer);
  }
  writeIndices(mesh, triangles, vertexInBuffer, whole, triangleCounts);
}

}  // namespace

IAnimatedMesh* CXMeshFileLoader::createMesh(io::IReadFile* file) {
  if (!file) return 0;
  AnimatedMesh = SceneManager->createSkinnedMesh();
  // A refused joint graph never reaches the engine's walks.
  if (load(file) && jointWalkFits()) {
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
  TemplateMaterialsNamed.clear();
  JointIndex.clear();
  LinkSearchVisits = 0;
  JointGraphRefused = false;
  Line = 0;
  LineCountedTo = 0;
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
  if (JointGraphRefused) return false;
  for (u32 i = 0; i < Meshes.size(); ++i) buildMesh(*Meshes[i]);
  dropUnboundWeights();
  dropRepeatedKeys();
  return true;
}

void CXMeshFileLoader::dropRepeatedKeys() {
  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  for (u32 j = 0; j < joints.size(); ++j) {
    // The engine's own comparisons: positions and scales within its rounding error, turns exactly.
    thinKeys(joints[j]->PositionKeys, [](const ISkinnedMesh::SPositionKey& a,
                                                       const ISkinnedMesh::SPositionKey& b) {
      return a.position == b.position;
    });
    thinKeys(joints[j]->ScaleKeys, [](const ISkinnedMesh::SScaleKey& a,
                                                    const ISkinnedMesh::SScaleKey& b) { return a.scale == b.scale; });
    thinKeys(joints[j]->RotationKeys, [](const ISkinnedMesh::SRotationKey& a,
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
    TemplateMaterialsNamed[xNameKey(entry.Name)].push_back(TemplateMaterials.size() - 1);
    return parseDataObjectMaterial(entry.Material);
  }
  if (token == "}") {
    warn("} found in dataObject");
    return true;
  }
  // Any top-level object without a reader, in an animation or not: the words are the engine's
  // own .x loader's, kept with the rest of its messages.
  warn("Unknown data object in animation of .x file", token.str().c_str());
  return parseUnknownDataObject();
}

// One mesh record into buffers of the skinned mesh, step by step; its weights bound last.
void CXMeshFileLoader::buildMesh(SXMesh& mesh) {
  addDefaultMaterial(mesh);
  const u32 bufferOffset = AnimatedMesh->getMeshBufferCount();
  addBuffers(AnimatedMesh, mesh);
  const u32 triangleCount = mesh.Indices.size() / 3;
  giveTrianglesFirstMaterial(mesh, triangleCount);
  const MeshTriangles triangles = trianglesOf(mesh, triangleCount);
  // With one material, the claimed vertices take its colour below instead.
  if (!mesh.VertexColorsRead && triangles.bufferCount > 1) colorVerticesByTriangles(mesh, triangles);

  core::array<s32> vertexBuffer;  // per vertex: its buffer, -1 while no triangle claims it
  vertexBuffer.set_used(triangles.fileVertexCount);
  for (u32 i = 0; i < triangles.fileVertexCount; ++i) vertexBuffer[i] = -1;
  core::array<u32> triangleCounts;  // per buffer
  triangleCounts.set_used(triangles.bufferCount);
  for (u32 b = 0; b < triangles.bufferCount; ++b) triangleCounts[b] = 0;
  if (triangles.bufferCount == 1) {
    claimVerticesForOneBuffer(triangles, vertexBuffer.pointer(), triangleCounts.pointer());
    if (!mesh.VertexColorsRead) colorClaimedVertices(mesh, vertexBuffer, triangles.fileVertexCount);
  } else if (claimVerticesForBuffers(mesh, triangles, vertexBuffer, triangleCounts.pointer())) {
    warn("X loader", "Duplicated vertex, animation might be corrupted.");
  }

  core::array<u32> vertexInBuffer;  // per vertex: its number in its buffer
  if (triangleCount > 0) fillBuffers(mesh, triangles, vertexBuffer, triangleCounts.pointer(), vertexInBuffer);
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
