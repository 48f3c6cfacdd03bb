// Timeline decisions on the part clock: when the next part is due, what extras and faders do.
#include <gtest/gtest.h>

#include <memory>

#include "player/demo_timeline_rules.h"

namespace {

TEST(DemoTimelineRules, NextPartIsDueAtItsTime) {
  std::unique_ptr<DemoScript> s(new DemoScript{});
  s->partCount = 3;
  s->parts[0].time = -1;  // no "time" key: due at once
  s->parts[1].time = 41000;
  s->parts[2].time = 22000;
  EXPECT_TRUE(nextPartDue(s.get(), -1, 0));
  EXPECT_FALSE(nextPartDue(s.get(), 0, 40999));
  EXPECT_TRUE(nextPartDue(s.get(), 0, 41000));
  EXPECT_FALSE(nextPartDue(s.get(), 1, 21999));
  EXPECT_TRUE(nextPartDue(s.get(), 1, 22000));
  EXPECT_FALSE(nextPartDue(s.get(), 2, 1 << 30));  // nothing after the last part
}

TEST(DemoTimelineRules, ExtraWindowShowsEvaluatesAndHides) {
  struct Case {
    int32_t visible, t;
    int actions;
  } cases[] = {
      {0, 13999, 0},
      {0, 14000, EXTRA_SHOW | EXTRA_EVALUATE},  // shown and evaluated on the same pass
      {1, 14000, EXTRA_EVALUATE},
      {1, 20999, EXTRA_EVALUATE},
      {1, 21000, EXTRA_HIDE},  // moved away at the first frame past its window
      {0, 21000, 0},
      {0, 30000, 0},           // a frame that jumps over the whole window shows nothing
      {1, 100, EXTRA_EVALUATE},  // visible before its window (a part clock reset): still evaluated
  };
  for (const Case& c : cases) {
    DemoExtra e{};
    e.time = 14000;
    e.length = 7000;
    e.visible = c.visible;
    EXPECT_EQ(extraActions(&e, c.t), c.actions) << "visible " << c.visible << " t " << c.t;
  }
  DemoExtra empty{};  // length 0: never on screen
  empty.time = 50;
  EXPECT_EQ(extraActions(&empty, 50), 0);
}

TEST(DemoTimelineRules, FaderActsOnceInItsWindow) {
  struct Case {
    int32_t active, done, t;
    int action;
  } cases[] = {
      {0, 0, 999, FADER_NONE},
      {0, 0, 1000, FADER_START},
      {1, 0, 2000, FADER_NONE},
      {1, 0, 3999, FADER_NONE},
      {1, 0, 4000, FADER_END},
      {0, 1, 1500, FADER_NONE},  // cut off by a later fader: never again
      {0, 0, 4000, FADER_NONE},  // its window passed unseen
  };
  for (const Case& c : cases) {
    DemoFader f{};
    f.time = 1000;
    f.length = 3000;
    f.active = c.active;
    f.done = c.done;
    EXPECT_EQ(faderAction(&f, c.t), c.action) << c.active << c.done << " t " << c.t;
  }
}

TEST(DemoTimelineRules, LocalTimesStayWithinRange) {
  EXPECT_EQ(localTime(22000, 41000), -19000);
  EXPECT_EQ(localTime(5, INT32_MIN), INT32_MAX);
  EXPECT_EQ(localTime(-5, INT32_MAX), INT32_MIN);
}

TEST(DemoTimelineRules, HugeLengthsDoNotWrapIntoThePast) {
  DemoExtra e{};
  e.time = 1000;
  e.length = 0x7FFFFFFF;
  EXPECT_EQ(extraActions(&e, 2000), EXTRA_SHOW | EXTRA_EVALUATE);
  DemoFader f{};
  f.time = 1000;
  f.length = 0x7FFFFFFF;
  EXPECT_EQ(faderAction(&f, 2000), FADER_START);
}

}  // namespace
