// x_mesh_building: one whole .x load: the top-level objects, then each mesh record built into
// the skinned mesh: a buffer per material, vertices sorted into the buffers (copied where one
// serves two materials), second texture coordinates, 16-bit indices, rigid attachment to the
// frame's joint and skin weights bound to buffer vertices.
#include <cstdio>

#include "engine/x_mesh_file_loader.h"

namespace volq {

// A null file returns before any skinned mesh is created.
IAnimatedMesh* CXMeshFileLoader::createMesh(io::IReadFile* file) {
  if (!file) return 0;
  // Every parsing and building step writes into this member, so it must exist before load runs.
  AnimatedMesh = SceneManager->createSkinnedMesh();
  if (load(file)) {
    AnimatedMesh->finalize();
  } else {
    // A refused file drops the partly built mesh, so the caller receives null and never an
    // unfinalized mesh.
    AnimatedMesh->drop();
    AnimatedMesh = 0;
  }
  // The result is taken before resetLoadState, which clears AnimatedMesh.
  IAnimatedMesh* result = AnimatedMesh;
  resetLoadState();
  return result;
}

// Returns the per-load members to their starting values, freeing the file bytes and every SXMesh
// record, so the next createMesh starts clean.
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
  // Only a file that cannot be read into memory fails; parse errors still lead to building
  // whatever was read.
  if (!readFileIntoMemory(file)) return false;
  parseFile();
  // Meshes are built in file order, so each one's buffer offset equals the number of buffers made
  // by the meshes before it.
  for (u32 i = 0; i < Meshes.size(); ++i) buildMesh(*Meshes[i]);
  // This runs after every mesh is built, because a weight's buffer id can name a buffer of any
  // mesh.
  dropUnboundWeights();
  return true;
}

bool CXMeshFileLoader::parseFile() {
  // Parsing stops at the first object that returns false, including the empty token at the end of
  // the data.
  while (parseDataObject()) {
  }
  return true;
}

bool CXMeshFileLoader::parseDataObject() {
  const core::stringc token = getNextToken();
  if (token.size() == 0) return false;
  if (token == "template") return parseDataObjectTemplate();
  // A top-level frame has no parent joint.
  if (token == "Frame") return parseDataObjectFrame(0);
  if (token == "Mesh") {
    SXMesh* mesh = new SXMesh;
    // The record is stored before it is parsed, so a mesh that ends in bad data is still built,
    // and resetLoadState still deletes it.
    Meshes.push_back(mesh);
    return parseDataObjectMesh(*mesh);
  }
  if (token == "AnimationSet") return parseDataObjectAnimationSet();
  if (token == "Material") {
    // When the material budget is used up, the whole parse ends here.
    if (!takeMaterialBudget()) return false;
    TemplateMaterials.push_back(SXTemplateMaterial());
    SXTemplateMaterial& entry = TemplateMaterials.getLast();
    entry.Name = getNextToken();
    return parseDataObjectMaterial(entry.Material);
  }
  if (token == "}") {
    // A stray closing brace is only warned about; parsing goes on with the next object.
    warn("} found in dataObject");
    return true;
  }
  warn("Unknown data object in animation of .x file", token.c_str());
  return parseUnknownDataObject();
}

void CXMeshFileLoader::buildMesh(SXMesh& mesh) {
  // A mesh without materials gets one grey material, so material index 0 always has a buffer.
  if (mesh.Materials.empty()) {
    video::SMaterial grey;
    grey.DiffuseColor.set(0xff777777);
    grey.Shininess = 0.f;
    grey.SpecularColor.set(0xff777777);
    grey.EmissiveColor.set(0xff000000);
    mesh.Materials.push_back(grey);
  }

  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  // This counts the buffers of earlier meshes; bindWeights adds it to a local material index to
  // get a mesh-wide buffer id.
  const u32 bufferOffset = AnimatedMesh->getMeshBufferCount();
  mesh.Buffers.reallocate(mesh.Materials.size());
  for (u32 i = 0; i < mesh.Materials.size(); ++i) {
    SSkinMeshBuffer* buffer = AnimatedMesh->addMeshBuffer();
    buffer->Material = mesh.Materials[i];
    mesh.Buffers.push_back(buffer);
    // In a rigid attachment, each buffer of a non-skinned mesh inside a frame is listed under that
    // frame's joint by the index it was just given, which is size - 1.
    if (!mesh.IsSkinned && mesh.AttachedJoint != -1 && (u32)mesh.AttachedJoint < joints.size())
      joints[mesh.AttachedJoint]->AttachedMeshes.push_back(AnimatedMesh->getMeshBuffers().size() - 1);
  }

  // Leftover indices that do not make a whole triangle are ignored; for example, 7 indices give 2
  // triangles.
  const u32 triangleCount = mesh.Indices.size() / 3;
  if (mesh.TriangleMaterials.empty()) {
    mesh.TriangleMaterials.set_used(triangleCount);
    for (u32 t = 0; t < triangleCount; ++t) mesh.TriangleMaterials[t] = 0;
  }

  // A triangle naming a vertex or material that does not exist is left out.
  const u32 fileVertexCount = mesh.Vertices.size();
  core::array<bool> usable;
  usable.set_used(triangleCount);
  for (u32 t = 0; t < triangleCount; ++t) {
    const u32* corner = &mesh.Indices[3 * t];
    // A material list shorter than the triangle list leaves the triangles past its end unusable.
    usable[t] = t < mesh.TriangleMaterials.size() && mesh.TriangleMaterials[t] < mesh.Buffers.size() &&
                corner[0] < fileVertexCount && corner[1] < fileVertexCount &&
                corner[2] < fileVertexCount;
  }

  // Without vertex colours in the file, each vertex takes its triangle's diffuse colour; a vertex
  // shared by several triangles keeps the colour of the last one.
  if (!mesh.VertexColorsRead) {
    for (u32 t = 0; t < triangleCount; ++t) {
      if (!usable[t]) continue;
      const video::SColor color = mesh.Buffers[mesh.TriangleMaterials[t]]->Material.DiffuseColor;
      for (u32 c = 0; c < 3; ++c) mesh.Vertices[mesh.Indices[3 * t + c]].Color = color;
    }
  }

  // Each vertex goes to the buffer of the first triangle that claims it; a triangle of another
  // material gets a copy.
  core::array<s32> vertexBuffer;
  // A value of -1 means no usable triangle claims the vertex; such vertices reach no buffer.
  vertexBuffer.set_used(fileVertexCount);
  for (u32 i = 0; i < fileVertexCount; ++i) vertexBuffer[i] = -1;
  bool duplicateLogged = false;
  for (u32 t = 0; t < triangleCount; ++t) {
    if (!usable[t]) continue;
    const s32 material = (s32)mesh.TriangleMaterials[t];
    for (u32 c = 0; c < 3; ++c) {
      u32 vertex = mesh.Indices[3 * t + c];
      // For example, if a material 0 triangle claims vertex 5 and a material 1 triangle then uses
      // it, a copy is appended at index N, and that corner is rewritten to N and claimed for
      // material 1. Copies are not reused, so a further material 1 triangle using vertex 5 makes
      // another copy.
      if (vertexBuffer[vertex] != -1 && vertexBuffer[vertex] != material) {
        if (!duplicateLogged) {
          warn("X loader", "Duplicated vertex, animation might be corrupted.");
          duplicateLogged = true;
        }
        const video::S3DVertex copy = mesh.Vertices[vertex];
        mesh.Vertices.push_back(copy);
        // This keeps vertexBuffer as long as mesh.Vertices.
        vertexBuffer.push_back(-1);
        vertex = mesh.Vertices.size() - 1;
        mesh.Indices[3 * t + c] = vertex;
      }
      vertexBuffer[vertex] = material;
    }
  }

  core::array<u32> vertexInBuffer;
  // With no triangles, no buffer receives vertices or indices, and the empty vertexInBuffer makes
  // bindWeights unbind every weight.
  if (triangleCount > 0) {
    core::array<u32> counts;
    counts.set_used(mesh.Buffers.size());
    core::array<u32> triangles;
    triangles.set_used(mesh.Buffers.size());
    for (u32 b = 0; b < counts.size(); ++b) counts[b] = triangles[b] = 0;
    for (u32 i = 0; i < vertexBuffer.size(); ++i)
      if (vertexBuffer[i] != -1) ++counts[vertexBuffer[i]];
    for (u32 t = 0; t < triangleCount; ++t)
      if (usable[t]) ++triangles[mesh.TriangleMaterials[t]];

    // Every list gets its final size first; vertices and indices are then written in place.
    // One buffer holding every vertex in order takes the vertex list as it is.
    const bool twoCoords = !mesh.SecondTexCoords.empty();
    // The swap leaves mesh.Vertices holding the buffer's old, empty list, which is why the mapping
    // below is sized from vertexBuffer in this case.
    const bool whole = !twoCoords && mesh.Buffers.size() == 1 && counts[0] == mesh.Vertices.size();
    for (u32 b = 0; b < mesh.Buffers.size(); ++b) {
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
      // From here on, counts and triangles are reused as the write positions for vertices and
      // indices.
      counts[b] = triangles[b] = 0;  // from here on: how many are written
    }

    vertexInBuffer.set_used(whole ? vertexBuffer.size() : mesh.Vertices.size());
    for (u32 i = 0; whole && i < vertexInBuffer.size(); ++i) vertexInBuffer[i] = i;
    for (u32 i = 0; !whole && i < mesh.Vertices.size(); ++i) {
      // Unclaimed vertices map to 0, but no usable triangle refers to them, and bindWeights checks
      // vertexBuffer first.
      vertexInBuffer[i] = 0;
      if (vertexBuffer[i] == -1) continue;
      SSkinMeshBuffer* buffer = mesh.Buffers[vertexBuffer[i]];
      // Inside each buffer, vertices keep their order of file index.
      const u32 at = counts[vertexBuffer[i]]++;
      vertexInBuffer[i] = at;
      const video::S3DVertex& vertex = mesh.Vertices[i];
      if (twoCoords) {
        video::S3DVertex2TCoords& both = buffer->Vertices_2TCoords[at];
        both = video::S3DVertex2TCoords(vertex.Pos, vertex.Normal, vertex.Color, vertex.TCoords,
                                        core::vector2df(0, 0));
        // Copies appended for a second material lie past the end of SecondTexCoords, so they take
        // their first coordinates as the second.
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

    for (u32 t = 0; t < triangleCount; ++t) {
      if (!usable[t]) continue;
      const u32 material = mesh.TriangleMaterials[t];
      // Here triangles[material] counts the indices already written into that buffer, advancing by
      // 3 for each triangle.
      u16* indices = mesh.Buffers[material]->Indices.pointer() + triangles[material];
      triangles[material] += 3;
      for (u32 c = 0; c < 3; ++c) indices[c] = (u16)vertexInBuffer[mesh.Indices[3 * t + c]];
    }
  }

  // Weights are bound only after the vertex mapping is complete.
  bindWeights(mesh, vertexBuffer, vertexInBuffer, bufferOffset);
}

// A weight that cannot name a buffer vertex is marked so that dropUnboundWeights removes it.
void CXMeshFileLoader::bindWeights(SXMesh& mesh, const core::array<s32>& vertexBuffer,
                                   const core::array<u32>& vertexInBuffer, u32 bufferOffset) {
  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  // Each weight read for this mesh is located by its joint and slot; a joint or slot that does not
  // exist is passed over.
  for (u32 j = 0; j < mesh.WeightJoints.size(); ++j) {
    if (mesh.WeightJoints[j] >= joints.size()) continue;
    ISkinnedMesh::SJoint* joint = joints[mesh.WeightJoints[j]];
    if (mesh.WeightSlots[j] >= joint->Weights.size()) continue;
    ISkinnedMesh::SWeight& weight = joint->Weights[mesh.WeightSlots[j]];
    u32 vertex = weight.vertex_id;
    // An out-of-range vertex id gets strength 0 and is redirected to file vertex 0; it stays bound
    // there at zero strength when vertex 0 is claimed, and is unbound otherwise.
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
    // For example, if earlier meshes made 3 buffers, a vertex of local material 1 goes to buffer
    // 4.
    weight.buffer_id = (u16)(vertexBuffer[vertex] + bufferOffset);
  }
}

// Weights that name no existing buffer vertex would make the engine's skinning read outside
// its buffers: they are removed before the mesh is finalized.
void CXMeshFileLoader::dropUnboundWeights() {
  core::array<ISkinnedMesh::SJoint*>& joints = AnimatedMesh->getAllJoints();
  core::array<SSkinMeshBuffer*>& buffers = AnimatedMesh->getMeshBuffers();
  // Each joint's weights are compacted in place, so the kept ones keep their order.
  for (u32 j = 0; j < joints.size(); ++j) {
    core::array<ISkinnedMesh::SWeight>& weights = joints[j]->Weights;
    u32 kept = 0;
    for (u32 i = 0; i < weights.size(); ++i) {
      const ISkinnedMesh::SWeight& weight = weights[i];
      if (weight.buffer_id >= buffers.size()) continue;
      // The vertex id is checked against the vertex count of the very buffer the weight names.
      if (weight.vertex_id >= buffers[weight.buffer_id]->getVertexCount()) continue;
      if (kept != i) weights[kept] = weights[i];
      ++kept;
    }
    weights.set_used(kept);
  }
}

}  // namespace volq
