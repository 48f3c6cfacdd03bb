// Rotation maths: single-axis mapping onto node angles, the singular pitch, slerp direction,
// extrapolation and the angle order of both back-conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/rotation.h"

namespace {

// Hamilton product in (x, y, z, w) order: the vector part is p.w·q + q.w·p plus the cross product
// p × q, and the scalar part is p.w·q.w minus the dot product. So multiply(a, b) turns a vector by
// b first and then by a.
Quaternion multiply(Quaternion p, Quaternion q) {
  return Quaternion{p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y),
                    p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z),
                    p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x),
                    p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z)};
}

// Takes half the angle in radians, because a unit quaternion for a turn of θ holds sin(θ/2) on its
// axis and cos(θ/2) in w; axis 0, 1, 2 is X, Y, Z. For 90 degrees h is π/4 and both parts are
// about 0.7071.
Quaternion axisTurn(int axis, float degrees) {
  float h = degrees * 3.14159265f / 360.0f;
  Quaternion q{0, 0, 0, std::cos(h)};
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(h);
  return q;
}

// Same rotation: the quaternions are equal up to sign.
void expectSameRotation(Quaternion a, Quaternion b, const char* what, double tolerance = 1e-4) {
  // q and −q are the same rotation, so b is flipped when the four-component dot product is
  // negative: a = (0, 0, 0, 1) against b = (0, 0, 0, −1) has dot −1 and is compared with −b, the
  // identity.
  float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(a.x, sign * b.x, tolerance) << what;
  EXPECT_NEAR(a.y, sign * b.y, tolerance) << what;
  EXPECT_NEAR(a.z, sign * b.z, tolerance) << what;
  EXPECT_NEAR(a.w, sign * b.w, tolerance) << what;
}

void expectVector(SceneVector v, float x, float y, float z, double tolerance, const char* what) {
  EXPECT_NEAR(v.x, x, tolerance) << what;
  EXPECT_NEAR(v.y, y, tolerance) << what;
  EXPECT_NEAR(v.z, z, tolerance) << what;
}

TEST(Rotation, IdentityAnglesGiveUnitQuaternion) {
  Quaternion q = eulerDegToQuat(0, 0, 0);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
}

// The expected product means the first argument turns about X and is applied first, the second
// about Y, and the third about Z last.
TEST(Rotation, EulerOrderIsBankPitchHeading) {
  Quaternion expected = multiply(multiply(axisTurn(2, 25), axisTurn(1, -40)), axisTurn(0, 70));
  expectSameRotation(eulerDegToQuat(70, -40, 25), expected, "qZ(z) qY(y) qX(x)");
}

// Equal samples at t = 0 give the sample itself, with the first argument landing on node y and the
// second on node x. Node y stays within ±90, so 120 comes back as 180, 60, 180: Y and Z turns of
// 180 together make an X turn of 180 and flip the X turn between them, and −60 + 180 = 120.
TEST(Rotation, SingleAxisSamplesLandOnNodeAxes) {
  struct Case {
    float h, p, b;      // sample
    float x, y, z;      // node rotation
  } cases[] = {
      {30, 0, 0, 0, 30, 0},     {-45, 0, 0, 0, -45, 0},  {0, 60, 0, 60, 0, 0},
      {0, -80, 0, -80, 0, 0},   {0, 0, 75, 0, 0, 75},    {0, 0, -20, 0, 0, -20},
      {120, 0, 0, 180, 60, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sample " << c.h << " " << c.p << " " << c.b);
    SceneVector node = interpolateRotationNode(c.h, c.p, c.b, c.h, c.p, c.b, 0.0f);
    expectVector(node, c.x, c.y, c.z, 1e-3, "node");
  }
}

TEST(Rotation, NodeAnglesKeepTheRotationIncludingAtNinetyDegrees) {
  struct Case {
    float h, p, b;
  } cases[] = {
      {90, 0, 0}, {-90, 0, 0}, {270, 0, 0}, {90, 0, 30}, {-90, 0, -70}, {89.999f, 0, 0},
      {90, 30, 0}, {90, -50, 0}, {-90, 70, 0}, {270, 15, 0}, {90, 123, 0}, {-90, -33, 0}, {90, 10, 0}, {90, 20, 0}, {90, 40, 0}, {90, 60, 0}, {90, 80, 0},
      {35, 50, -10}, {170, -60, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sample " << c.h << " " << c.p << " " << c.b);
    SceneVector node = interpolateRotationNode(c.h, c.p, c.b, c.h, c.p, c.b, 0.3f);
    // A NaN ends the test here, before the rebuilt quaternion is compared.
    ASSERT_FALSE(std::isnan(node.x) || std::isnan(node.y) || std::isnan(node.z));
    // Node x turns about Y, node y about X and node z about Z, applied z first and x last; the
    // product must equal the sample's quaternion up to sign.
    Quaternion back = multiply(multiply(axisTurn(1, node.x), axisTurn(0, node.y)), axisTurn(2, node.z));
    expectSameRotation(back, eulerDegToQuat(c.h, c.p, c.b), "qY(a) qX(b) qZ(c)");
  }
  expectVector(interpolateRotationNode(90, 0, 0, 90, 0, 0, 0), 0, 90, 0, 1e-3, "heading 90");
  expectVector(interpolateRotationNode(-90, 0, 0, -90, 0, 0, 0), 0, -90, 0, 1e-3, "heading -90");
  // A turn of 270 about X is the same as −90 and comes back in that form.
  expectVector(interpolateRotationNode(270, 0, 0, 270, 0, 0, 0), 0, -90, 0, 1e-3, "heading 270");

  // Node pitch +-90 (up to float rounding of the turns) with turns about the other two axes:
  // the third angle takes them.
  Quaternion singular[] = {
      multiply(axisTurn(0, 90), axisTurn(2, 30)),
      multiply(multiply(axisTurn(1, 40), axisTurn(0, -90)), axisTurn(2, -25)),
      multiply(multiply(axisTurn(1, -130), axisTurn(0, 90)), axisTurn(2, 60)),
  };
  for (const Quaternion& q : singular) {
    SceneVector node = quatToEulerDegPlain(q);
    // At the singular middle angle only the sum or difference of the outer two turns is fixed, so
    // the angles need only rebuild the rotation, within the looser 5e-4.
    EXPECT_NEAR(std::fabs(node.y), 90.0f, 0.05);
    Quaternion back = multiply(multiply(axisTurn(1, node.x), axisTurn(0, node.y)), axisTurn(2, node.z));
    expectSameRotation(back, q, "near singular", 5e-4);
  }
}

TEST(Rotation, XyzKeepsSampleOrderAndAbsorbsAtNinetyPitch) {
  // The first argument comes back in x, in sample order. At pitch 90 the Z turn of 20 folds into
  // X, giving x = 10 − 20 = −10 and z = 0.
  expectVector(interpolateRotationXyz(30, 20, -40, 0, 0, 0, 0), 30, 20, -40, 1e-3, "t = 0");
  expectVector(interpolateRotationXyz(0, 0, 0, 30, 20, -40, 1), 30, 20, -40, 1e-3, "t = 1");
  expectVector(interpolateRotationXyz(10, 90, 20, 10, 90, 20, 0), -10, 90, 0, 0.05, "pitch 90");
  // quatToEulerDeg gives the angles reversed, so o.z feeds the first argument of eulerDegToQuat.
  SceneVector o = quatToEulerDeg(eulerDegToQuat(20, 90, 10));  // reversed order
  expectSameRotation(eulerDegToQuat(o.z, o.y, o.x), eulerDegToQuat(20, 90, 10), "singular xyz");
}

// 350 degrees is −10, so halfway from 0 is −5. Extrapolation stays linear in angle: 0 to 20 gives
// 30 at t = 1.5 and −10 at t = −0.5, and 0 to 0.5 gives 1 at t = 2. The node result holds the turn
// in y, the xyz result in x.
TEST(Rotation, SlerpTakesTheShortWayAndExtrapolates) {
  struct Case {
    float h0, h1, t, heading;
  } cases[] = {
      {0, 350, 0.5f, -5},   // not 175: the short way
      {350, 0, 0.5f, -5},
      {0, 20, 1.5f, 30},    // beyond b
      {0, 20, -0.5f, -10},  // before a
      {0, 0.5f, 2.0f, 1.0f},  // nearly equal samples: linear blend, still extrapolated
      {40, 40, 0.7f, 40},   // equal samples give the sample at any t
      {40, 40, 3.0f, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h0 << " to " << c.h1 << " at " << c.t);
    expectVector(interpolateRotationNode(c.h0, 0, 0, c.h1, 0, 0, c.t), 0, c.heading, 0, 2e-3, "node");
    expectVector(interpolateRotationXyz(c.h0, 0, 0, c.h1, 0, 0, c.t), c.heading, 0, 0, 2e-3, "xyz");
  }
}

TEST(Rotation, SlerpNegatesFirstQuaternionOnNegativeDot) {
  Quaternion a = eulerDegToQuat(10, 0, 0);
  Quaternion b = eulerDegToQuat(10, 0, 0);
  // b is a with every sign flipped, the same rotation with dot −1. Once slerp negates a, both ends
  // coincide and any t yields b. Only x and w are checked because a turn about X leaves y and z at
  // zero.
  b = Quaternion{-b.x, -b.y, -b.z, -b.w};
  Quaternion q = quatSlerp(a, b, 0.25f);
  EXPECT_NEAR(q.x, b.x, 1e-6);
  EXPECT_NEAR(q.w, b.w, 1e-6);
}

// Infinite and NaN angles, a zero quaternion, and quaternions longer than one must all still give
// angles without NaN.
TEST(Rotation, BrokenInputGivesNoNaN) {
  float inf = INFINITY;
  SceneVector v[] = {
      interpolateRotationNode(inf, 0, 0, 0, 0, 0, 0.5f), interpolateRotationXyz(NAN, 0, 0, 0, 0, 0, 0.5f),
      quatToEulerDegPlain(Quaternion{0, 0, 0, 0}), quatToEulerDeg(Quaternion{0, 0, 0, 0}),
      quatToEulerDegPlain(Quaternion{3, 0, 0, 3}), quatToEulerDeg(Quaternion{0, 3, 0, 3}),
  };
  for (const SceneVector& r : v) {
    EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.z));
  }
}

}  // namespace
