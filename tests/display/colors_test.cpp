#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "window_state/colors.h"

namespace {

// Restores the table after each test: it is program-wide state.
class ScreenColors : public ::testing::Test {
 protected:
  void TearDown() override { Screen_Colors = saved_; }
  std::array<int32_t, Screen_Color_Count> saved_ = Screen_Colors;
};

void Expect_Followers_Match() {
  const int pairs[][2] = {{15, 2}, {16, 3}, {17, 0}, {18, 1}, {19, 4}, {20, 5}, {21, 2}, {22, 13}};
  for (const auto& p : pairs) EXPECT_EQ(Screen_Colors[p[0]], Screen_Colors[p[1]]) << "entry " << p[0];
}

TEST_F(ScreenColors, NamesReferToTheirEntries) {
  Color_Grid = 0x123456;
  EXPECT_EQ(Screen_Colors[9], 0x123456);
  Screen_Colors[22] = 0x654321;
  EXPECT_EQ(Color_AA_Xp, 0x654321);
  EXPECT_EQ(&Color_CH_A1, &Screen_Colors[0]);
  EXPECT_EQ(&Color_Extra_Info, &Screen_Colors[14]);
  EXPECT_EQ(&Color_NA_Ampl, &Screen_Colors[15]);
}

TEST_F(ScreenColors, PresetsWriteEveryEntryButTheSpare) {
  Screen_Colors.fill(0x777777);
  Apply_Color_Preset(Color_Preset::Set);
  const std::pair<int32_t*, int32_t> set[] = {
      {&Color_CH_A1, 0x00FF00},  {&Color_CH_A2, 0x00FFFF},     {&Color_CH_D1, 0xFFFF00},
      {&Color_CH_D2, 0x8CDAFF},  {&Color_CH_D3, 0x0080FF},     {&Color_CH_D4, 0xFF8000},
      {&Color_Background, 0x2D0000}, {&Color_Border, 0x000000}, {&Color_Markers, 0x808080},
      {&Color_Grid, 0x800000},   {&Color_Grid_Frame, 0xC08000}, {&Color_Trig_Pos, 0x808000},
      {&Color_FFT, 0xFF00FF},    {&Color_Extra_Info, 0xC08000}, {&Color_NA_Ampl, 0xFFFF00},
      {&Color_AA_SWR, 0x00FF00}, {&Color_AA_Rp, 0xFFFF00},      {&Color_AA_Xp, 0xFF00FF}};
  for (const auto& [entry, value] : set) EXPECT_EQ(*entry, value) << entry - Screen_Colors.data();
  Expect_Followers_Match();
  EXPECT_EQ(Screen_Colors[Color_Index::Spare], 0x777777);

  Apply_Color_Preset(Color_Preset::BW);
  const std::set<int> white = {6, 7}, others = {8, 9, 11, 12};
  for (int i = 0; i < Screen_Color_Count; ++i) {
    if (white.count(i)) {
      EXPECT_EQ(Screen_Colors[i], 0xFFFFFF) << i;
    } else if (!others.count(i)) {
      EXPECT_EQ(Screen_Colors[i], 0x020202) << i;
    }
  }
  EXPECT_EQ(Color_Markers, 0x505050);
  EXPECT_EQ(Color_Grid, 0xD0D0D0);
  EXPECT_EQ(Color_Trig_Pos, 0x606060);
  EXPECT_EQ(Screen_Colors[Color_Index::Spare], 0x777777);
}

TEST_F(ScreenColors, ChoosingAColourSetsItsFollowersOnly) {
  Apply_Color_Preset(Color_Preset::BW);
  ASSERT_TRUE(Set_Screen_Color(Color_Index::CH_D1, 0x112233));
  EXPECT_EQ(Color_CH_D1, 0x112233);
  EXPECT_EQ(Color_NA_Ampl, 0x112233);
  EXPECT_EQ(Color_AA_Rp, 0x112233);
  EXPECT_EQ(Color_NA_Phase, 0x020202);
  ASSERT_TRUE(Set_Screen_Color(Color_Index::FFT, 0x445566));
  EXPECT_EQ(Color_AA_Xp, 0x445566);
  ASSERT_TRUE(Set_Screen_Color(Color_Index::Grid, 0x0000AA));
  Expect_Followers_Match();

  // Followers, the spare and unknown indexes cannot be chosen.
  const auto before = Screen_Colors;
  for (int index : std::initializer_list<int>{-1, Color_Index::Spare, Color_Index::NA_Ampl, Color_Index::AA_Xp, 23})
    EXPECT_FALSE(Set_Screen_Color(index, 0x010101)) << index;
  EXPECT_EQ(Screen_Colors, before);
}

TEST_F(ScreenColors, RefillCopiesLeadersAfterReading) {
  for (const Stored_Color& s : Stored_Colors) Screen_Colors[s.index] = 0x100000 + s.index;
  Refill_Follower_Colors();
  Expect_Followers_Match();
}

TEST(StoredColors, FourteenKeysOneEachForTheChosenEntries) {
  std::set<std::string> keys;
  std::set<int> indexes;
  for (const Stored_Color& s : Stored_Colors) {
    keys.insert(s.key);
    indexes.insert(s.index);
  }
  EXPECT_EQ(keys.size(), 14u);
  EXPECT_EQ(indexes, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14}));
  EXPECT_TRUE(keys.count("Grid_Frame") && keys.count("Extra_Info") && keys.count("CH_D4"));
}

TEST(BlendColor, MixesEachByteTowardsTheSecondColour) {
  const struct { int32_t c0, c1; double k; int32_t want; } cases[] = {
      {0x00FF00, 0x2D0000, 1, 0x00FF00},         // k = 1: the first colour
      {0x00FF00, 0x2D0000, 2, 0x167F00},         // midpoint, truncated
      {0x0000FF, 0x000000, 2, 0x00007F},
      {0x000000, 0x0000FF, 2, 0x00007F},         // 255 - 127.5 truncates to 127
      {0x00FF00, 0x2D0000, 1e9, 0x2C0000},       // approaches c1 from below: trunc(44.99...)
      {0x7F00FF, 0x000000, 4, 0x1F003F},
      {static_cast<int32_t>(0xFF102030), 0x00102030, 3, 0x102030},  // top byte dropped
      {0x000080, 0x000040, 0.5, 0x0000C0},       // k below 1 extrapolates ...
      {0x0000FF, 0x000000, 0.5, 0x0000FF},       // ... and is clamped to a byte
      {0x000000, 0x0000FF, 0.5, 0x000000},
      {0x000000, 0x0000FF, 0, 0x000000},         // k = 0: -inf clamps
      {0x102030, 0x102030, 0, 0x102030},         // 0 / 0 takes c1's byte
      {0x102030, 0x405060, NAN, 0x405060},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Blend_Color(c.c0, c.c1, c.k), c.want) << std::hex << c.c0 << " " << c.c1 << " k " << c.k;
}

TEST(SwapRB, ExchangesRedAndBlueAndKeepsTheRest) {
  EXPECT_EQ(Swap_RB(0x00112233u), 0x00332211u);
  EXPECT_EQ(Swap_RB(0xAB0000FFu), 0xABFF0000u);
  EXPECT_EQ(Swap_RB(Swap_RB(0x12345678u)), 0x12345678u);
}

}  // namespace
