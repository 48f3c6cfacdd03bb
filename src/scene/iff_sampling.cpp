// iff_sampling: frame positions and channel interpolation of IFF scenes.
#include "scene/iff_sampling.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "scene/iff_run_index.h"

namespace {

// Both rotation samples of three channels in degrees.
void rotationSamples(const IffScene* scene, const IffChannelRef* channels, IffFramePosition p, float* a, float* b) {
  for (int c = 0; c < 3; ++c) {
    float v0, v1;
    iffIndexedPair(scene->runIndex, scene->stream, channels[c], p.i0, p.i1, &v0, &v1);
    a[c] = float(v0 * RADIANS_TO_DEGREES);
    b[c] = float(v1 * RADIANS_TO_DEGREES);
  }
}

}  // namespace

int32_t truncateToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return int32_t(value);
}

IffFramePosition iffFrameIndex(const IffScene* scene, float t) {
  const IffSceneInfo* info = scene->scene;
  // A scene that ends before it starts has one frame; indices always stay within int32.
  int64_t last = int64_t(info->frameEnd) - int64_t(info->frameStart);
  if (last < 0) last = 0;
  if (last > INT32_MAX - 1) last = INT32_MAX - 1;
  float f = float(info->framesPerSecond * t / 1000.0f);
  if (std::isnan(f)) f = 0.0f;
  if (f < 0.0f) f = 0.0f;
  float m = float(last);
  if (f > m) f = m;
  IffFramePosition p;
  if (last < (int64_t(1) << 24)) {
    // The last frame is a float exactly, so f <= last: no clamp, and the fraction f - floor(f)
    // is exact in float (the same bits as the division by hi - lo = 1 below; -0 gives +0).
    p.i0 = int32_t(f);
    float frac = f - float(p.i0);
    p.frac = frac != 0.0f ? frac : 0.0f;
    p.i1 = p.i0 + (frac != 0.0f);
    return p;
  }
  double lo = std::floor(double(f));
  double hi = std::ceil(double(f));
  if (hi > double(last)) hi = double(last);
  if (lo > double(last)) lo = double(last);
  p.frac = hi != lo ? float((f - lo) / (hi - lo)) : 0.0f;
  p.i0 = int32_t(lo);
  p.i1 = int32_t(hi);
  return p;
}

float iffScalarAtFrame(const IffScene* scene, IffChannelRef channel, IffFramePosition p) {
  float v0, v1;
  iffIndexedPair(scene->runIndex, scene->stream, channel, p.i0, p.i1, &v0, &v1);
  float rest = 1.0f - p.frac;
  return float(v1 * p.frac + rest * v0);
}

SceneVector iffVectorAtFrame(const IffScene* scene, const IffChannelRef* channels, IffFramePosition p) {
  return SceneVector{iffScalarAtFrame(scene, channels[0], p), iffScalarAtFrame(scene, channels[1], p),
                     iffScalarAtFrame(scene, channels[2], p)};
}

float iffScalarAt(const IffScene* scene, IffChannelRef channel, float t) {
  return iffScalarAtFrame(scene, channel, iffFrameIndex(scene, t));
}

SceneVector iffVectorAt(const IffScene* scene, const IffChannelRef* channels, float t) {
  return iffVectorAtFrame(scene, channels, iffFrameIndex(scene, t));
}

SceneVector iffRotationXyzAt(const IffScene* scene, const IffChannelRef* channels, float t) {
  IffFramePosition p = iffFrameIndex(scene, t);
  float a[3], b[3];
  rotationSamples(scene, channels, p, a, b);
  return interpolateRotationXyz(a[0], a[1], a[2], b[0], b[1], b[2], p.frac);
}

SceneVector iffRotationAt(const IffScene* scene, const IffChannelRef* channels, float t) {
  IffFramePosition p = iffFrameIndex(scene, t);
  float a[3], b[3];
  rotationSamples(scene, channels, p, a, b);
  return interpolateRotationHpb(a[0], a[1], a[2], b[0], b[1], b[2], p.frac);
}

SceneVector interpolateRotationHpb(float h0, float p0, float b0, float h1, float p1, float b1, float fraction) {
  Quaternion q0 = eulerDegToQuat(h0, p0, b0);
  // An item that holds still has the same angles, bit for bit, at both frames.
  const float a[3] = {h0, p0, b0}, b[3] = {h1, p1, b1};
  Quaternion q1 = memcmp(a, b, sizeof a) == 0 ? q0 : eulerDegToQuat(h1, p1, b1);
  return quatToEulerDegPlain(quatSlerp(q0, q1, fraction));
}
