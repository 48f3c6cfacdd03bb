// Which display modes the screen-mode dialog lists, in what order and with which selected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen_mode_rules.h"

namespace {

// Copies the first `count` label pointers into strings so whole lists can be compared at once.
std::vector<std::string> labels(const ScreenModeList& list) {
  return std::vector<std::string>(list.labels, list.labels + list.count);
}

TEST(ScreenModeRules, RecommendedModeAtTwoRatesIsListedOnceAndSelected) {
  // Nine modes in, five out: 640 x 480 is too narrow, the 8-bit mode is dropped, and 1280 x 720 at
  // 50 and 1024 x 768 32 at 60 repeat a mode already seen at another rate. Labels pad the width
  // and height to four places.
  const DisplayMode modes[] = {
      {1920, 1080, 32, 60}, {1280, 720, 32, 60}, {640, 480, 32, 60},  {1280, 720, 32, 50},
      {1024, 768, 32, 75},  {1024, 768, 16, 60}, {800, 600, 8, 60},   {720, 576, 32, 50},
      {1024, 768, 32, 60},
  };
  DisplayMode desktop{1920, 1080, 32, 60};
  ScreenModeList list;
  buildScreenModeList(modes, 9, &desktop, &list);
  EXPECT_EQ(labels(list), (std::vector<std::string>{
                              " 720 x  576 32 Bits",
                              "1024 x  768 16 Bits",
                              "1024 x  768 32 Bits",
                              "1280 x  720 32 Bits (recommended)",
                              "1920 x 1080 32 Bits",
                          }));
  // Index 3 is the recommended 1280 x 720 32-bit mode, which is selected over the 1920 x 1080
  // desktop mode.
  ASSERT_EQ(list.selected, 3);
  // The first of the two rates enumerated is the one kept.
  EXPECT_EQ(list.modes[3].frequency, 60);
  // 1024 x 768 at 32 bits came in at 75 before 60, so 75 is the rate kept.
  EXPECT_EQ(list.modes[2].frequency, 75);
}

TEST(ScreenModeRules, DesktopModeIsSelectedWithoutRecommendedOne) {
  const DisplayMode modes[] = {{1280, 1024, 32, 60}, {1024, 768, 32, 60}, {1280, 720, 16, 60}};
  // The desktop's rate is 0 while the matching mode's is 60, yet it is still selected; the 16-bit
  // 1280 x 720 mode gets no recommendation.
  DisplayMode desktop{1280, 1024, 32, 0};
  ScreenModeList list;
  buildScreenModeList(modes, 3, &desktop, &list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.selected, 2);
  EXPECT_STREQ(list.labels[2], "1280 x 1024 32 Bits");
  // Sorted by width before height: 1024 x 768, then 1280 x 720, then 1280 x 1024.
  EXPECT_STREQ(list.labels[1], "1280 x  720 16 Bits");

  DisplayMode elsewhere{1600, 900, 32, 0};
  buildScreenModeList(modes, 3, &elsewhere, &list);
  // With no recommended mode and no match for the desktop, the selection is -1.
  EXPECT_EQ(list.selected, -1);
}

TEST(ScreenModeRules, NothingWideEnoughListsNothing) {
  // 640 and 719 are both too narrow, and 1024 x 768 is excluded only because it has 8 bits, so
  // none remains.
  const DisplayMode modes[] = {{640, 480, 32, 60}, {719, 1000, 32, 60}, {1024, 768, 8, 60}};
  DisplayMode desktop{640, 480, 32, 60};
  ScreenModeList list;
  buildScreenModeList(modes, 3, &desktop, &list);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.selected, -1);
}

TEST(ScreenModeRules, TableKeepsAtMostItsSize) {
  std::vector<DisplayMode> modes;
  // 250 modes of distinct widths; the table keeps the first SCREEN_MODE_TABLE_SIZE of them, which
  // the last kept width, 800 + size - 1, confirms.
  for (int i = 0; i < 250; i++) modes.push_back({800 + i, 600, 32, 60});
  ScreenModeList list;
  // A null desktop is accepted; nothing can match it.
  buildScreenModeList(modes.data(), 250, nullptr, &list);
  EXPECT_EQ(list.count, SCREEN_MODE_TABLE_SIZE);
  EXPECT_EQ(list.modes[SCREEN_MODE_TABLE_SIZE - 1].width, 800 + SCREEN_MODE_TABLE_SIZE - 1);
}

TEST(ScreenModeRules, SortOrder) {
  // The cases show the order: width, then height, then bits, then rate. For example c comes before
  // d because 1024 is narrower than 1280, even though its height is greater.
  const DisplayMode a{1024, 768, 32, 60}, b{1024, 768, 32, 75}, c{1024, 800, 16, 60},
      d{1280, 600, 16, 60}, e{1024, 768, 16, 85};
  EXPECT_LT(compareDisplayModes(&a, &b), 0);
  EXPECT_LT(compareDisplayModes(&b, &c), 0);
  EXPECT_LT(compareDisplayModes(&c, &d), 0);
  EXPECT_LT(compareDisplayModes(&e, &a), 0);
  EXPECT_EQ(compareDisplayModes(&a, &a), 0);
  EXPECT_GT(compareDisplayModes(&d, &a), 0);
}

}  // namespace
