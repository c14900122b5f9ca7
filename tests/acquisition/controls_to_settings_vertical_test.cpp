// The analog channels: ranges, gains, offsets, front ends, probes and their captions.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "acquisition/clbr_records.h"
#include "calibration/zeroclbr.h"
#include "controls_fixture.h"

namespace {

using Vertical = Controls_Pass;

// The V/div steps, 2 V first: sensitivity, range and gain codes, and the reduced A1 input's
// gain codes (its range code is always 7).
struct Step {
  double uV;
  uint8_t range, gain, mini_gain;
};
// From 10 mV down the range code stays at 2 and the gain code alone makes the finer steps, 9 at 5
// mV up to 15 at 500 uV. The reduced input has one range, so its gain code already starts to rise
// at 50 mV.
constexpr std::array<Step, 12> Steps = {{
    {2000000, 15, 0, 8}, {1000000, 14, 0, 8}, {500000, 9, 0, 8}, {200000, 10, 0, 8},
    {100000, 7, 0, 8},   {50000, 6, 0, 9},    {20000, 3, 0, 12}, {10000, 2, 0, 13},
    {5000, 2, 9, 15},    {2000, 2, 12, 15},   {1000, 2, 13, 15}, {500, 2, 15, 15},
}};

// Model 53 has the reduced A1 input and model 33 the full one. A2 is expected to use the full
// table on both, so a change to the reduced path must not leak into the other channel. Just the
// low four bits of the attenuator registers are compared, because the upper four carry coupling,
// filter and generator bits.
TEST_F(Vertical, EachStepGivesItsRangeGainAndSensitivity) {
  for (const bool mini : {false, true}) {
    Set_Model(mini ? 53 : 33);
    for (size_t i = 0; i < Steps.size(); ++i) {
      SCOPED_TRACE(testing::Message() << (mini ? "mini, step " : "step ") << i);
      F().Volts_Div_Buttons_A1()[i]->Set_Down(true);
      F().Volts_Div_Buttons_A2()[i]->Set_Down(true);
      Pass();
      EXPECT_EQ(Reg(Reg_A1_Range), mini ? 7u : Steps[i].range);
      EXPECT_EQ(Reg(Reg_A1_Atten) & 0x0F, mini ? Steps[i].mini_gain : Steps[i].gain);
      EXPECT_EQ(Reg(Reg_A2_Range), Steps[i].range);
      EXPECT_EQ(Reg(Reg_A2_Atten) & 0x0F, Steps[i].gain);
      EXPECT_DOUBLE_EQ(A1_Sens_uV, Steps[i].uV);
      EXPECT_DOUBLE_EQ(A2_Sens_uV, Steps[i].uV);
    }
  }
}

TEST_F(Vertical, NoButtonDownIsTheFinestStep) {
  Release(F().SpeedButton_1V_A1);
  Pass();
  EXPECT_DOUBLE_EQ(A1_Sens_uV, 500);
  EXPECT_EQ(Reg(Reg_A1_Atten) & 0x0F, 15u);
}

// The probe factor multiplies both the sensitivity and the button captions: 2 V at x100 reads 200
// V, and 0.5 mV at x0.1 reads 50 uV. The x1 row comes last on purpose for the check after the
// loop, which expects the Russian form of the plain header without a factor.
TEST_F(Vertical, FixedProbesScaleTheSensitivityAndTheCaptions) {
  struct Case {
    Item_Of item;
    double factor;
    const char* caption_2v;
    const char* caption_05mv;
    const char* header;
  };
  using M = TMFrm_Controls;
  const Case cases[] = {
      {&M::Menu_A1_x100, 100, "200 V", "50 mV", "A1  (x100)"},
      {&M::Menu_A1_x20, 20, "40 V", "10 mV", "A1  (x20)"},
      {&M::Menu_A1_x10, 10, "20 V", "5 mV", "A1  (x10)"},
      {&M::Menu_A1_x01, 0.1, "0.2 V", "50 uV", "A1  (x0.1)"},
      {&M::Menu_A1_x1, 1, "2 V", "0.5 mV", "A1 V/Div "},
  };
  for (const Case& c : cases) {
    (F().*c.item).Set_Checked(true);
    Pass();
    EXPECT_DOUBLE_EQ(A1_Probe_Factor, c.factor);
    EXPECT_DOUBLE_EQ(A1_Sens_uV, 1000000 * c.factor);  // 1 V/div at the input
    EXPECT_EQ(F().SpeedButton_2V_A1.Caption(), c.caption_2v);
    EXPECT_EQ(F().SpeedButton_05mV_A1.Caption(), c.caption_05mv);
    EXPECT_EQ(F().SpeedButton_VoltsDiv_A1.Caption(), c.header);
  }
  Lang_Russian = 1;
  Pass();
  EXPECT_EQ(F().SpeedButton_VoltsDiv_A1.Caption(), "A1 В/Дел ");
}

// The attenuation is in tenths of a decibel, so the factor is 10^(att / 200): 60 is 6 dB and gives
// 1.995, shown as 2.00. A factor below 1 is shown as its reciprocal gain, 0.1 becoming G 10.0.
// 5000 would be 500 dB and is limited to 60 dB, a factor of 1000.
TEST_F(Vertical, UserProbesTakeTheirFactorFromTheAttenuation) {
  struct Case {
    int32_t att;
    char separator;
    bool low_v_div;
    double factor;
    const char* header;
    const char* caption_1v;
  };
  const Case cases[] = {
      {-200, '.', false, 0.1, "A2  (G 10.0)", "100 mV"},
      {200, ',', false, 10, "A2  (x10,0)", "10,0 V"},
      {60, '.', false, 1.9952623149688795, "A2  (x2.00)", "2.00 V"},
      {460, '.', true, 199.52623149688787, "A2  (x200)", "200V"},
      {5000, '.', false, 1000, "A2  (x1000)", "1.00 kV"},  // beyond +-60 dB: limited
  };
  Set_Model(35);  // the A2 probe menu
  for (const Case& c : cases) {
    SCOPED_TRACE(c.att);
    Set_Decimal_Separator(c.separator);
    Low_V_Div = c.low_v_div;
    Probe_2_Att = c.att;
    F().Menu_A2_Probe_2.Set_Checked(true);
    Pass();
    EXPECT_NEAR(A2_Probe_Factor, c.factor, 1e-9 * c.factor);
    EXPECT_EQ(F().SpeedButton_VoltsDiv_A2.Caption(), c.header);
    EXPECT_EQ(F().SpeedButton_1V_A2.Caption(), c.caption_1v);
  }
}

TEST_F(Vertical, GeneratorIntoA2ForcesThePlainProbe) {
  Set_Model(35);
  // The x10 item is checked first so that the pass has something to undo: it must move the menu
  // itself back to x1, not just ignore the factor.
  F().Menu_A2_x10.Set_Checked(true);
  F().Menu_CH_GEN.Set_Checked(true);
  Pass();
  EXPECT_TRUE(F().Menu_A2_x1.Checked());
  EXPECT_DOUBLE_EQ(A2_Probe_Factor, 1);
  EXPECT_EQ(F().SpeedButton_VoltsDiv_A2.Caption(), "A2 V/Div ");
  EXPECT_TRUE(Bit(Reg_A2_Atten, 7));
}

TEST_F(Vertical, OffsetDacsFollowTheZeroAndStayInTheirRange) {
  struct Case {
    Button_Of a1;
    int32_t zero;
    bool analyser;
    int32_t level;      // the level the DAC code must stand for
    uint64_t position;  // 0xFF5F
  };
  using M = TMFrm_Controls;
  // The position is the zero level divided by 16 and limited to 0 to 4095, so 40000 gives 2500 and
  // the analyser's centre 32768 gives 2048. At 5 mV just the DAC is centred; the position still
  // follows A1_Zero.
  const Case cases[] = {
      {&M::SpeedButton_1V_A1, 40000, false, 40000, 2500},
      {&M::SpeedButton_5mV_A1, 40000, false, 32768, 2500},  // gain stage: centred
      {&M::SpeedButton_1V_A1, 40000, true, 32768, 2048},
      {&M::SpeedButton_1V_A1, 2000000, false, 2000000, 4095},
      {&M::SpeedButton_1V_A1, -2000000, false, -2000000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zero);
    (F().*c.a1).Set_Down(true);
    A1_Zero = c.zero;
    F().Menu_AA.Set_Checked(c.analyser);
    Pass();
    // The range is read back from the pass just made because the zero calibration depends on it.
    // The DAC check therefore relies on the range code being right, which the step test covers.
    const uint8_t range = static_cast<uint8_t>(Reg(Reg_A1_Range));
    const Zero_Dac want = Zero_Level_To_DAC(Zero_Clbr_Block, Analog_Channel::A1, c.level, range, 0);
    EXPECT_EQ(Reg(Reg_A1_Offset_DAC), uint64_t(want.code));
    EXPECT_EQ(Reg(Reg_A1_Zero_Pos), c.position);
  }
  // Far beyond the calibrated span the code is held at the end of the DAC's range.
  A1_Zero = 2000000;
  F().Menu_AA.Set_Checked(false);
  Pass();
  EXPECT_EQ(Reg(Reg_A1_Offset_DAC), 65535u);
  A1_Zero = -2000000;
  Pass();
  EXPECT_EQ(Reg(Reg_A1_Offset_DAC), 0u);
}

TEST_F(Vertical, GeneratorCompensationWordAndItsScale) {
  struct Case {
    Button_Of a2;
    int32_t load;
    uint64_t word, bit16;
    bool coarse;
  };
  using M = TMFrm_Controls;
  // The word grows with the load and with the sensitivity: 2097.15 at 1 V becomes 50 times that,
  // 104858, at 20 mV. This needs 17 bits, so the top one travels separately in the options
  // register. At 5 mV the value 419430 no longer fits even so, and it is sent divided by 64, as
  // 6554, with the coarse bit set.
  const Case cases[] = {
      {&M::SpeedButton_1V_A2, 1000, 2097, 0, false},
      {&M::SpeedButton_20mV_A2, 1000, 104858 & 0xFFFF, 1, false},
      {&M::SpeedButton_5mV_A2, 1000, 6554, 0, true},
      {&M::SpeedButton_2mV_A2, 1000, 16384, 0, true},
      {&M::SpeedButton_1V_A2, 0, 0, 0, false},
      {&M::SpeedButton_1V_A2, -1000, 0, 0, false},  // no negative load
  };
  for (const Case& c : cases) {
    (F().*c.a2).Set_Down(true);
    Gen_Load = c.load;
    Pass();
    EXPECT_EQ(Reg(Reg_A2_Gen_Comp), c.word) << c.load;
    EXPECT_EQ(Bit(Reg_Options, 3), c.bit16 != 0);
    EXPECT_EQ(Bit(Reg_Options, 4), c.coarse);
  }
}

TEST_F(Vertical, FrontEndAndOptionBits) {
  struct Case {
    const char* what;
    bool bw, ac, analyser, debug, analog_flt, digital_flt, gen_into_a2;
    uint64_t a1_high, a2_high;  // bits 4-7 of 0xFF40 and 0xFF41
  };
  // Bit 4 is DC coupling, bit 5 the analog filter, bit 6 the digital filter and bit 7, on A2
  // alone, the generator input. Both filters with DC give 0x10 + 0x20 + 0x40 = 0x70. The analyser
  // clears all of these for A1, and debug mode brings back the filters but not DC.
  const Case cases[] = {
      {"DC, no filter", false, false, false, false, true, true, false, 0x10, 0x10},
      {"AC", false, true, false, false, true, true, false, 0x00, 0x00},
      {"both filters", true, false, false, false, true, true, false, 0x70, 0x70},
      {"digital filter only", true, true, false, false, false, true, false, 0x40, 0x40},
      {"analyser", true, false, true, false, true, true, false, 0x00, 0x70},
      {"analyser, debug", true, false, true, true, true, true, false, 0x60, 0x70},
      {"generator into A2", false, false, false, false, true, true, true, 0x10, 0x90},
  };
  Set_Model(35);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (ctl::Speed_Button* b : {&F().SpeedButton_BW_A1, &F().SpeedButton_BW_A2}) b->Set_Down(c.bw);
    for (ctl::Speed_Button* b : {&F().SpeedButton_AC_A1, &F().SpeedButton_AC_A2}) b->Set_Down(c.ac);
    F().Menu_NA.Set_Checked(c.analyser);
    Debug_Mode = c.debug;
    Analog_BW_Flt = c.analog_flt;
    Digital_BW_Flt = c.digital_flt;
    F().Menu_CH_GEN.Set_Checked(c.gen_into_a2);
    Pass();
    EXPECT_EQ(Reg(Reg_A1_Atten) & 0xF0, c.a1_high);
    EXPECT_EQ(Reg(Reg_A2_Atten) & 0xF0, c.a2_high);
  }

  struct Options_Case {
    bool debug, dither, gen_corr, window, adc0, dac_test;
    uint64_t bits;  // 0xFF42 without bits 1, 3, 4
  };
  // Outside debug mode the dither, correction, converter and DAC test settings are ignored and
  // their bits read 0xC5 together; just the window bit 0x20 follows its setting. In debug mode
  // each bit follows its own setting, so all of them off gives 0.
  const Options_Case options[] = {
      {false, false, false, false, false, false, 0xC5},
      {false, false, false, true, false, false, 0xE5},
      {true, false, false, false, false, false, 0x00},
      {true, true, true, true, true, true, 0xE5},
      {true, true, false, false, true, false, 0x41},
  };
  for (const Options_Case& o : options) {
    Debug_Mode = o.debug;
    Dither_En = o.dither;
    Gen_Corr = o.gen_corr;
    IQ_Win_En = o.window;
    Use_ADC_0 = o.adc0;
    Gen_Test = o.dac_test;
    Pass();
    // Bits 3 and 4 are masked out because they belong to the generator compensation word.
    EXPECT_EQ(Reg(Reg_Options) & 0xE5, o.bits);
  }
}

// A level keeps its voltage when its distance from the zero line is scaled by the old sensitivity
// over the new one. From 1 V to 0.5 V the distance 53248 - 49152 = 4096 doubles to 8192, giving
// 57344. The background level does the same around its own zero, 16384 + 8192 = 24576.
TEST_F(Vertical, RangeChangeKeepsTheTriggerLevelsAtTheirVoltage) {
  A1_Zero = 49152;
  Trig_Lev_A1 = 53248;
  bgA1_Zero = 16384;
  Trig_bgLev_A1 = 20480;
  Pass();  // 1 V/div
  F().SpeedButton_05V_A1.Set_Down(true);
  Pass();  // no change requested: the levels stay
  EXPECT_DOUBLE_EQ(Trig_Lev_A1, 53248);

  // Going back to 1 V without the change flag makes it the old sensitivity for the next pass while
  // the levels stay put. The flag set afterwards is what asks for the rescaling, and the pass must
  // clear it, or the next range change would be applied unasked.
  F().SpeedButton_1V_A1.Set_Down(true);
  Pass();
  F().SpeedButton_05V_A1.Set_Down(true);
  A1_Range_Changed = 1;
  Pass();
  EXPECT_DOUBLE_EQ(Trig_Lev_A1, 57344);
  EXPECT_DOUBLE_EQ(Trig_bgLev_A1, 24576);
  EXPECT_EQ(A1_Range_Changed, 0);

  // A2 alike; a probe change counts as a range change.
  A2_Zero = 16384;
  Trig_Lev_A2 = 20480;
  Set_Model(35);
  // This pass records the sensitivity with the plain probe, so that the x10 probe then shrinks the
  // distance 4096 to a tenth.
  Pass();
  F().Menu_A2_x10.Set_Checked(true);
  A2_Range_Changed = 1;
  Pass();
  EXPECT_DOUBLE_EQ(Trig_Lev_A2, 16384 + 4096 * 0.1);
}

// The readout thresholds are in microvolts, so a setting in 10 mV steps is multiplied by 10000:
// 165 is 1.65 V, and a negative setting keeps its sign.
TEST_F(Vertical, LogicThresholdsForTheReadout) {
  Trig_D123_Lev = 165;
  Trig_D4_Lev = -20;
  Pass();
  EXPECT_EQ(Dig_Thresh_D1_D3, 1650000);
  EXPECT_EQ(Dig_Thresh_D4, -200000);
}

}  // namespace
