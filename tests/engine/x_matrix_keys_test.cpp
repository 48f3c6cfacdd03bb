// Animation keys written as matrices (key types 3 and 4) turn joints the way the matrix does:
// a skinned two-joint bar animated by matrix keys, and the same animation written as
// quaternion and position keys, skin to the same positions, and to the engine's own loader's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "x_test_support.h"

using namespace irr;

namespace {

// One key of a joint: a turn of `degrees` about `axis` (made unit here), then a move.
struct Turn {
  int frame;
  double axis[3];
  double degrees;
  double move[3];
};

// The keys of the bar's two joints: quarter, third, eighth and odd turns about the main axes
// and about slanted ones, so that a turn the wrong way round shows at every key.
const Turn kRootKeys[] = {{0, {0, 1, 0}, 0, {0, 0, 0}},
                          {10, {0, 1, 0}, 30, {0, 0, 0}},
                          {20, {0, 0, 1}, 90, {1, 0, 0}},
                          {30, {1, 1, 1}, 120, {0, -1, 0.5}}};
const Turn kArmKeys[] = {{0, {1, 0, 0}, 0, {0, 2, 0}},
                         {10, {1, 0, 0}, 90, {0, 2, 0}},
                         {20, {0, 0, 1}, -60, {0, 2, 0.5}},
                         {30, {0, 1, 1}, 45, {0.25, 2, 0}}};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9f", value);
  return text;
}

// Unit quaternion x, y, z, w of a turn.
void quaternionOf(const Turn& turn, double q[4]) {
  const double length = std::sqrt(turn.axis[0] * turn.axis[0] + turn.axis[1] * turn.axis[1] +
                                  turn.axis[2] * turn.axis[2]);
  const double half = turn.degrees * M_PI / 360.0;
  for (int i = 0; i < 3; ++i) q[i] = turn.axis[i] / length * std::sin(half);
  q[3] = std::cos(half);
}

// The 16 numbers of the turn's matrix as a .x file writes it: rows, points as row vectors
// (a point times the matrix), the move in the last row.
std::string matrixOf(const Turn& turn) {
  double q[4];
  quaternionOf(turn, q);
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double m[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),     0,
                        2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),     0,
                        2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y), 0,
                        turn.move[0],            turn.move[1],            turn.move[2],            1};
  std::string out;
  for (int i = 0; i < 16; ++i) out += number(m[i]) + (i < 15 ? "," : ";;");
  return out;
}

// One joint's animation: matrix keys (type 4), or quaternion keys (w first) and position keys.
std::string animation(const char* joint, const Turn* keys, int count, bool asMatrices) {
  std::string out = "Animation { {" + std::string(joint) + "}\n";
  const std::string n = std::to_string(count);
  if (asMatrices) {
    out += "AnimationKey { 4; " + n + ";\n";
    for (int i = 0; i < count; ++i)
      out += std::to_string(keys[i].frame) + ";16;" + matrixOf(keys[i]) + (i + 1 < count ? ",\n" : ";\n");
    return out + "} }\n";
  }
  // A rotation key holds the turn's conjugate, w first: so exporters write it (the rest key of
  // a frame whose matrix turns +90 degrees about x reads 0.707107,-0.707107,0,0 in Testwuson.X).
  out += "AnimationKey { 0; " + n + ";\n";
  for (int i = 0; i < count; ++i) {
    double q[4];
    quaternionOf(keys[i], q);
    out += std::to_string(keys[i].frame) + ";4;" + number(q[3]) + "," + number(-q[0]) + "," + number(-q[1]) + "," +
           number(-q[2]) + ";;" + (i + 1 < count ? ",\n" : ";\n");
  }
  out += "}\nAnimationKey { 2; " + n + ";\n";
  for (int i = 0; i < count; ++i)
    out += std::to_string(keys[i].frame) + ";3;" + number(keys[i].move[0]) + "," + number(keys[i].move[1]) + "," +
           number(keys[i].move[2]) + ";;" + (i + 1 < count ? ",\n" : ";\n");
  return out + "} }\n";
}

// A bar of five levels along y, skinned to Root below level 2 and to Arm (two up) above it,
// half and half at level 2; the animation set as matrix or as quaternion and position keys.
std::string skinnedBar(bool matrixKeys) {
  std::string vertices, faces, root, arm, rootWeights, armWeights;
  int rootCount = 0, armCount = 0;
  for (int level = 0; level < 5; ++level) {
    for (int side = 0; side < 2; ++side) {
      const int v = level * 2 + side;
      vertices += number(side ? 0.5 : -0.5) + ";" + number(level) + ";" + number(0.2 * level) + ";" +
                  (v < 9 ? "," : ";");
      const double armShare = level < 2 ? 0.0 : level == 2 ? 0.5 : 1.0;
      if (armShare < 1.0) {
        root += (rootCount ? "," : "") + std::to_string(v);
        rootWeights += (rootCount++ ? "," : "") + number(1.0 - armShare);
      }
      if (armShare > 0.0) {
        arm += (armCount ? "," : "") + std::to_string(v);
        armWeights += (armCount++ ? "," : "") + number(armShare);
      }
    }
  }
  for (int level = 0; level < 4; ++level) {
    const int a = level * 2, b = a + 1, c = a + 2, d = a + 3;
    faces += "3;" + std::to_string(a) + "," + std::to_string(c) + "," + std::to_string(b) + ";,";
    faces += "3;" + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) + ";" +
             (level < 3 ? "," : ";");
  }
  // Written with decimals, so that the binary encoding holds them as floats.
  const std::string identity = "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;";
  return "Frame Root { FrameTransformMatrix { " + identity + " }\n"
         "Frame Arm { FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,2.0,0.0,1.0;; } }\n"
         "Mesh { 10;" + vertices + "\n8;" + faces + "\n"
         "SkinWeights { \"Root\"; " + std::to_string(rootCount) + "; " + root + "; " + rootWeights + "; " +
         identity + " }\n"
         "SkinWeights { \"Arm\"; " + std::to_string(armCount) + "; " + arm + "; " + armWeights + "; " +
         "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,-2.0,0.0,1.0;; }\n"
         "} }\n"
         "AnimationSet Bend {\n" +
         animation("Root", kRootKeys, 4, matrixKeys) + animation("Arm", kArmKeys, 4, matrixKeys) + "}\n";
}

void expectSamePositions(const std::vector<core::vector3df>& a, const std::vector<core::vector3df>& b,
                         const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].X, b[i].X, 1e-3) << "vertex " << i;
    EXPECT_NEAR(a[i].Y, b[i].Y, 1e-3) << "vertex " << i;
    EXPECT_NEAR(a[i].Z, b[i].Z, 1e-3) << "vertex " << i;
  }
}

}  // namespace

TEST(XMatrixKeys, TurnJointsAsTheirQuaternionTwinsAndTheEnginesLoader) {
  IrrlichtDevice* engine = createEngineOnlyDevice();
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string matrices = skinnedBar(true), quaternions = skinnedBar(false);
    XLoaderHarness harness;
    scene::ISkinnedMesh* oursMatrix = harness.load(binary ? xBinary(matrices) : xText(matrices));
    scene::ISkinnedMesh* oursQuaternion = harness.load(binary ? xBinary(quaternions) : xText(quaternions));
    scene::ISkinnedMesh* engineMatrix = loadWithEnginesLoader(engine, xText(matrices));
    scene::ISkinnedMesh* engineQuaternion = loadWithEnginesLoader(engine, xText(quaternions));
    ASSERT_TRUE(oursMatrix && oursQuaternion && engineMatrix && engineQuaternion);
    EXPECT_TRUE(harness.logger->onlyWarnings);
    // Frame 0 is the bar at rest; later frames are on keys and between them.
    const std::vector<core::vector3df> rest = skinnedPositions(engineQuaternion, 0.0f);
    ASSERT_EQ(rest.size(), 10u);
    for (f32 frame : {0.0f, 5.0f, 10.0f, 17.5f, 24.0f, 30.0f}) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const std::vector<core::vector3df> reference = skinnedPositions(engineQuaternion, frame);
      ASSERT_EQ(reference.size(), 10u);
      f32 moved = 0;
      for (size_t i = 0; i < rest.size(); ++i) moved = std::max(moved, rest[i].getDistanceFrom(reference[i]));
      if (frame > 0) EXPECT_GT(moved, 0.5f) << "the animation does not bend the bar";
      expectSamePositions(skinnedPositions(engineMatrix, frame), reference, "engine, matrix keys");
      expectSamePositions(skinnedPositions(oursQuaternion, frame), reference, "ours, quaternion keys");
      expectSamePositions(skinnedPositions(oursMatrix, frame), reference, "ours, matrix keys");
    }
    for (scene::ISkinnedMesh* mesh : {oursMatrix, oursQuaternion, engineMatrix, engineQuaternion}) mesh->drop();
  }
  engine->drop();
}
