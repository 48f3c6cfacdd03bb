// Scene viewer clock: start frame, pause, stepping and winding, looping, the stops at both
// ends and the frame read-out.
#include <gtest/gtest.h>

#include <string>

#include "player/scene_view_state.h"

namespace {

// A scene from frame 0 to 100 at 25 frames per second: 4000 ms.
SceneViewState begin(uint32_t now, uint32_t flags = VIEWER_WRITE_BINARY, int32_t framestart = 0) {
  ViewerOptions options{flags, framestart};
  SceneViewState view;
  beginSceneViewState(&view, now, &options, 0, 25, 4000);
  return view;
}

int32_t pass(SceneViewState* view, uint32_t now, SceneViewKeys keys = {}, int* evaluated = nullptr) {
  int evaluate = 0;
  int32_t t = stepSceneViewState(view, &keys, now, &evaluate);
  if (evaluated) *evaluated = evaluate;
  return t;
}

std::string line(const SceneViewState* view, int32_t t) {
  char text[256];
  formatSceneViewLine(view, t, text, sizeof text);
  return text;
}

TEST(SceneViewState, PlaysToTheEndAndPausesThere) {
  SceneViewState view = begin(10000);
  EXPECT_EQ(pass(&view, 10000), 0);
  EXPECT_EQ(pass(&view, 12500), 2500);
  EXPECT_EQ(pass(&view, 14100), 4000);  // clamped to L, then paused at L
  EXPECT_TRUE(view.paused);
  EXPECT_EQ(view.pausedTime, 4000);
  EXPECT_EQ(pass(&view, 20000), 4000);
  EXPECT_EQ(line(&view, 4000), "Frame=100.00 time=0mn4sec0 millisec=4000");
  EXPECT_EQ(line(&view, 65432), "Frame=1635.80 time=1mn5sec4 millisec=65432");
}

TEST(SceneViewState, LoopingWrapsToTheBeginning) {
  SceneViewState view = begin(0);
  SceneViewKeys enter{};
  enter.enter = true;
  pass(&view, 0, enter);
  EXPECT_TRUE(view.looping);
  pass(&view, 10, enter);  // held: no second toggle
  EXPECT_TRUE(view.looping);
  EXPECT_EQ(pass(&view, 4050), 4000);
  EXPECT_FALSE(view.paused);
  EXPECT_EQ(pass(&view, 4100), 100);
}

TEST(SceneViewState, StartFrameIsClampedToTheScene) {
  struct Case {
    int32_t framestart, t;
  } cases[] = {{50, 2000}, {200, 4000}, {-10, 0}, {0, 0}};
  for (const Case& c : cases) {
    SceneViewState view = begin(1000, VIEWER_WRITE_BINARY | VIEWER_FRAMESTART, c.framestart);
    EXPECT_EQ(pass(&view, 1000), c.t) << c.framestart;
  }
  // Before the clock has run that long, scene time still starts where asked.
  SceneViewState early = begin(5, VIEWER_FRAMESTART, 50);
  EXPECT_EQ(pass(&early, 5), 2000);
}

TEST(SceneViewState, PausedAtTheStartFrameUntilSpace) {
  SceneViewState view = begin(1000, VIEWER_FRAMESTART | VIEWER_PAUSED, 50);
  int evaluated = 0;
  EXPECT_EQ(pass(&view, 1000, {}, &evaluated), 2000);
  EXPECT_TRUE(evaluated);  // the first pass always evaluates
  EXPECT_EQ(pass(&view, 9000, {}, &evaluated), 2000);
  EXPECT_FALSE(evaluated);  // frozen, nothing to evaluate
  SceneViewKeys space{};
  space.space = true;
  pass(&view, 9000, space);
  EXPECT_FALSE(view.paused);
  pass(&view, 9100, space);  // held: stays playing
  EXPECT_FALSE(view.paused);
  EXPECT_EQ(pass(&view, 9500), 2500);
  pass(&view, 9600, space);  // pressed again: pauses at t
  EXPECT_TRUE(view.paused);
  EXPECT_EQ(view.pausedTime, 2600);
}

TEST(SceneViewState, ResumingAtTheEndStartsAgainFromZero) {
  SceneViewState view = begin(0);
  pass(&view, 5000);
  ASSERT_TRUE(view.paused);
  SceneViewKeys space{};
  space.space = true;
  pass(&view, 6000, space);
  EXPECT_FALSE(view.paused);
  EXPECT_EQ(pass(&view, 6300), 300);
}

TEST(SceneViewState, StepsWhilePausedAndWindsWhilePlaying) {
  SceneViewState paused = begin(0, VIEWER_PAUSED);
  SceneViewKeys right{};
  right.right = true;
  right.shift = true;
  int evaluated = 0;
  pass(&paused, 0, right);
  EXPECT_EQ(paused.pausedTime, 50);  // 5 x 10 per frame with Shift
  EXPECT_EQ(pass(&paused, 0, right, &evaluated), 50);
  EXPECT_TRUE(evaluated);  // a changed paused time is evaluated again
  SceneViewKeys both = right;
  both.left = true;  // left also acts when right is held
  both.shift = false;
  pass(&paused, 0, both);
  EXPECT_EQ(paused.pausedTime, 100);

  SceneViewState playing = begin(0);
  pass(&playing, 0, right);  // 100 ms per frame forward
  EXPECT_EQ(pass(&playing, 10), 110);
}

TEST(SceneViewState, WindingBackPastZeroPausesAtZero) {
  SceneViewState view = begin(1000);
  SceneViewKeys left{};
  left.left = true;
  left.shift = true;
  pass(&view, 1050, left);  // t 50, then start moves 100 ms later than the clock allows
  EXPECT_TRUE(view.paused);
  EXPECT_EQ(view.pausedTime, 0);
  EXPECT_EQ(pass(&view, 1060), 0);
  // Stepping back while paused stops at 0 too.
  pass(&view, 1070, left);
  EXPECT_EQ(view.pausedTime, 0);
}

TEST(SceneViewState, SceneWithoutFrameRateStaysAtZero) {
  ViewerOptions options{VIEWER_FRAMESTART, 30};
  SceneViewState view;
  beginSceneViewState(&view, 100, &options, 12, 0, 0);
  EXPECT_EQ(pass(&view, 100), 0);
  EXPECT_EQ(pass(&view, 5000), 0);
  EXPECT_EQ(line(&view, 0), "Frame=12.00 time=0mn0sec0 millisec=0");
}

}  // namespace
