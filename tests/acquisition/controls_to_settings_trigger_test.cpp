// Trigger, run and roll bits, frame pacing, thresholds, frequency meter and drawing mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "acquisition/clbr.h"
#include "controls_fixture.h"

namespace {

using Trigger = Controls_Pass;

// The expected window is the level divided by 256 and rounded, plus and minus a band chosen by
// Trig_Hyst, held within 1 to 255. Level 1000 with setting 2 gives 3.9, so code 4 and a band of 3:
// 1 to 7. The centre is limited before the band is applied, so 70000 becomes 255 and its low side
// 247. NaN falls back to the middle code, 128.
TEST_F(Trigger, LevelWindowsAroundTheLevelStayInsideTheByte) {
  struct Case {
    double level;
    int32_t hyst;
    bool analyser;
    uint64_t low, high;
  };
  const Case cases[] = {
      {32768, 4, false, 112, 144},  // "1 Div" of noise reject: 16 codes each way
      {100, 3, false, 1, 8},        // never 0 or wrapped at the bottom
      {70000, 3, false, 247, 255},  // above the screen
      {65535, 0, false, 255, 255},
      {-500, 9, false, 1, 56},
      {std::numeric_limits<double>::quiet_NaN(), 2, false, 125, 131},
      {1000, 2, true, 125, 131},  // the analysers trigger in the middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Trig_Lev_A1 = c.level;
    Trig_Hyst = c.hyst;
    F().Menu_NA.Set_Checked(c.analyser);
    Pass();
    EXPECT_EQ(Reg(Reg_A1_Trig_Low), c.low);
    EXPECT_EQ(Reg(Reg_A1_Trig_High), c.high);
  }
  // A2 has no analyser override; a noise-reject setting out of range keeps the last band.
  Trig_Lev_A2 = 1000;
  // The last row ran with setting 2, whose band is 3, so that is the band 42 must leave in place;
  // reordering the rows changes this expectation. Menu_NA is also still checked here, which is
  // what shows that A2 keeps following its own level.
  Trig_Hyst = 42;
  Pass();
  EXPECT_EQ(Trig_Band, 3);
  EXPECT_EQ(Reg(Reg_A2_Trig_Low), 1u);
  EXPECT_EQ(Reg(Reg_A2_Trig_High), 7u);
}

TEST_F(Trigger, ControlByteFromSourceEdgeAutoStrobeAndSampling) {
  struct Case {
    const char* what;
    int32_t src;
    bool edge, auto_on, peak, hi_res, analyser;
    Button_Of time;
    // In the mode byte the low bits carry the source, 0x10 the falling edge, 0x20 auto, 0x40
    // averaging and 0x80 peak detection, so D2 falling is 0x10 + 3 = 0x13. The analyser row has
    // peak detection checked yet expects 0x40 in its place, and source 7 is sent as 0.
    uint64_t mode, sampling;  // 0xFF01, 0xFF04
  };
  using M = TMFrm_Controls;
  const Case cases[] = {
      {"A1 rising, auto", 0, false, true, false, false, false, &M::SpeedButton_1mS, 0x20, 0},
      {"D2 falling", 3, true, false, false, false, false, &M::SpeedButton_1mS, 0x13, 0},
      {"peak detect", 0, false, false, true, false, false, &M::SpeedButton_1mS, 0x80, 0},
      {"peak detect at 5 ns", 0, false, false, true, false, false, &M::SpeedButton_1uS, 0x00, 0},
      {"averaging", 1, false, false, false, true, false, &M::SpeedButton_1mS, 0x41, 0},
      {"analyser", 0, false, false, true, false, true, &M::SpeedButton_1mS, 0x40, 0x04},
      {"strobe sets auto", 0, false, false, false, false, false, &M::SpeedButton_10nS, 0x20, 0x02},
      {"source out of range", 7, false, false, false, false, false, &M::SpeedButton_1mS, 0x00, 0},
  };
  // A2 has to be hidden for the 10 ns row, because strobe sampling needs it free.
  Show_Channels(true, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trig_Src = c.src;
    F().SpeedButton_TrigEdge.Set_Down(c.edge);
    // The strobe row releases Auto here and still expects 0x20, so the bit can only come from the
    // pass itself turning auto on.
    F().SpeedButton_Auto.Set_Down(c.auto_on);
    F().Menu_SmplPeakDet.Set_Checked(c.peak);
    F().Menu_Smpl_Hi_Res.Set_Checked(c.hi_res);
    F().Menu_NA.Set_Checked(c.analyser);
    (F().*c.time).Set_Down(true);
    Pass();
    EXPECT_EQ(Reg(Reg_Acq_Mode), c.mode);
    EXPECT_EQ(Reg(Reg_Sampling) & 0x06, c.sampling);
  }
}

TEST_F(Trigger, RunActiveAndPairBits) {
  struct Case {
    bool run, single, trigger, a2;
    uint64_t run_control, flags_high;  // 0xFF21, 0xFF02 bit 7
  };
  // Bit 0 of the run control is set for a continuous run and for a single one alike. Bit 1 appears
  // just in the last row, where A2 is hidden and the trigger is off. Bit 7 of the flags follows
  // the trigger button even while stopped, as the first row shows.
  const Case cases[] = {
      {false, false, true, true, 0x00, 0x80},
      {true, false, true, true, 0x01, 0x80},
      {false, true, false, true, 0x01, 0x00},
      {true, false, false, false, 0x03, 0x00},
  };
  for (const Case& c : cases) {
    Acq_Run = c.run || c.single;
    Acq_Single = c.single;
    F().SpeedButton_Trig_On.Set_Down(c.trigger);
    Show_Channels(true, c.a2);
    Pass();
    EXPECT_EQ(Reg(Reg_Run_Control), c.run_control);
    EXPECT_EQ(Reg(Reg_Trig_Flags) & 0x80, c.flags_high);
  }
}

// Flag bits 3 and 4 hold the time comparison: 0x18 for inside, 0x08 for outside, 0 for any. Bits 5
// and 6 hold the kind: 0x20 period, 0x40 slew, 0x60 runt. A slew inside the limits is therefore
// 0x40 + 0x18 = 0x58. The runt polarity goes into the detail byte instead, 0x01 rising and 0x02
// falling.
TEST_F(Trigger, AdditionalConditionsByTriggerMode) {
  struct Case {
    const char* what;
    int32_t mode, t_mode, lev_mask;
    bool edge;
    uint64_t flags, detail, count, t_min, t_max;  // 0xFF02 bits 3-6, 0xFF03, 0xFF11, 0xFF16, 0xFF1A
  };
  // Trig_Tmult 2, Tmin 1000, Tmax 1200: 100000 and 120000 units of 5 ns.
  const Case cases[] = {
      {"pulse time, any", 1, 0, 0x05, false, 0x00, 0x00, 1, 100000, 120000},
      {"pulse time, inside", 1, 1, 0x05, false, 0x18, 0x00, 1, 100000, 120000},
      {"period, outside", 2, 2, 0x05, false, 0x28, 0x00, 1, 100000, 120000},
      {"runt, rising", 3, 0, 0x05, false, 0x60, 0x01, 1, 100000, 120000},
      {"runt, falling", 3, 0, 0x05, true, 0x60, 0x02, 1, 100000, 120000},
      {"slew", 4, 1, 0x05, false, 0x58, 0x00, 1, 100000, 120000},
      {"count by time", 5, 2, 0x05, false, 0x08, 0x20, 7, 100000, 120000},
      {"count by time, any", 5, 0, 0x05, false, 0x00, 0x00, 1, 100000, 120000},
      {"count by pattern", 6, 0, 0x05, false, 0x00, 0x60, 7, 0, 0},
      {"count by own level", 6, 0, 0x01, false, 0x00, 0x60, 1, 0, 0},
      {"video line", 10, 0, 0x05, false, 0x20, 0x10, 7, 0, 0},
      {"none", 0, 1, 0x05, false, 0x00, 0x00, 1, 0, 0},
  };
  // Trig_Tmult is a power of ten, so 1000 becomes 1000 * 10^2 = 100000 units, or 500 us.
  Trig_Tmult = 2;
  Trig_Tmin = 1000;
  Trig_Tmax = 1200;
  // The count of 7 reaches the register just in the counting and video rows. It falls back to 1
  // when counting by time has no time limit, or when the level mask holds nothing but the trigger
  // source's own bit, as with mask 0x01 and source 0.
  Trig_Extra_N = 7;
  Trig_Levels = 0x104;  // only the low byte is sent
  Trig_Src = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Modes without a time condition leave these registers unwritten. Clearing them first keeps
    // the times of an earlier row from showing through where 0 is expected.
    Device_Register_Image.Set(Reg_T_Min, 0);
    Device_Register_Image.Set(Reg_T_Max, 0);
    Trig_Mode = c.mode;
    Trig_T_Mode = c.t_mode;
    Trig_Lev_Mask = c.lev_mask;
    F().SpeedButton_TrigEdge.Set_Down(c.edge);
    F().SpeedButton_TPLUS.Set_Down(true);
    Pass();
    EXPECT_EQ(Reg(Reg_Trig_Flags) & 0x78, c.flags);
    EXPECT_EQ(Reg(Reg_Trig_Detail), c.detail);
    EXPECT_EQ(Reg(Reg_Event_Count), c.count);
    EXPECT_EQ(Reg(Reg_T_Min), c.t_min);
    EXPECT_EQ(Reg(Reg_T_Max), c.t_max);
    // With mode 0 the mask and pattern must go out as 0 although both settings still hold values.
    const bool condition = c.mode != 0;
    EXPECT_EQ(Reg(Reg_Level_Mask), condition ? uint64_t(c.lev_mask) : 0u);
    EXPECT_EQ(Reg(Reg_Level_Pattern), condition ? 0x04u : 0u);
  }
}

TEST_F(Trigger, WithoutTPlusOrWithStrobeNoConditionIsSentAndTheTimesStay) {
  Trig_Mode = 3;
  Trig_T_Mode = 1;
  Trig_Lev_Mask = 0x05;
  Trig_Levels = 0x04;
  F().SpeedButton_TPLUS.Set_Down(true);
  Pass();
  // The body sets neither Trig_Tmin nor Trig_Tmult, so this checks the starting values too. It has
  // to hold before the later checks mean anything, since they prove that the register stays by
  // comparing with the same number.
  ASSERT_EQ(Reg(Reg_T_Min), 100000u);

  // Strobe sampling (20 ns, A2 free) disables T+.
  Show_Channels(true, false);
  F().SpeedButton_20nS.Set_Down(true);
  Pass();
  ASSERT_TRUE(F().SpeedButton_Strobo.Down());
  EXPECT_EQ(Reg(Reg_Trig_Detail), 0u);
  EXPECT_EQ(Reg(Reg_Level_Mask), 0u);
  EXPECT_EQ(Reg(Reg_Level_Pattern), 0u);
  EXPECT_EQ(Reg(Reg_Trig_Flags) & 0x18, 0u);
  EXPECT_EQ(Reg(Reg_Trig_Flags) & 0x60, 0x60u);  // the kind bits regardless
  EXPECT_EQ(Reg(Reg_T_Min), 100000u);

  F().SpeedButton_1mS.Set_Down(true);
  F().SpeedButton_TPLUS.Set_Down(false);
  // A changed minimum makes a stray write visible: if the times were still sent with T+ released,
  // the register would no longer read 100000.
  Trig_Tmin = 5;
  Pass();
  EXPECT_EQ(Reg(Reg_Trig_Detail), 0u);
  EXPECT_EQ(Reg(Reg_T_Min), 100000u);
}

TEST_F(Trigger, TimeConditionsOutOfRangeAreLimitedToTheRegister) {
  struct Case {
    int32_t mult, value;
    uint64_t sent;
  };
  // The value sent is value * 10^mult, limited to 32 bits. 100000 * 10^5 is 10^10 and saturates,
  // -5 becomes 0, and 50 * 10^-1 gives 5. 10^1000 is beyond a double, where a plain product of
  // infinity and 0 would be NaN, so the row with value 0 pins the result to 0.
  const Case cases[] = {
      {5, 100000, 0xFFFFFFFF}, {0, -5, 0}, {1000, 7, 0xFFFFFFFF}, {1000, 0, 0}, {-1, 50, 5},
  };
  F().SpeedButton_TPLUS.Set_Down(true);
  Trig_Mode = 1;
  for (const Case& c : cases) {
    Trig_Tmult = c.mult;
    Trig_Tmin = c.value;
    Pass();
    EXPECT_EQ(Reg(Reg_T_Min), c.sent) << c.mult << " " << c.value;
  }
}

TEST_F(Trigger, FrequencyMeterSource) {
  struct Case {
    Item_Of mode, source;
    uint64_t sent;
  };
  using M = TMFrm_Controls;
  // The low four bits name the source, 1 to 7 for the fixed inputs, and 0x10 is added for a period
  // measurement. D3/D4 by period is thus 0x10 + 7 = 0x17. With the meter off the whole byte is 0,
  // whatever source is checked.
  const Case cases[] = {
      {&M::Menu_FM_Off, &M::Menu_FM_A2, 0x00},     {&M::Menu_FM_Freq, &M::Menu_FM_A1, 0x01},
      {&M::Menu_FM_Freq, &M::Menu_FM_A2, 0x02},    {&M::Menu_FM_Freq, &M::Menu_FM_D1, 0x03},
      {&M::Menu_FM_Freq, &M::Menu_FM_D2, 0x04},    {&M::Menu_FM_Freq, &M::Menu_FM_D3, 0x05},
      {&M::Menu_FM_Freq, &M::Menu_FM_D4, 0x06},    {&M::Menu_FM_Period, &M::Menu_FM_D34, 0x17},
      {&M::Menu_FM_Freq, &M::Menu_FM_TRIG, 0x0B},  // source D2: 8 + 3
      {&M::Menu_FM_Period, &M::Menu_FM_TRIG, 0x1B},
  };
  Trig_Src = 3;
  for (const Case& c : cases) {
    (F().*c.mode).Set_Checked(true);
    (F().*c.source).Set_Checked(true);
    Pass();
    EXPECT_EQ(Reg(Reg_Freq_Meter_Src), c.sent);
  }
  // Nothing checked in either group: nothing is measured.
  F().Menu_FM_Period.Set_Checked(false);
  F().Menu_FM_Off.Set_Checked(false);
  F().Menu_FM_TRIG.Set_Checked(false);
  Pass();
  EXPECT_EQ(Reg(Reg_Freq_Meter_Src), 0u);
}

TEST_F(Trigger, PacingThresholdsDrawingAndRoll) {
  struct Pace {
    Item_Of item;
    uint64_t ms;
  };
  using M = TMFrm_Controls;
  // The pacing is the frame time in whole milliseconds, rounded down: 1000 / 15 = 66.7 is sent as
  // 66. No limit is sent as 0.
  const Pace paces[] = {{&M::Menu_WPS_8, 125}, {&M::Menu_WPS_15, 66}, {&M::Menu_WPS_24, 41},
                        {&M::Menu_WPS_40, 25}, {&M::Menu_WPS_NO_LIM, 0}};
  for (const Pace& p : paces) {
    (F().*p.item).Set_Checked(true);
    Pass();
    EXPECT_EQ(Reg(Reg_Frame_Pacing), p.ms);
  }
  // The loop ended on 0, so a nonzero pace is set first; otherwise a kept value could not be told
  // from a cleared one.
  F().Menu_WPS_8.Set_Checked(true);
  Pass();
  F().Menu_WPS_8.Set_Checked(false);  // none checked: the register keeps its value
  Pass();
  EXPECT_EQ(Reg(Reg_Frame_Pacing), 125u);

  // The settings count 10 mV steps and the conversion takes millivolts, hence 165 and 1650. The
  // expected codes come from the same conversion function, so these lines check the scaling and
  // the choice of register, not the DAC curve.
  Trig_D123_Lev = 165;
  Trig_D4_Lev = 300;
  Pass();
  EXPECT_EQ(Reg(Reg_D_Thresh_1), uint64_t(Thresh_To_DAC_Code(1650)));
  EXPECT_EQ(Reg(Reg_D_Thresh_2), uint64_t(Thresh_To_DAC_Code(3000)));
  Trig_D123_Lev = std::numeric_limits<int32_t>::max();  // no overflow on the way
  Pass();
  EXPECT_EQ(Reg(Reg_D_Thresh_1), 65535u);

  struct Draw {
    Item_Of item;
    int32_t mode;
  };
  for (const Draw& d : {Draw{&M::Menu_Dots, 0}, Draw{&M::Menu_Sinxx, 2}, Draw{&M::Menu_Vectors, 1}}) {
    (F().*d.item).Set_Checked(true);
    Pass();
    EXPECT_EQ(Draw_Mode, d.mode);
  }

  F().Menu_Lenta.Set_Checked(true);
  Pass();
  EXPECT_EQ(Lenta_Mode, 1);
  // Menu_Lenta stays checked, so the 0 expected below comes from the sweep overriding the menu
  // choice.
  F().SpeedButton_Sweep.Set_Down(true);  // the sweep view has no roll display
  F().SpeedButton_GenOn.Set_Down(true);
  Pass();
  EXPECT_EQ(Lenta_Mode, 0);
}

}  // namespace
