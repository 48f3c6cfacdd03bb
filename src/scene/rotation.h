// rotation: heading/pitch/bank samples turned into quaternions, blended along the great arc
// and turned back into angles, either as the engine node expects them or in the samples' order.
// Pure functions; no engine or scene model needed.
#pragma once

// Three floats: a position, a scale, a colour (r, g, b) or three angles in degrees.
struct SceneVector {
  float x, y, z;
};

// A rotation quaternion; w is the scalar part.
struct Quaternion {
  float x, y, z, w;
};

// qZ(z) * qY(y) * qX(x) from degrees, in single precision, divided by its squared length.
Quaternion eulerDegToQuat(float x, float y, float z);

// Spherical blend from q1 (t = 0) to q2 (t = 1) the short way round; not normalised.
Quaternion quatSlerp(Quaternion q1, Quaternion q2, float t);

// Angles (a, b, c) in degrees with q = qY(a) * qX(b) * qZ(c): the engine node's rotation.
SceneVector quatToEulerDegPlain(Quaternion q);

// Angles (o0, o1, o2) in degrees with q = qZ(o0) * qY(o1) * qX(o2).
SceneVector quatToEulerDeg(Quaternion q);

// Node rotation between samples a and b (heading, pitch, bank in degrees) at fraction t.
SceneVector interpolateRotationNode(float a0, float a1, float a2, float b0, float b1, float b2, float t);

// Rotation between samples a and b at fraction t, as angles in the samples' own order.
SceneVector interpolateRotationXyz(float a0, float a1, float a2, float b0, float b1, float b2, float t);
