// iff_sampling: turns a scene time into the two frames around it and samples IFF channels
// there: one value, three values, or three rotation channels (radians) blended through
// quaternions. Values come through the scene's run index. Needs: iff_model, iff_run_index,
// rotation.
#pragma once

#include <cstdint>

#include "scene/iff_model.h"
#include "scene/rotation.h"

#define RADIANS_TO_DEGREES 57.29577951308232

// Two neighbouring frame indices and the fraction between them.
struct IffFramePosition {
  int32_t i0, i1;
  float frac;
};

// The frame position of time t (milliseconds), clamped to the scene's frames.
IffFramePosition iffFrameIndex(const IffScene* scene, float t);

float iffScalarAt(const IffScene* scene, IffChannelRef channel, float t);
SceneVector iffVectorAt(const IffScene* scene, const IffChannelRef* channels, float t);
// The same at a frame position worked out once for many channels of one time.
float iffScalarAtFrame(const IffScene* scene, IffChannelRef channel, IffFramePosition p);
SceneVector iffVectorAtFrame(const IffScene* scene, const IffChannelRef* channels, IffFramePosition p);
// Channels heading, pitch, bank; results in degrees (parameter code 5 and code 25).
SceneVector iffRotationXyzAt(const IffScene* scene, const IffChannelRef* channels, float t);
SceneVector iffRotationAt(const IffScene* scene, const IffChannelRef* channels, float t);

// Node rotation between two heading/pitch/bank samples in degrees.
SceneVector interpolateRotationHpb(float h0, float p0, float b0, float h1, float p1, float b1, float fraction);

// A float truncated toward zero, or INT32_MIN (what the x86 conversion gives) when it does not
// fit or is not a number.
int32_t truncateToInt32(double value);
