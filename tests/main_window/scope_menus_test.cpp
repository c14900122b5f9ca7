// The probe, sampling, record-length, frequency-meter and WPS menus through the user's path, and
// the captions of the user-defined probes.
#include <gtest/gtest.h>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "main_window/main_window_fixture.h"
#include "main_window/menus/scope_menus.h"
#include "platform/numbers.h"

namespace {

class Scope_Menus : public Main_Window_Test {
 protected:
  // Only Settings_Changed is lowered, after the setup, because the tests here ask just whether a
  // click applies and not whether it redraws.
  void SetUp() override {
    Main_Window_Test::SetUp();
    Setup_Interface(*f);
    Controls_To_Settings(*f);
    Settings_Changed = 0;
  }
};

TEST_F(Scope_Menus, EachRadioItemChecksItselfAndApplies) {
  const std::vector<std::vector<ctl::Menu_Item TMFrm::*>> groups = {
      {&TMFrm::Menu_Smpl_2000, &TMFrm::Menu_Smpl_5000, &TMFrm::Menu_Smpl_10000,
       &TMFrm::Menu_Smpl_20000, &TMFrm::Menu_Smpl_Max},
      {&TMFrm::Menu_FM_Off, &TMFrm::Menu_FM_Freq, &TMFrm::Menu_FM_Period},
      {&TMFrm::Menu_FM_A1, &TMFrm::Menu_FM_A2, &TMFrm::Menu_FM_D1, &TMFrm::Menu_FM_D2,
       &TMFrm::Menu_FM_D3, &TMFrm::Menu_FM_D4, &TMFrm::Menu_FM_D34, &TMFrm::Menu_FM_TRIG},
      {&TMFrm::Menu_WPS_8, &TMFrm::Menu_WPS_15, &TMFrm::Menu_WPS_24, &TMFrm::Menu_WPS_40,
       &TMFrm::Menu_WPS_NO_LIM},
      {&TMFrm::Menu_A1_x01, &TMFrm::Menu_A1_x1, &TMFrm::Menu_A1_x10, &TMFrm::Menu_A1_x20,
       &TMFrm::Menu_A1_x100, &TMFrm::Menu_A1_Probe_1, &TMFrm::Menu_A1_Probe_2},
  };
  for (const auto& group : groups) {
    for (auto item : group) {
      SCOPED_TRACE((f->*item).Name());
      Settings_Changed = 0;
      (f->*item).User_Click();
      EXPECT_EQ(Settings_Changed, 1);
      // The whole group is compared after each click, so exactly one item may be checked: an
      // earlier one left on would fail as surely as the clicked one left off.
      for (auto other : group) EXPECT_EQ((f->*other).Checked(), other == item);
    }
  }
  // The translation sees the item checked.
  f->Menu_Smpl_10000.User_Click();
  // The test runs no translation of its own here, so the click alone must bring the record length
  // and the register image up to date.
  EXPECT_EQ(Record_Length, 10000);
  f->Menu_WPS_8.User_Click();
  EXPECT_EQ(Device_Register_Image.Get(Reg_Frame_Pacing), 125u);
}

// The level keeps its voltage when the probe factor changes, so its distance from zero is divided
// by the new factor. From x1 to x10 the distance of 4096 becomes 409.6; from x1 to x0.1 it becomes
// 40960, and A2's level lands at 57344.
TEST_F(Scope_Menus, ProbeItemsRescaleTheirChannelsTriggerLevel) {
  Pick_Model(35);
  A1_Zero = 49152;
  Trig_Lev_A1 = 53248;
  f->Menu_A1_x10.User_Click();
  EXPECT_DOUBLE_EQ(A1_Probe_Factor, 10);
  EXPECT_DOUBLE_EQ(Trig_Lev_A1, 49152 + 4096 / 10.0);

  A2_Zero = 16384;
  Trig_Lev_A2 = 20480;
  // On model 35 the generator can feed A2, and switching it on puts that probe at x1. It is off
  // here so that the choice of x0.1 can stand.
  f->Menu_CH_GEN.Set_Checked(false);
  f->Menu_A2_x01.User_Click();
  EXPECT_TRUE(f->Menu_A2_x01.Checked());
  EXPECT_DOUBLE_EQ(Trig_Lev_A2, 16384 + 4096 * 10.0);
}

TEST_F(Scope_Menus, PeakDetectAndHighResolutionExcludeEachOther) {
  f->Menu_SmplPeakDet.User_Click();
  EXPECT_TRUE(f->Menu_SmplPeakDet.Checked());
  f->Menu_Smpl_Hi_Res.User_Click();
  EXPECT_TRUE(f->Menu_Smpl_Hi_Res.Checked());
  EXPECT_FALSE(f->Menu_SmplPeakDet.Checked());
  // High resolution sets bit 6, and bit 7 must be clear once peak detect has given way. A second
  // click clears the checked item, so both may be off.
  EXPECT_TRUE(Device_Register_Image.Bit(Reg_Acq_Mode, 6));
  EXPECT_FALSE(Device_Register_Image.Bit(Reg_Acq_Mode, 7));
  f->Menu_Smpl_Hi_Res.User_Click();
  EXPECT_FALSE(f->Menu_Smpl_Hi_Res.Checked());
  EXPECT_FALSE(f->Menu_SmplPeakDet.Checked());
  EXPECT_EQ(Settings_Changed, 1);
}

TEST_F(Scope_Menus, CounterResetOnlySendsTheOneShotReset) {
  // All check marks under the menu are compared before and after, since the reset is an action and
  // must not disturb the chosen mode or source.
  std::vector<bool> before;
  for (ctl::Menu_Item* m : f->Menu_FreqMeter.Items()) before.push_back(m->Checked());
  FM_Reset_Req = 0;
  f->Menu_FM_RST.User_Click();
  EXPECT_EQ(FM_Reset_Req, 1);
  EXPECT_EQ(Settings_Changed, 1);
  std::vector<bool> after;
  for (ctl::Menu_Item* m : f->Menu_FreqMeter.Items()) after.push_back(m->Checked());
  EXPECT_EQ(after, before);
}

// The attenuation is in tenths of a decibel, and the ratio is 10^(attenuation / 200): 460 gives
// 199.5, shown as x200. A negative value is shown as a gain, so -60 gives 2.00. Ratios keep three
// significant digits up to 100 and no decimals above, which is why 199 gives 9.89 but 200 gives
// 10.0.
TEST(User_Probe_Caption_Test, AttenuationAndRatio) {
  const struct {
    int32_t attenuation;
    const char* comma;
    const char* point;
  } cases[] = {
      {460, "46,0 dB (x200)", "46.0 dB (x200)"},
      {600, "60,0 dB (x1000)", "60.0 dB (x1000)"},
      {-60, "-6,0 dB (Gain 2,00)", "-6.0 dB (Gain 2.00)"},
      {0, "0,0 dB (x1,00)", "0.0 dB (x1.00)"},
      {200, "20,0 dB (x10,0)", "20.0 dB (x10.0)"},
      {199, "19,9 dB (x9,89)", "19.9 dB (x9.89)"},
      {-400, "-40,0 dB (Gain 100)", "-40.0 dB (Gain 100)"},
  };
  // The separator is shared by the whole program, so it is put back at the end. The loop uses
  // EXPECT, not ASSERT, so a failed case still reaches that line.
  const char saved = Decimal_Separator();
  for (const auto& c : cases) {
    Set_Decimal_Separator(',');
    EXPECT_EQ(User_Probe_Caption(c.attenuation), c.comma);
    Set_Decimal_Separator('.');
    EXPECT_EQ(User_Probe_Caption(c.attenuation), c.point);
  }
  Set_Decimal_Separator(saved);
}

TEST_F(Scope_Menus, OpeningOptionsRebuildsBothChannelsUserProbeCaptions) {
  Probe_1_Att = 200;
  Probe_2_Att = -60;
  const char saved = Decimal_Separator();
  Set_Decimal_Separator('.');
  f->Menu_Options.User_Click();
  // The captions were built during the click, so the separator can be restored before they are
  // checked.
  Set_Decimal_Separator(saved);
  EXPECT_EQ(f->Menu_A1_Probe_1.Caption(), "20.0 dB (x10.0)");
  EXPECT_EQ(f->Menu_A2_Probe_1.Caption(), "20.0 dB (x10.0)");
  EXPECT_EQ(f->Menu_A1_Probe_2.Caption(), "-6.0 dB (Gain 2.00)");
  EXPECT_EQ(f->Menu_A2_Probe_2.Caption(), "-6.0 dB (Gain 2.00)");
}

}  // namespace
