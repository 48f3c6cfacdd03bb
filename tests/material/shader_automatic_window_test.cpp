// The automatic constants of a shader in a real draw: a moved, turned and stretched object seen
// by a camera that is moved, aimed and given its own field of view, aspect and planes, and lit
// by a turned spot light. Every matrix, the camera position and the light's position and
// direction arrive as numbers worked out here from those settings alone.
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <cmath>
#include <string>

#include "common/engine_singletons.h"
#include "material/shader_file.h"
#include "material/surface_materials.h"
#include "material_window.h"
#include "runtime/lights.h"
#include "support/test_paths.h"

using namespace irr;

namespace {

// A 4 x 4 matrix acting on column vectors: p' = A p.
struct Matrix {
  double m[4][4] = {};
};

Matrix identity() {
  Matrix a;
  for (int i = 0; i < 4; ++i) a.m[i][i] = 1;
  return a;
}

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix c;
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) c.m[r][j] += a.m[r][k] * b.m[k][j];
  return c;
}

Matrix transposed(const Matrix& a) {
  Matrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = a.m[c][r];
  return t;
}

struct Vec {
  double x, y, z;
};

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a) {
  double l = std::sqrt(dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

const double kPi = 3.14159265358979323846;

// Turns a point about X, then Y, then Z (degrees), as a node's rotation turns it.
Vec turned(Vec p, Vec degrees) {
  double a = degrees.x * kPi / 180, b = degrees.y * kPi / 180, c = degrees.z * kPi / 180;
  p = {p.x, p.y * std::cos(a) - p.z * std::sin(a), p.y * std::sin(a) + p.z * std::cos(a)};
  p = {p.x * std::cos(b) + p.z * std::sin(b), p.y, -p.x * std::sin(b) + p.z * std::cos(b)};
  return {p.x * std::cos(c) - p.y * std::sin(c), p.x * std::sin(c) + p.y * std::cos(c), p.z};
}

// The matrix with columns a, b, c and translation t.
Matrix columns(Vec a, Vec b, Vec c, Vec t) {
  Matrix m = identity();
  const Vec v[4] = {a, b, c, t};
  for (int k = 0; k < 4; ++k) {
    m.m[0][k] = v[k].x;
    m.m[1][k] = v[k].y;
    m.m[2][k] = v[k].z;
  }
  return m;
}

// Everything the draw is set up from.
const Vec kCameraParent = {1, 0.5, -1};
const Vec kCameraOffset = {2, 1.5, -4};
const Vec kTarget = {0.5, 0.5, 1};
const double kFov = 0.9, kAspect = 1.5, kNear = 0.5, kFar = 20;
const Vec kPosition = {0.4, -0.3, 0.8};
const Vec kRotation = {25, -40, 15};
const Vec kScale = {1.3, 0.7, 1.1};
const Vec kLightParent = {-1, 1, 0.5};
const Vec kLightOffset = {-1, 2, 0.5};
const Vec kLightRotation = {30, 60, 0};

// The names of the automatic matrices and the matrices they should hold, as the shader reads them.
struct Expected {
  const char* name;
  Matrix value;
};

std::vector<Expected> expectedMatrices() {
  // World: scale, turn, move. Its inverse undoes them in the reverse order.
  Vec ex = turned({kScale.x, 0, 0}, kRotation), ey = turned({0, kScale.y, 0}, kRotation),
      ez = turned({0, 0, kScale.z}, kRotation);
  Matrix W = columns(ex, ey, ez, kPosition);
  Vec ix = turned({1, 0, 0}, kRotation), iy = turned({0, 1, 0}, kRotation), iz = turned({0, 0, 1}, kRotation);
  Matrix unturn = transposed(columns(ix, iy, iz, {0, 0, 0}));
  Matrix unscale = columns({1 / kScale.x, 0, 0}, {0, 1 / kScale.y, 0}, {0, 0, 1 / kScale.z}, {0, 0, 0});
  Matrix unmove = columns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-kPosition.x, -kPosition.y, -kPosition.z});
  Matrix invW = product(unscale, product(unturn, unmove));
  // View: the camera looks along +z with y up and x to the right (a left-handed view).
  Vec eye = {kCameraParent.x + kCameraOffset.x, kCameraParent.y + kCameraOffset.y, kCameraParent.z + kCameraOffset.z};
  Vec z = unit(sub(kTarget, eye)), x = unit(cross({0, 1, 0}, z)), y = cross(z, x);
  Matrix V = transposed(columns(x, y, z, {0, 0, 0}));
  V.m[0][3] = -dot(x, eye);
  V.m[1][3] = -dot(y, eye);
  V.m[2][3] = -dot(z, eye);
  Matrix invV = columns(x, y, z, eye);
  // Projection: depth from 0 at the near plane to 1 at the far one, w = the view depth.
  double h = 1 / std::tan(kFov / 2), q = kFar / (kFar - kNear);
  Matrix P;
  P.m[0][0] = h / kAspect;
  P.m[1][1] = h;
  P.m[2][2] = q;
  P.m[2][3] = -kNear * q;
  P.m[3][2] = 1;
  Matrix PV = product(P, V), PVW = product(PV, W), VW = product(V, W), invVW = product(invW, invV);
  return {{"ViewProjection", PV},          {"ViewProjectionTranspose", transposed(PV)},
          {"View", V},                     {"ViewTranspose", transposed(V)},
          {"WorldViewProjection", PVW},    {"WorldViewProjectionTranspose", transposed(PVW)},
          {"WorldView", VW},               {"WorldViewTranspose", transposed(VW)},
          {"WorldViewInverse", invVW},     {"WorldViewInverseTranspose", transposed(invVW)},
          {"WorldInverse", invW},          {"WorldInverseTranspose", transposed(invW)},
          {"World", W},                    {"WorldTranspose", transposed(W)}};
}

// Each 8 x 8 cell of the window shows one number: row k one matrix (or, after the matrices,
// the camera position, the light position and the light direction as rows), column 4 r + c
// its element in row r and column c. The number v in [-32, 32) is written as u = (v + 32) / 64
// in two colour bytes: red the whole 255ths, green the rest.
const int kCell = 8;
const double kRange = 64;

std::string encodingShader(const std::vector<Expected>& matrices) {
  std::string block = "// [VOLQ_BEGIN]\n", globals, select;
  for (size_t k = 0; k < matrices.size(); ++k) {
    std::string name = "M" + std::to_string(k);
    block += "// float4x4 " + name + " : " + matrices[k].name + " : pixel;\n";
    globals += "float4x4 " + name + ";\n";
    select += "  if (row == " + std::to_string(k) + ") m = " + name + ";\n";
  }
  block += "// float4 Eye : ViewPosition : pixel;\n// float4 LightAt : LightPos0 : pixel;\n"
           "// float4 LightTo : LightDir0 : pixel;\n// [VOLQ_END]\n";
  globals += "float4 Eye;\nfloat4 LightAt;\nfloat4 LightTo;\n";
  select += "  if (row == " + std::to_string(matrices.size()) + ") m = float4x4(Eye, LightAt, LightTo, 0, 0, 0, 0);\n";
  return block + globals +
         "float4 vertexMain(float4 p : POSITION) : POSITION { return float4(sign(p.x), sign(p.y), 0.5, 1); }\n"
         "float4 pixelMain(float2 pixel : VPOS) : COLOR {\n"
         "  float row = floor(pixel.y / " + std::to_string(kCell) + ");\n"
         "  float column = floor(pixel.x / " + std::to_string(kCell) + ");\n"
         "  float4x4 m = 0;\n" + select +
         "  float r = floor(column / 4), c = column - 4 * r;\n"
         "  float4 rowOf = float4(r == 0, r == 1, r == 2, r == 3);\n"
         "  float4 columnOf = float4(c == 0, c == 1, c == 2, c == 3);\n"
         "  float v = dot(mul(rowOf, m), columnOf);\n"
         "  float u = saturate((v + " + std::to_string(kRange / 2) + ") / " + std::to_string(kRange) + ") * 255;\n"
         "  return float4(floor(u) / 255, u - floor(u), 0, 1);\n"
         "}\n";
}

// The number shown in one cell.
double shownNumber(const MaterialFrame& frame, int row, int column) {
  std::array<int, 3> p = frame.at(column * kCell + kCell / 2, row * kCell + kCell / 2);
  return (p[0] + p[1] / 255.0) / 255.0 * kRange - kRange / 2;
}

}  // namespace

class AutomaticConstantsWindow : public MaterialWindow {};

TEST_F(AutomaticConstantsWindow, MatricesCameraAndLightArriveAsWorkedOutFromTheScene) {
  std::vector<Expected> matrices = expectedMatrices();
  ASSERT_LE((int)(matrices.size() + 1) * kCell, kMaterialWindowSize);

  scene::ISceneNode* cameraParent = sceneManager->addEmptySceneNode();
  cameraParent->setPosition(core::vector3df(kCameraParent.x, kCameraParent.y, kCameraParent.z));
  scene::ICameraSceneNode* view = sceneManager->addCameraSceneNode(
      cameraParent, core::vector3df(kCameraOffset.x, kCameraOffset.y, kCameraOffset.z),
      core::vector3df(kTarget.x, kTarget.y, kTarget.z));
  view->setFOV(kFov);
  view->setAspectRatio(kAspect);
  view->setNearValue(kNear);
  view->setFarValue(kFar);
  sceneManager->setActiveCamera(view);

  addLight(0);
  makeSpotLight(0, 10, 30);
  scene::ISceneNode* lightParent = sceneManager->addEmptySceneNode();
  lightParent->setPosition(core::vector3df(kLightParent.x, kLightParent.y, kLightParent.z));
  scene::ILightSceneNode* light = getLight(0)->node;
  light->setParent(lightParent);
  light->setPosition(core::vector3df(kLightOffset.x, kLightOffset.y, kLightOffset.z));
  light->setRotation(core::vector3df(kLightRotation.x, kLightRotation.y, kLightRotation.z));

  ObjectRecord* object = cubeObject();
  object->node->setPosition(core::vector3df(kPosition.x, kPosition.y, kPosition.z));
  object->node->setRotation(core::vector3df(kRotation.x, kRotation.y, kRotation.z));
  object->node->setScale(core::vector3df(kScale.x, kScale.y, kScale.z));
  std::string path = writeTextFile(scratch("automatic.hlsl"), encodingShader(matrices));
  SurfaceRecord record = blankSurface();
  record.hasShader = 1;
  record.shaderFile = path.c_str();
  ASSERT_EQ(0, surfaceSetup(object, 1, &record));
  ASSERT_GE(object->surfaces[0].shader->gpuMaterial, 0);

  MaterialFrame frame = draw();
  const double tolerance = 0.003;
  for (size_t k = 0; k < matrices.size(); ++k)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(matrices[k].value.m[r][c], shownNumber(frame, (int)k, 4 * r + c), tolerance)
            << matrices[k].name << " row " << r << " column " << c;

  Vec eye = {kCameraParent.x + kCameraOffset.x, kCameraParent.y + kCameraOffset.y, kCameraParent.z + kCameraOffset.z};
  Vec lightAt = {kLightParent.x + kLightOffset.x, kLightParent.y + kLightOffset.y, kLightParent.z + kLightOffset.z};
  Vec lightTo = turned({0, 0, 1}, kLightRotation);
  const struct {
    const char* name;
    double value[4];
  } vectors[] = {{"ViewPosition", {eye.x, eye.y, eye.z, 1}},
                 {"LightPos0", {lightAt.x, lightAt.y, lightAt.z, 1}},
                 {"LightDir0", {lightTo.x, lightTo.y, lightTo.z, 0}}};
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(vectors[v].value[i], shownNumber(frame, (int)matrices.size(), 4 * v + i), tolerance)
          << vectors[v].name << " component " << i;
}
