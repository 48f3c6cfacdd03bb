// rotation: quaternion conversions and slerp for the scenes' rotation channels.
#include "scene/rotation.h"

#include <cmath>

namespace {

const float PI_F = 3.1415927f;
const double RAD_TO_DEG = 57.29577951308232;
// Below this cos(pitch) the first and third angles rotate about the same axis.
const double SINGULAR_COS = 0.0001;
// Near pitch +-90 the first and third angles turn about nearly one axis and their formulas
// divide rounding noise by noise; from this cos(pitch) down the third angle is taken from
// what is left of q after the first two turns, so the angles always rebuild q.
const double NEAR_SINGULAR_COS = 0.001;

bool isFinite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

SceneVector degrees(double a, double b, double c) {
  return SceneVector{static_cast<float>(a * RAD_TO_DEG), static_cast<float>(b * RAD_TO_DEG),
                     static_cast<float>(c * RAD_TO_DEG)};
}

}  // namespace

// Every intermediate stays a float so that results match single-precision scene data.
Quaternion eulerDegToQuat(float x, float y, float z) {
  float hx = x * PI_F / 180.0f * 0.5f;
  float hy = y * PI_F / 180.0f * 0.5f;
  float hz = z * PI_F / 180.0f * 0.5f;
  float cx = std::cos(hx), sx = std::sin(hx);
  float cy = std::cos(hy), sy = std::sin(hy);
  float cz = std::cos(hz), sz = std::sin(hz);
  Quaternion q;
  q.x = cz * sx * cy - cx * sz * sy;
  q.y = cz * cx * sy + sx * sz * cy;
  q.z = cx * sz * cy - cz * sx * sy;
  q.w = cz * cx * cy + sx * sy * sz;
  float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  q.x /= n;
  q.y /= n;
  q.z /= n;
  q.w /= n;
  return q;
}

Quaternion quatSlerp(Quaternion q1, Quaternion q2, float t) {
  double ax = q1.x, ay = q1.y, az = q1.z, aw = q1.w;
  double d = ax * q2.x + ay * q2.y + az * q2.z + aw * q2.w;
  if (d < 0) {
    ax = -ax;
    ay = -ay;
    az = -az;
    aw = -aw;
    d = -d;
  }
  double w1, w2;
  if (1.0 - d <= 0.0001) {
    w1 = 1.0 - t;
    w2 = t;
  } else {
    double a = std::acos(d);
    double sa = std::sin(a);
    w1 = std::sin((1.0 - t) * a) / sa;
    w2 = std::sin(t * a) / sa;
  }
  return Quaternion{static_cast<float>(w1 * ax + w2 * q2.x), static_cast<float>(w1 * ay + w2 * q2.y),
                    static_cast<float>(w1 * az + w2 * q2.z), static_cast<float>(w1 * aw + w2 * q2.w)};
}

namespace {

struct QuatD {
  double x, y, z, w;
};

QuatD product(QuatD p, QuatD q) {
  return QuatD{p.w * q.x + q.w * p.x + (p.y * q.z - p.z * q.y), p.w * q.y + q.w * p.y + (p.z * q.x - p.x * q.z),
               p.w * q.z + q.w * p.z + (p.x * q.y - p.y * q.x), p.w * q.w - (p.x * q.x + p.y * q.y + p.z * q.z)};
}

// The inverse turn about one axis (0 x, 1 y, 2 z) by `angle` radians.
QuatD inverseTurn(int axis, double angle) {
  double h = -0.5 * angle;
  QuatD q{0, 0, 0, std::cos(h)};
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(h);
  return q;
}

// The angle about `axis` of the turn left after undoing `first` then `second` from q.
double remainingTurn(Quaternion q, int firstAxis, double first, int secondAxis, double second, int axis) {
  QuatD r = product(inverseTurn(secondAxis, second), product(inverseTurn(firstAxis, first), QuatD{q.x, q.y, q.z, q.w}));
  double along = axis == 0 ? r.x : axis == 1 ? r.y : r.z;
  if (r.w < 0) along = -along;  // q and -q are one rotation; keep the angle within +-180
  return 2.0 * std::atan2(along, std::fabs(r.w));
}

// Angles of q = turn(first, a) * turn(second, b) * turn(third, c), given sin b and the atan2
// terms of a and c. A broken input gives no NaN angles.
SceneVector threeAngles(Quaternion q, double s, double aNum, double aDen, double cNum, double cDen,
                        int firstAxis, int secondAxis, int thirdAxis) {
  if (!isFinite(q)) return SceneVector{0, 0, 0};
  double cb = std::sqrt(std::fmax(0.0, 1.0 - s * s));
  double a = cb > SINGULAR_COS ? std::atan2(aNum, aDen) : 0.0;
  double b = std::atan2(s, cb);
  double c = cb > NEAR_SINGULAR_COS ? std::atan2(cNum, cDen) : remainingTurn(q, firstAxis, a, secondAxis, b, thirdAxis);
  return degrees(a, b, c);
}

}  // namespace

SceneVector quatToEulerDegPlain(Quaternion q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  return threeAngles(q, 2.0 * (w * x - y * z), 2.0 * (w * y + x * z), 1.0 - 2.0 * (x * x + y * y),
                     2.0 * (w * z + x * y), 1.0 - 2.0 * (x * x + z * z), 1, 0, 2);
}

SceneVector quatToEulerDeg(Quaternion q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  return threeAngles(q, 2.0 * (w * y - x * z), 2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z),
                     2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y), 2, 1, 0);
}

SceneVector interpolateRotationNode(float a0, float a1, float a2, float b0, float b1, float b2, float t) {
  Quaternion q = quatSlerp(eulerDegToQuat(a0, a1, a2), eulerDegToQuat(b0, b1, b2), t);
  return quatToEulerDegPlain(q);
}

// The back-conversion yields (bank, pitch, heading); reversed into the samples' order.
SceneVector interpolateRotationXyz(float a0, float a1, float a2, float b0, float b1, float b2, float t) {
  Quaternion q = quatSlerp(eulerDegToQuat(a0, a1, a2), eulerDegToQuat(b0, b1, b2), t);
  SceneVector o = quatToEulerDeg(q);
  return SceneVector{o.z, o.y, o.x};
}
