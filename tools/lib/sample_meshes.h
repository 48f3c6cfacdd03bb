// sample_meshes: the meshes of the bundled sample demo as text .x files: a tessellated ground
// plane, a torus, a cube, a gem and a flat badge, each one mesh with normals, texture
// coordinates and one material. Front faces wind clockwise seen from outside, as the engine
// draws them.
#pragma once

#include <string>
#include <vector>

namespace volq_tools {

struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

struct MeshMaterial {
  float diffuse[4];   // red, green, blue, alpha
  float power;        // specular exponent
  float specular[3];
  float emissive[3];
  std::string texture;  // file beside the mesh, or empty
};

struct MeshData {
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<int> triangles;  // three vertex indices each
  MeshMaterial material;
};

// The text .x file of one mesh in one frame.
std::string meshToXText(const MeshData& mesh);
// The same with `materials` in place of the mesh's own, the faces shared among them in
// consecutive runs of (nearly) equal length.
std::string meshToXText(const MeshData& mesh, const std::vector<MeshMaterial>& materials);

// A square on the XZ plane centred on the origin, facing up, `cells` x `cells` quads, the
// texture repeated `repeat` times along each side.
MeshData groundMesh(float size, int cells, float repeat, const MeshMaterial& material);
// A ring around the Y axis: `radius` to the tube's centre, tube radius `tube`.
MeshData torusMesh(float radius, float tube, int segments, int sides, const MeshMaterial& material);
// A cube of edge `edge` centred on the origin, each face textured once.
MeshData cubeMesh(float edge, const MeshMaterial& material);
// Two square pyramids base to base (height 2 x `height`, width 2 x `width`), flat faces.
MeshData gemMesh(float width, float height, const MeshMaterial& material);
// A rectangle of `width` x `height` on the XY plane facing -Z (towards a camera on -Z).
MeshData badgeMesh(float width, float height, const MeshMaterial& material);

// The sample demo's mesh files: file name and text, in a fixed order.
std::vector<std::pair<std::string, std::string>> sampleMeshFiles();

}  // namespace volq_tools
