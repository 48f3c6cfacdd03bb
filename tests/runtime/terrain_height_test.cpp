// Raw height samples become grey levels whose luminance keeps the fraction of a grey step.
#include <gtest/gtest.h>

#include "runtime/terrain.h"

TEST(HeightToRgb, GreyBaseAndFractionRows) {
  const struct {
    double height;
    int r, g, b;
  } cases[] = {
      {0, 0, 0, 0},         {65535, 250, 250, 250}, {100, 1, 0, 1},  {131, 1, 0, 2},
      {200, 0, 1, 2},       {262, 1, 1, 1},         {1000, 3, 4, 5}, {65500, 252, 249, 249},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    int r, g, b;
    heightToRgb(c.height, 65535.0, &r, &g, &b);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
}

TEST(HeightToRgb, ThresholdsAreInclusive) {
  int r, g, b;
  heightToRgb(0.95, 250.0, &r, &g, &b);  // frac exactly 0.95: the top row
  EXPECT_EQ(r + g + b, 3);
  heightToRgb(0.0599, 250.0, &r, &g, &b);  // just below the last row: nothing added
  EXPECT_EQ(r + g + b, 0);
  heightToRgb(0.06, 250.0, &r, &g, &b);
  EXPECT_EQ(b, 1);
}

TEST(HeightToRgb, LuminanceRisesWithEverySample) {
  // The terrain builder reads 0.3 R + 0.59 G + 0.11 B: it must never fall as samples rise.
  double last = -1.0;
  for (int h = 0; h <= 65535; h += 7) {
    int r, g, b;
    heightToRgb(h, 65535.0, &r, &g, &b);
    double lum = 0.3 * r + 0.59 * g + 0.11 * b;
    EXPECT_GE(lum, last - 1e-9) << h;
    last = lum;
  }
}
