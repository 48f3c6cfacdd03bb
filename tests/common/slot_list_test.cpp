// Id-indexed lists: capacity, double add, removal of empty ids and their messages.
#include <gtest/gtest.h>

#include "common/slot_list.h"
#include "platform/message_output.h"

namespace {

// Checks a list whose ids run from 0 to one less than its capacity: an add outside that range or
// onto a taken id returns -1, with a message box for a too large or taken id, and keeps the first
// record. Look-ups of empty or outside ids return null silently, removing an empty id inside the
// range reports it while outside ids are ignored, and a removed id can be added again.
TEST(SlotList, AddsUpToCapacityAndRefusesBeyond) {
  SlotList* list = createSlotList(1000);
  ASSERT_NE(list, nullptr);
  int record = 7;
  EXPECT_EQ(slotListAdd(list, 999, &record), 0);
  EXPECT_EQ(slotListGet(list, 999), &record);
  int before = messageBoxCount();
  EXPECT_EQ(slotListAdd(list, 1000, &record), -1);
  EXPECT_EQ(messageBoxCount(), before + 1);
  EXPECT_STREQ(lastMessageBoxText(), "fail to add to list id=1000 > max\n");
  EXPECT_EQ(slotListAdd(list, -1, &record), -1);  // would write before the array
  EXPECT_EQ(slotListGet(list, 1000), nullptr);
}

TEST(SlotList, SecondAddKeepsFirstRecord) {
  SlotList* list = createSlotList(50);
  int first = 1, second = 2;
  EXPECT_EQ(slotListAdd(list, 5, &first), 0);
  EXPECT_EQ(slotListAdd(list, 5, &second), -1);
  EXPECT_STREQ(lastMessageBoxText(), "fail to add to list id=5 already added\n");
  EXPECT_EQ(slotListGet(list, 5), &first);
  EXPECT_EQ(slotListAdd(list, 49, &second), 0);
  // A capacity of 50 takes ids 0 to 49, so 49 is accepted and 50 refused.
  EXPECT_EQ(slotListAdd(list, 50, &second), -1);
}

TEST(SlotList, GetAndRemove) {
  SlotList* list = createSlotList(10);
  int record = 3;
  int before = messageBoxCount();
  EXPECT_EQ(slotListGet(list, 4), nullptr);
  EXPECT_EQ(slotListGet(list, 10), nullptr);
  EXPECT_EQ(slotListGet(list, -3), nullptr);
  EXPECT_EQ(messageBoxCount(), before);  // look-ups are silent

  slotListRemove(list, 4);
  EXPECT_STREQ(lastMessageBoxText(), "fail to remove from list id=4 not added\n");
  before = messageBoxCount();
  slotListRemove(list, 10);  // outside: ignored without a message
  slotListRemove(list, -1);
  EXPECT_EQ(messageBoxCount(), before);

  slotListAdd(list, 4, &record);
  slotListRemove(list, 4);
  EXPECT_EQ(slotListGet(list, 4), nullptr);
  EXPECT_EQ(slotListAdd(list, 4, &record), 0);  // the id can be used again
}

}  // namespace
