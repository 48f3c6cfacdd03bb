// sample_meshes: vertex lists of simple shapes and their text .x form (see sample_meshes.h).
#include "sample_meshes.h"

#include <cmath>
#include <cstdio>

namespace volq_tools {

namespace {

const float kPi = 3.14159265358979f;

// Formats up to four numbers into a 160-byte buffer and appends the result. Every argument is a
// double, so callers pass counts through double() and print them with %.0f; arguments the format
// does not use are ignored.
void appendf(std::string* out, const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b, c, d);
  *out += line;
}

// Adds the triangle so that it winds clockwise seen from the side its normals face.
void addTriangle(MeshData* mesh, int a, int b, int c) {
  // The three corners are read only to pick the order. The cross product of the edges a→b and a→c
  // is compared with the sum of the corner normals. Example: p=(0,0,0), q=(1,0,0), r=(0,0,1), all
  // normals (0,1,0): the cross product is (0,-1,0), facing is -3, so the triangle is stored as a,
  // c, b.
  const MeshVertex& p = mesh->vertices[size_t(a)];
  const MeshVertex& q = mesh->vertices[size_t(b)];
  const MeshVertex& r = mesh->vertices[size_t(c)];
  float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
  float vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
  float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
  float facing = cx * (p.nx + q.nx + r.nx) + cy * (p.ny + q.ny + r.ny) + cz * (p.nz + q.nz + r.nz);
  // Index a always comes first. A zero facing value, as from a degenerate triangle, keeps the
  // given order.
  mesh->triangles.push_back(a);
  mesh->triangles.push_back(facing >= 0 ? b : c);
  mesh->triangles.push_back(facing >= 0 ? c : b);
}

int addVertex(MeshData* mesh, float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  mesh->vertices.push_back({x, y, z, nx, ny, nz, u, v});
  // Returns the new vertex's index, which is the size of the list before the push.
  return int(mesh->vertices.size()) - 1;
}

// A flat quad a, b, c, d (in order around it) with its own four vertices.
void addFlatQuad(MeshData* mesh, const float (*corner)[3], const float* normal) {
  // One texture corner per quad corner in the same order, so the quad's first corner gets (0,1)
  // and its third gets (1,0).
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // The quad gets four new vertices at the end of the list, so neighbouring faces never share a
  // vertex and each keeps its own flat normal.
  int first = int(mesh->vertices.size());
  for (int k = 0; k < 4; ++k)
    addVertex(mesh, corner[k][0], corner[k][1], corner[k][2], normal[0], normal[1], normal[2], uv[k][0], uv[k][1]);
  // The quad splits along its a–c diagonal. addTriangle settles each half's winding from the
  // normal, so the corner order only has to go around the quad.
  addTriangle(mesh, first, first + 1, first + 2);
  addTriangle(mesh, first, first + 2, first + 3);
}

void appendFaceList(std::string* out, const MeshData& mesh) {
  // Indices past the last multiple of three are not written. Entries are separated by "," and the
  // last one ends with ";".
  size_t faces = mesh.triangles.size() / 3;
  appendf(out, "%.0f;\n", double(faces));
  for (size_t f = 0; f < faces; ++f) {
    char line[64];
    std::snprintf(line, sizeof line, "3;%d,%d,%d;%s\n", mesh.triangles[3 * f], mesh.triangles[3 * f + 1],
                  mesh.triangles[3 * f + 2], f + 1 < faces ? "," : ";");
    *out += line;
  }
}

// The count and one three-component vector per vertex, starting at member `first`.
void appendVectors(std::string* out, const MeshData& mesh, float MeshVertex::*first) {
  size_t count = mesh.vertices.size();
  appendf(out, "%.0f;\n", double(count));
  for (size_t i = 0; i < count; ++i) {
    // Reads three floats starting at `first`, so `first` must be followed by two more floats in
    // MeshVertex, as x, y, z and nx, ny, nz are.
    const float* v = &(mesh.vertices[i].*first);
    appendf(out, "%.5f;%.5f;%.5f;", v[0], v[1], v[2]);
    *out += i + 1 < count ? ",\n" : ";\n";
  }
}

}  // namespace

// Wraps the mesh's own material into a one-entry list, so every face uses material 0.
std::string meshToXText(const MeshData& mesh) { return meshToXText(mesh, {mesh.material}); }

std::string meshToXText(const MeshData& mesh, const std::vector<MeshMaterial>& materials) {
  std::string out = "xof 0303txt 0032\n";
  out += "Frame " + mesh.name + " {\n";
  out += "FrameTransformMatrix {\n1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n}\n";
  out += "Mesh " + mesh.name + "Mesh {\n";
  size_t count = mesh.vertices.size();
  // Each vertex carries its own normal, so the normal list has the same length and order as the
  // positions. That is why the same face list is written again under MeshNormals.
  appendVectors(&out, mesh, &MeshVertex::x);
  appendFaceList(&out, mesh);
  out += "MeshNormals {\n";
  appendVectors(&out, mesh, &MeshVertex::nx);
  appendFaceList(&out, mesh);
  out += "}\n";
  out += "MeshTextureCoords {\n";
  appendf(&out, "%.0f;\n", double(count));
  for (size_t i = 0; i < count; ++i) {
    appendf(&out, "%.5f;%.5f;", mesh.vertices[i].u, mesh.vertices[i].v);
    out += i + 1 < count ? ",\n" : ";\n";
  }
  out += "}\n";
  size_t faces = mesh.triangles.size() / 3;
  appendf(&out, "MeshMaterialList {\n%.0f;\n", double(materials.size()));
  appendf(&out, "%.0f;\n", double(faces));
  // Consecutive runs of faces, one run per material.
  for (size_t f = 0; f < faces; ++f)
    appendf(&out, f + 1 < faces ? "%.0f,\n" : "%.0f;;\n", double(f * materials.size() / faces));
  for (const MeshMaterial& m : materials) {
    out += "Material {\n";
    appendf(&out, "%.4f;%.4f;%.4f;%.4f;;\n", m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]);
    appendf(&out, "%.4f;\n", m.power);
    appendf(&out, "%.4f;%.4f;%.4f;;\n", m.specular[0], m.specular[1], m.specular[2]);
    appendf(&out, "%.4f;%.4f;%.4f;;\n", m.emissive[0], m.emissive[1], m.emissive[2]);
    if (!m.texture.empty()) out += "TextureFilename {\n\"" + m.texture + "\";\n}\n";
    out += "}\n";
  }
  out += "}\n}\n}\n";
  return out;
}

MeshData groundMesh(float size, int cells, float repeat, const MeshMaterial& material) {
  // The fields are set in declaration order: name, vertices, triangles, material.
  MeshData mesh{"ground", {}, {}, material};
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      // fx and fz run from 0 to 1 across the grid. Positions therefore span -size/2 to size/2, and
      // texture coordinates span 0 to repeat.
      float fx = float(x) / float(cells), fz = float(z) / float(cells);
      addVertex(&mesh, (fx - 0.5f) * size, 0, (fz - 0.5f) * size, 0, 1, 0, fx * repeat, fz * repeat);
    }
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      // Vertices are laid out row by row, cells + 1 to a row. Example with cells 2: the cell at x
      // 1, z 0 has a=1, b=2, c=4, d=5.
      int a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      addTriangle(&mesh, a, b, d);
      addTriangle(&mesh, a, d, c);
    }
  return mesh;
}

MeshData torusMesh(float radius, float tube, int segments, int sides, const MeshMaterial& material) {
  MeshData mesh{"torus", {}, {}, material};
  // The loops run to segments and sides inclusive, so the seam vertices are duplicated. Their
  // texture coordinates can then reach the end value instead of wrapping back to 0.
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * kPi * float(s) / float(segments);
    for (int k = 0; k <= sides; ++k) {
      float b = 2 * kPi * float(k) / float(sides);
      // The normal is the unit direction from the tube's centre circle to the surface point. The
      // position is that centre, at radius `radius` and angle a, plus `tube` times the normal.
      float nx = std::cos(b) * std::cos(a), ny = std::sin(b), nz = std::cos(b) * std::sin(a);
      addVertex(&mesh, radius * std::cos(a) + tube * nx, tube * ny, radius * std::sin(a) + tube * nz, nx, ny, nz,
                float(s) / float(segments) * 4.0f, float(k) / float(sides));
    }
  }
  for (int s = 0; s < segments; ++s)
    for (int k = 0; k < sides; ++k) {
      // There are (segments+1)(sides+1) vertices and 2·segments·sides triangles: 697 and 1280 for
      // 40 by 16.
      int a = s * (sides + 1) + k, b = a + 1, c = a + sides + 1, d = c + 1;
      addTriangle(&mesh, a, b, d);
      addTriangle(&mesh, a, d, c);
    }
  return mesh;
}

MeshData cubeMesh(float edge, const MeshMaterial& material) {
  MeshData mesh{"cube", {}, {}, material};
  float h = edge / 2;
  for (int axis = 0; axis < 3; ++axis)
    for (int side = -1; side <= 1; side += 2) {
      float normal[3] = {0, 0, 0};
      normal[axis] = float(side);
      // The face's two in-plane axes follow its normal axis cyclically. For example, axis 0 (x)
      // gets u = y and v = z.
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      float corner[4][3];
      const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int k = 0; k < 4; ++k) {
        corner[k][axis] = h * float(side);
        corner[k][u] = h * signs[k][0];
        corner[k][v] = h * signs[k][1];
      }
      // Each of the six faces adds four vertices of its own: 24 vertices and 12 triangles in all.
      addFlatQuad(&mesh, corner, normal);
    }
  return mesh;
}

MeshData gemMesh(float width, float height, const MeshMaterial& material) {
  MeshData mesh{"gem", {}, {}, material};
  // The base corners lie on the X and Z axes at distance `width`, so the base is a square turned
  // 45° about Y.
  const float ring[4][2] = {{width, 0}, {0, width}, {-width, 0}, {0, -width}};
  for (int tip = -1; tip <= 1; tip += 2)
    for (int k = 0; k < 4; ++k) {
      const float* p = ring[k];
      const float* q = ring[(k + 1) % 4];
      float ax = p[0], az = p[1], bx = q[0], bz = q[1], ty = height * float(tip);
      // Face normal from the two edges to the tip.
      float ux = bx - ax, uz = bz - az;
      float vx = -ax, vy = ty, vz = -az;
      // This is the cross product of u and v with uy = 0 dropped.
      float nx = -uz * vy, ny = uz * vx - ux * vz, nz = ux * vy;
      float length = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= length, ny /= length, nz /= length;
      // The horizontal part of the normal must point the same way as the edge's midpoint from the
      // Y axis. Example: width 0.45, height 0.8, k 0, upper tip: the raw normal (-0.36, -0.2025,
      // -0.36) fails this test and is flipped to point outwards and up.
      if (nx * (ax + bx) + nz * (az + bz) < 0) nx = -nx, ny = -ny, nz = -nz;  // outwards
      // Each face has its own three vertices, so normals stay flat. The result is eight faces and
      // 24 vertices.
      int first = addVertex(&mesh, ax, 0, az, nx, ny, nz, 0, 1);
      addVertex(&mesh, bx, 0, bz, nx, ny, nz, 1, 1);
      addVertex(&mesh, 0, ty, 0, nx, ny, nz, 0.5f, 0);
      addTriangle(&mesh, first, first + 1, first + 2);
    }
  return mesh;
}

MeshData badgeMesh(float width, float height, const MeshMaterial& material) {
  MeshData mesh{"badge", {}, {}, material};
  float w = width / 2, h = height / 2;
  const float corner[4][3] = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
  const float normal[3] = {0, 0, -1};
  // Four vertices and two triangles, all with normal -Z.
  addFlatQuad(&mesh, corner, normal);
  return mesh;
}

std::vector<std::pair<std::string, std::string>> sampleMeshFiles() {
  // The engine lights speculars with full white and point lights are strong up close, so
  // speculars stay faint; a power of 0 switches them off.
  MeshMaterial ground{{0.85f, 0.85f, 0.9f, 1}, 0, {0, 0, 0}, {0, 0, 0}, "checker.jpg"};
  // Only the torus and the gem have a non-zero specular power.
  MeshMaterial torus{{1.0f, 0.55f, 0.15f, 1}, 30, {0.05f, 0.04f, 0.03f}, {0.08f, 0.03f, 0}, ""};
  MeshMaterial cube{{0.3f, 0.8f, 1.0f, 1}, 0, {0, 0, 0}, {0, 0, 0}, "stripes.jpg"};
  MeshMaterial gem{{0.75f, 0.4f, 1.0f, 1}, 40, {0.08f, 0.08f, 0.08f}, {0.1f, 0.02f, 0.15f}, "stripes.jpg"};
  // The badge has full white emissive with a white diffuse and its picture.
  MeshMaterial badge{{1, 1, 1, 1}, 0, {0, 0, 0}, {1, 1, 1}, "badge.png"};
  // The ground is 60 units across in 30 cells of 2 units each, with the texture repeating 15
  // times, that is every two cells.
  return {
      {"ground.layer1.x", meshToXText(groundMesh(60, 30, 15, ground))},
      {"torus.layer1.x", meshToXText(torusMesh(1.2f, 0.38f, 40, 16, torus))},
      {"cube.layer1.x", meshToXText(cubeMesh(1.6f, cube))},
      {"gem.layer1.x", meshToXText(gemMesh(0.45f, 0.8f, gem))},
      {"badge.layer1.x", meshToXText(badgeMesh(1.6f, 0.5f, badge))},
  };
}

}  // namespace volq_tools
