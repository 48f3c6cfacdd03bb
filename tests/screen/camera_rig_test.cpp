// The camera follows the rig: position, up vector and target, and the free camera's exception.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "screen/camera_rig.h"
#include "common/engine_singletons.h"
#include "screen/engine_start.h"
#include "screen/frame_render.h"
#include "support/window_harness.h"

namespace {

using irr::core::vector3df;

// The do/while(0) makes the macro act as one statement. actual is evaluated once into v, and its
// source text labels any failure.
#define EXPECT_VEC(actual, x, y, z)                 \
  do {                                              \
    vector3df v = (actual);                         \
    EXPECT_NEAR(v.X, (x), 1e-4) << #actual;         \
    EXPECT_NEAR(v.Y, (y), 1e-4) << #actual;         \
    EXPECT_NEAR(v.Z, (z), 1e-4) << #actual;         \
  } while (0)

TEST(CameraRig, CameraFollowsPositionAndRotation) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(160, 120), 0);

  // With no rotation the camera looks along +Z, with its target one unit ahead of the rig.
  setCameraRigPosition(10, 0, 0);
  EXPECT_VEC(camera->getPosition(), 10, 0, 0);
  EXPECT_VEC(camera->getTarget(), 10, 0, 1);
  EXPECT_VEC(camera->getUpVector(), 0, 1, 0);

  setCameraRigRotation(0, 90, 0);
  EXPECT_VEC(cameraRig->getRotation(), 0, 90, 0);
  EXPECT_VEC(camera->getPosition(), 10, 0, 0);
  EXPECT_VEC(camera->getTarget(), 11, 0, 0);  // looks along +X
  EXPECT_VEC(camera->getUpVector(), 0, 1, 0);

  // A roll turns the up vector.
  setCameraRigRotation(0, 0, 90);
  // Rotations replace rather than add: (0, 0, 90) drops the earlier yaw, so the target returns to
  // +Z while the up vector turns from +Y to −X.
  EXPECT_VEC(camera->getUpVector(), -1, 0, 0);
  EXPECT_VEC(camera->getTarget(), 10, 0, 1);
}

TEST(CameraRig, OffsetMovesTheCameraButNotTheTarget) {
  REQUIRE_DISPLAY();
  ASSERT_EQ(startTestDevice(160, 120), 0);
  setCameraRigPosition(0, 5, 0);
  setCameraRigRotation(0, 90, 0);
  // The offset is in the rig's turned frame, so with yaw 90 a local −2 on Z becomes −2 on world X.
  // The target stays one unit along +X from the rig at (0, 5, 0).
  cameraFollowRig(0, 0, -2);
  EXPECT_VEC(camera->getPosition(), -2, 5, 0);
  EXPECT_VEC(camera->getTarget(), 1, 5, 0);  // from the rig, not from the camera
}

TEST(CameraRig, FreeCameraIgnoresRotationButFollowsPosition) {
  REQUIRE_DISPLAY();
  SetupSettings settings;
  defaultSetupSettings(&settings, 1);
  ASSERT_EQ(startDevice(&settings), 0);
  // The second argument 1 to defaultSetupSettings selects the first-person camera.
  ASSERT_EQ(cameraIsFps, 1);

  setCameraRigPosition(0, 0, 0);
  setCameraRigRotation(0, 90, 0);
  EXPECT_VEC(cameraRig->getRotation(), 0, 90, 0);
  // The rotation leaves the free camera alone.
  EXPECT_VEC(camera->getTarget(), 0, 0, 1);

  setCameraRigPosition(3, 0, 0);
  EXPECT_VEC(camera->getPosition(), 3, 0, 0);
  // The position update uses the rig's current rotation.
  EXPECT_VEC(camera->getTarget(), 4, 0, 0);
}

TEST(CameraRig, FreeCameraUserInputActsAfterTheRigUpdate) {
  REQUIRE_DISPLAY();
  SetupSettings settings;
  defaultSetupSettings(&settings, 1);
  ASSERT_EQ(startDevice(&settings), 0);
  setCameraRigPosition(0, 0, 0);
  renderFrame();
  postKey(irr::KEY_UP, true, false);
  for (int i = 0; i < 10; i++) {
    // The sleeps let the engine timer advance so the camera's animator moves it while the key is
    // held, and device->run delivers the events.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    device->run();
    renderFrame();
  }
  postKey(irr::KEY_UP, false, false);
  EXPECT_GT(camera->getPosition().Z, 1.0f) << "the arrow key moved the camera forward";
  // Setting the rig position afterwards puts the camera back on the rig, overriding what the key
  // did.
  setCameraRigPosition(0, 0, 0);
  EXPECT_VEC(camera->getPosition(), 0, 0, 0);
}

}  // namespace
