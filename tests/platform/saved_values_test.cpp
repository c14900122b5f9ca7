#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/saved_values.h"

// A dialog's values: kept, changed live, then put back; Changed tells whether anything differs.
TEST(SavedValues, RestoresPlainAtomicAndControlStateAndTellsWhetherAnythingDiffered) {
  int32_t level = 5;
  std::atomic<uint8_t> flag{1};
  std::string name = "a.kvc";
  ctl::Menu_Item item("Menu_CH_D1");
  ctl::Speed_Button edge("SpeedButton_TrigEdge");
  edge.Set_Group_Index(3);
  edge.Set_Allow_All_Up(true);
  int clicks = 0;
  item.On_Click = [&] { ++clicks; };
  edge.On_Click = [&] { ++clicks; };

  Saved_Values saved;
  saved.Keep(level).Keep(flag).Keep(name).Keep_Checked(item).Keep_Down(edge);
  EXPECT_FALSE(saved.Changed());

  level = 7;
  EXPECT_TRUE(saved.Changed());
  level = 5;  // changed and changed back: nothing differs
  EXPECT_FALSE(saved.Changed());

  flag = 0;
  name = "b.kvc";
  item.Set_Checked(true);
  edge.Set_Down(true);
  EXPECT_TRUE(saved.Changed());
  saved.Restore();
  EXPECT_EQ(level, 5);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(name, "a.kvc");
  EXPECT_FALSE(item.Checked());
  EXPECT_FALSE(edge.Down());
  EXPECT_FALSE(saved.Changed());
  EXPECT_EQ(clicks, 0);  // restored through the setters: no handler ran
}

TEST(SavedValues, EachControlKindAloneCountsAsAChange) {
  ctl::Menu_Item item("Menu_X");
  ctl::Speed_Button button("SpeedButton_X");
  button.Set_Group_Index(3);
  button.Set_Allow_All_Up(true);
  Saved_Values by_item, by_button;
  by_item.Keep_Checked(item);
  by_button.Keep_Down(button);
  item.Set_Checked(true);
  EXPECT_TRUE(by_item.Changed());
  EXPECT_FALSE(by_button.Changed());
  button.Set_Down(true);
  EXPECT_TRUE(by_button.Changed());
}
