// Mesh viewer input rules: drag, arrow keys and wheel against turn and camera distance,
// and the looping animation clock.
#include <gtest/gtest.h>

#include "player/mesh_view_state.h"

namespace {

// Builds a view from an input with nothing pressed, so the first step sees no wheel change and no
// drag; frames and now set up the animation loop.
MeshViewState begin(float depth, int frames = 1, uint32_t now = 0) {
  MeshViewInput none{};
  MeshViewState view;
  beginMeshViewState(&view, depth, &none, frames, now);
  return view;
}

// The numbers fit z = -1.5 r: depth 4 gives z -6, and a flat mesh falls back to r 20, which puts
// it at z -30.
TEST(MeshViewState, StartsInFrontOfTheMesh) {
  MeshViewState flat = begin(0.0f);  // a flat mesh has no depth
  EXPECT_FLOAT_EQ(flat.r, 20.0f);
  EXPECT_FLOAT_EQ(flat.z, -30.0f);
  MeshViewState deep = begin(4.0f);
  EXPECT_FLOAT_EQ(deep.z, -6.0f);
  EXPECT_FLOAT_EQ(deep.rotX, 0.0f);
  EXPECT_FLOAT_EQ(deep.rotY, 0.0f);
}

TEST(MeshViewState, DraggingTurnsOnlyWithTheLeftButtonAlone) {
  struct Case {
    bool left, right;
    float rotY, rotX;
  } cases[] = {
      {true, false, -5.0f, 2.0f},  // 10 px right, 4 px up
      {true, true, 0.0f, 0.0f},    // both buttons: nothing
      {false, true, 0.0f, 0.0f},
      {false, false, 0.0f, 0.0f},
  };
  // Each case starts from a fresh view, so a rotation from one button combination never carries
  // into the next.
  for (const Case& c : cases) {
    MeshViewState view = begin(10.0f);
    MeshViewInput in{};
    in.leftButton = c.left;
    in.rightButton = c.right;
    in.mouseX = 100;
    in.mouseY = 100;
    EXPECT_EQ(stepMeshViewState(&view, &in), 0);  // the first frame only records the cursor
    in.mouseX = 110;
    in.mouseY = 96;
    // With the left button alone, 10 px right and 4 px up give rotY -5 and rotX 2: half a degree
    // per pixel, both signs opposite to the cursor's motion.
    int changes = stepMeshViewState(&view, &in);
    EXPECT_FLOAT_EQ(view.rotY, c.rotY) << c.left << c.right;
    EXPECT_FLOAT_EQ(view.rotX, c.rotX) << c.left << c.right;
    EXPECT_EQ(changes, c.rotY != 0.0f ? MESH_VIEW_TURNED : 0);
  }
}

TEST(MeshViewState, ReleasingEndsTheDragSoTheNextPressStartsAfresh) {
  MeshViewState view = begin(10.0f);
  MeshViewInput in{};
  in.leftButton = true;
  in.mouseX = 50;
  stepMeshViewState(&view, &in);
  in.leftButton = false;
  in.mouseX = 200;
  stepMeshViewState(&view, &in);
  in.leftButton = true;
  stepMeshViewState(&view, &in);  // a new drag from 200, not a jump from 50
  EXPECT_FLOAT_EQ(view.rotY, 0.0f);
  in.mouseX = 202;
  stepMeshViewState(&view, &in);
  // Two pixels from the new start at 200 give -1, the same half degree per pixel.
  EXPECT_FLOAT_EQ(view.rotY, -1.0f);
}

TEST(MeshViewState, ArrowKeysTurnAndMove) {
  MeshViewState view = begin(8.0f);
  MeshViewInput in{};
  in.keyLeft = true;
  in.keyRight = true;  // left wins
  in.keyUp = true;
  // Each frame with a turn key held moves rotY by one degree, so 40 frames give 40; up makes r
  // larger, taking z from -12 to -20.
  for (int i = 0; i < 40; i++) EXPECT_EQ(stepMeshViewState(&view, &in), MESH_VIEW_TURNED | MESH_VIEW_MOVED);
  EXPECT_FLOAT_EQ(view.rotY, 40.0f);
  EXPECT_NEAR(view.z, -20.0f, 1e-4);  // 40 frames of up: r farther
  in = MeshViewInput{};
  in.keyRight = true;
  in.keyDown = true;
  stepMeshViewState(&view, &in);
  EXPECT_FLOAT_EQ(view.rotY, 39.0f);
  EXPECT_NEAR(view.z, -19.8f, 1e-4);
}

TEST(MeshViewState, WheelNotchesMoveNearerByTheirCount) {
  MeshViewInput start{};
  start.wheel = 3.0f;  // the sum is never reset: only changes count
  MeshViewState view;
  beginMeshViewState(&view, 10.0f, &start, 1, 0);
  MeshViewInput in = start;
  EXPECT_EQ(stepMeshViewState(&view, &in), 0);
  in.wheel = 5.0f;
  EXPECT_EQ(stepMeshViewState(&view, &in), MESH_VIEW_MOVED);
  // Going from 3 to 5 is two whole notches; each moves z nearer by r / 20, here 0.5, so -15
  // becomes -14.
  EXPECT_FLOAT_EQ(view.z, -15.0f + 1.0f);
  in.wheel = 5.5f;  // within the same whole notch
  EXPECT_EQ(stepMeshViewState(&view, &in), 0);
  in.wheel = 4.0f;
  // Going from 5 back to 4 is one notch the other way, so z ends 0.5 farther.
  stepMeshViewState(&view, &in);
  EXPECT_FLOAT_EQ(view.z, -14.0f - 0.5f);
}

TEST(MeshViewState, AnimationLoopsAtThirtyFramesPerSecond) {
  MeshViewState view = begin(1.0f, 61, 500);
  EXPECT_FLOAT_EQ(meshViewFrameOffset(&view, 500), 0.0f);
  EXPECT_FLOAT_EQ(meshViewFrameOffset(&view, 1500), 30.0f);
  EXPECT_FLOAT_EQ(meshViewFrameOffset(&view, 500 + 2033), 0.0f);  // 61 * 1000 / 30
  // At 2032 ms the offset is 2032 * 30 / 1000 = 60.96 frames, just before the loop wraps.
  EXPECT_NEAR(meshViewFrameOffset(&view, 500 + 2032), 60.96f, 1e-4);
  EXPECT_FLOAT_EQ(meshViewFrameOffset(&view, 500 + 2033 + 1000), 30.0f);
  MeshViewState still = begin(1.0f, 1);
  // A one-frame mesh has nothing to animate, so its offset stays 0 at any time.
  EXPECT_FLOAT_EQ(meshViewFrameOffset(&still, 123456), 0.0f);
}

}  // namespace
