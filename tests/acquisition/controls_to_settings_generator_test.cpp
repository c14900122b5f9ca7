// The generator panel and registers in each mode, the analysers' receiver words, the auxiliary
// output and the frequency adjustment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "acquisition/clbr.h"
#include "controls_fixture.h"

namespace {

// The settings defaults: 1 kHz sine of 2000 mVpp, sweep 10 kHz .. 100 kHz, pulse 0.5 ms in 1 ms,
// modulation at 100 Hz with a parameter of 700.
class Generator : public Controls_Pass {
 protected:
  void SetUp() override {
    Controls_Pass::SetUp();
    // The base set-up must come first because it creates the form this button belongs to. Outside
    // the analyser modes a released button makes the pass send zero frequency, amplitude and
    // offset words, which would leave most cases below with nothing to compare.
    F().SpeedButton_GenOn.Set_Down(true);
  }
  // The register as the generator's DC offset word is sent (16-bit two's complement).
  static int64_t Offset_Word() { return Device_Register_Image.Get_Signed(Reg_Gen_Offset); }
};

// The expected values follow from the settings defaults alone, so a changed default shows here
// before it disturbs the derived numbers of the later cases.
TEST_F(Generator, PlainSineAtOneKilohertz) {
  Pass();
  // Gen_Freq counts millihertz, so 1 kHz reads 1000000. The DDS word is the frequency in hertz
  // times 2^47 / 200000000, about 703687.4418 per hertz, rounded to nearest: 1000 Hz gives
  // 703687441.8 and is sent as 703687442.
  EXPECT_EQ(Gen_Freq, 1000000);
  EXPECT_EQ(Reg(Reg_DDS_Start), 703687442u);
  EXPECT_EQ(Reg(Reg_Gen_Mode), 0u);
  EXPECT_EQ(Reg(Reg_Gen_Wave), 0u);
  EXPECT_EQ(Reg(Reg_Gen_Ampl_mV), 2000u);
  EXPECT_EQ(Reg(Reg_Ext_F_Mult), 1u);
  EXPECT_TRUE(Bit(Reg_Options, 1));  // sin(x)/x correction
  EXPECT_EQ(Reg(Reg_Gen_Match), 195u);
  // 2048 goes out while neither the generator nor the auxiliary output uses a program waveform;
  // otherwise the selected number is sent.
  EXPECT_EQ(Reg(Reg_AWG_Select), 2048u);
  // On the 100 k range one step of this bar is worth 10 Hz, so position 100 is the default 1 kHz
  // and the other bar adds nothing.
  EXPECT_EQ(F().ScrollBar_TF_1.Position(), 100);
  EXPECT_EQ(F().ScrollBar_TF_0.Position(), 0);
  EXPECT_EQ(F().ScrollBar_Amplitude.Max(), 4000);
  // 2000 is the one amplitude at which a reversed bar reads the same as a direct one; the headroom
  // cases show that the position is 4000 minus the millivolts in effect.
  EXPECT_EQ(F().ScrollBar_Amplitude.Position(), 2000);
  EXPECT_TRUE(F().SpeedButton_100K_500mS.Down());
  const char* captions[] = {"10 k", "100 k", "1 M", "10 M", "100 M", "Noise"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(F().Range_Buttons()[i]->Caption(), captions[i]);
    EXPECT_TRUE(F().Range_Buttons()[i]->Visible());
  }
  for (ctl::Speed_Button* b : F().Waveform_Buttons()) EXPECT_TRUE(b->Enabled() && b->Visible());
  EXPECT_FALSE(F().ComboBox_AWG.Visible());
}

// Gen_FMult indexes the range buttons directly, from 0 for 10 k to 4 for 100 M, with 5 for noise.
// From 3 upwards the pressed waveform no longer decides what is sent: the square button is pressed
// in the last three rows, yet the code is 0 for a sine or 7 for noise.
TEST_F(Generator, WaveformAndRangeButtons) {
  struct Case {
    Button_Of wave;
    int32_t f_mult;
    uint64_t sent;  // bits 0-2 of 0xFF71
    bool sine_only, bars;
  };
  using M = TMFrm_Controls;
  const Case cases[] = {
      {&M::SpeedButton_Rect, 0, 3, false, true},    {&M::SpeedButton_Trian, 1, 4, false, true},
      {&M::SpeedButton_Up_Trian, 2, 1, false, true}, {&M::SpeedButton_Dn_Trian, 2, 2, false, true},
      {&M::SpeedButton_Rect, 3, 0, true, true},     // 10 MHz range: sine only
      {&M::SpeedButton_Rect, 4, 0, true, true},
      {&M::SpeedButton_Rect, 5, 7, true, false},    // noise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f_mult);
    (F().*c.wave).Set_Down(true);
    Gen_FMult = c.f_mult;
    Pass();
    EXPECT_TRUE(F().Range_Buttons()[c.f_mult]->Down());
    // The mask keeps the carrier's waveform code; the three bits above it hold the shape of the
    // modulating signal.
    EXPECT_EQ(Reg(Reg_Gen_Wave) & 7, c.sent);
    EXPECT_EQ(F().SpeedButton_Rect.Enabled(), !c.sine_only);
    // The sine-only ranges leave the sine button and the frequency bars usable, while noise
    // disables them all.
    EXPECT_EQ(F().SpeedButton_Sin.Enabled(), c.bars);
    EXPECT_EQ(F().ScrollBar_TF_1.Enabled(), c.bars);
    EXPECT_EQ(F().ScrollBar_TF_0.Enabled(), c.bars);
  }
}

// The swing is cut to fit between -3000 and 3300 mV. The DC shift marks its bottom in mode 0, its
// mean in mode 1, its top in mode 2 and its middle in mode 3, and offset_mV is the resulting
// bottom. Mode 0 at 1000 leaves 3300 - 1000 = 2300; mode 2 at -2000 leaves 3000 - 2000 = 1000 with
// the bottom at -3000; mode 3 at 2000 leaves 2 * 1300 = 2600 with the bottom at 700.
TEST_F(Generator, AmplitudeAndOffsetWithinTheHeadroom) {
  struct Case {
    const char* what;
    int32_t dc_mode, dc_shift, ampl;
    Button_Of mode;  // nullptr: plain
    int32_t in_effect;
    double offset_mV;
  };
  using M = TMFrm_Controls;
  // For a pulse in mode 1 the mean depends on the duty cycle. At 25 % the top lies 0.75 of the
  // amplitude above the shift, so a shift of 2000 allows 1300 / 0.75 = 1733. The program waveform
  // row keeps its full 4000 and its plain shift, without any of this fitting.
  const Case cases[] = {
      {"positive", 0, 1000, 4000, nullptr, 2300, 1000},
      {"positive, no headroom", 0, 5000, 4000, nullptr, 0, 5000},
      {"negative", 2, -2000, 4000, nullptr, 1000, -3000},
      {"zero DC, 25 % pulse", 1, 0, 4000, &M::SpeedButton_Pulse, 4000, -1000},
      {"zero DC, 25 % pulse, high", 1, 2000, 4000, &M::SpeedButton_Pulse, 1733, 2000 - 1733 * 0.25},
      {"zero DC, sine", 1, -2000, 4000, nullptr, 2000, -3000},
      {"symmetrical", 3, 2000, 4000, nullptr, 2600, 700},
      {"program waveform", 2, -3000, 4000, &M::SpeedButton_AWG, 4000, -3000},
      {"requested above the range", 0, 0, 5000, nullptr, 3300, 0},
      {"requested below zero", 0, 0, -5, nullptr, 0, 0},
      {"unknown DC mode as positive", 9, 1000, 4000, nullptr, 2300, 1000},
  };
  // 500 in 2000 is the 25 % duty cycle of the pulse rows; the other rows do not depend on it.
  Gen_TPulse = 500;
  Gen_TPer = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Plain mode is the state with no mode button down, so the button of the previous row has to
    // be released first.
    for (ctl::Speed_Button* b : F().Mode_Buttons()) b->Set_Down(false);
    if (c.mode) (F().*c.mode).Set_Down(true);
    GEN_DC_Mode = c.dc_mode;
    Gen_DC_Shift = c.dc_shift;
    Gen_Ampl = c.ampl;
    Pass();
    EXPECT_EQ(Gen_Ampl_mVpp, c.in_effect);
    // Gen_Ampl keeps the requested amplitude, limited only to 0..4000. The cut for headroom goes
    // to Gen_Ampl_mVpp alone, so the request is not lost while a large DC shift is set.
    EXPECT_EQ(Gen_Ampl, std::clamp(c.ampl, 0, 4000));
    EXPECT_EQ(F().ScrollBar_Amplitude.Position(), 4000 - c.in_effect);
    // The offset word is held at the ends of its 16 bits.
    EXPECT_EQ(Offset_Word(), std::clamp(std::trunc(-c.offset_mV * 8), -32768.0, 32767.0));
    // The offset word has eight counts a millivolt with the sign reversed, so 5000 mV would be
    // -40000 and is held at -32768. The level code is worked out separately from the unlimited
    // offset, passed in microvolts, hence the factor 1000.
    EXPECT_EQ(Reg(Reg_Gen_Level_Code),
              uint64_t(Gen_Level_To_DAC_Code(static_cast<int32_t>(c.offset_mV * 1000))));
    // A program waveform is sent with 4095, the top of a 12-bit range, although 4000 mV is in
    // effect.
    const bool awg = c.mode == &M::SpeedButton_AWG;
    EXPECT_EQ(Reg(Reg_Gen_Ampl_mV), awg ? 4095u : uint64_t(c.in_effect));
  }
}

// Times are sent in clocks of 5 ns, and one unit of Gen_TPulse or Gen_TPer is worth 10 to the
// power Gen_TMult of them. The period register holds one less than the period: 2000 units at
// multiplier 2 give 2000 * 100 - 1 = 199999. The width is sent as it is, 1000 * 100 = 100000.
// Negative times count as 0.
TEST_F(Generator, PulseModeTimesAndRanges) {
  struct Case {
    int32_t width, period, mult;
    Button_Of range;
    uint64_t period_reg, width_reg;
  };
  using M = TMFrm_Controls;
  // The pulse multiplier runs against the order of the range buttons: 0 belongs to the last one,
  // 50 uS, and 5 to the first, 5 S.
  const Case cases[] = {
      {1000, 2000, 2, &M::SpeedButton_10M_5mS, 199999, 100000},
      {1, 2, 0, &M::SpeedButton_50uS_Noise, 1, 1},
      {1, 2, 5, &M::SpeedButton_10K_5S, 199999, 100000},
      {100, 0, 3, &M::SpeedButton_1M_50mS, 0, 100000},  // no period: 0, not -1
      {-100, -200, 1, &M::SpeedButton_100M_500uS, 0, 0},
  };
  F().SpeedButton_Pulse.Set_Down(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    Gen_TPulse = c.width;
    Gen_TPer = c.period;
    Gen_TMult = c.mult;
    Pass();
    EXPECT_EQ(Reg(Reg_Gen_Mode) & 7, 7u);
    EXPECT_TRUE((F().*c.range).Down());
    EXPECT_EQ(Reg(Reg_Pulse_Period), c.period_reg);
    EXPECT_EQ(Reg(Reg_Pulse_Width), c.width_reg);
  }
  const char* captions[] = {"5 S", "0.5 S", "50 mS", "5 mS", "0.5 mS", "50 uS"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(F().Range_Buttons()[i]->Caption(), captions[i]);
  for (ctl::Speed_Button* b : F().Waveform_Buttons()) EXPECT_FALSE(b->Visible());
  EXPECT_FALSE(F().ComboBox_AWG.Visible());
  EXPECT_FALSE(F().Panel_AWG_Run.Visible());
}

// The step register holds the number of 5 ns clocks less one, so 102500 ns gives 20500 - 1 =
// 20499. Zero or negative settings still give the shortest step of 5 ns, which is register value
// 0.
TEST_F(Generator, ProgramWaveformStepAndPanel) {
  struct Case {
    int32_t fast, slow;
    int64_t step_ns;
    uint64_t step_reg;
  };
  const Case cases[] = {{0, 0, 5, 0}, {0, 1, 5, 0}, {2, 500, 102500, 20499}, {-1, 0, 5, 0}};
  F().SpeedButton_AWG.Set_Down(true);
  AWG_Select = 5;
  for (const Case& c : cases) {
    Gen_AWG_FFast = c.fast;
    Gen_AWG_FSlow = c.slow;
    Pass();
    EXPECT_EQ(Gen_TF_Value, c.step_ns);
    EXPECT_EQ(Reg(Reg_AWG_Step), c.step_reg);
  }
  EXPECT_EQ(Reg(Reg_Gen_Mode) & 7, 6u);
  EXPECT_EQ(Reg(Reg_AWG_Select), 5u);
  EXPECT_TRUE(F().ComboBox_AWG.Visible());
  EXPECT_TRUE(F().SpeedButton_AWG_Run.Visible());
  for (ctl::Speed_Button* b : F().Range_Buttons()) EXPECT_FALSE(b->Visible());
  EXPECT_FALSE(Bit(Reg_Options, 1));  // no sin(x)/x correction for a program waveform

  // Switching the generator off hides the run panel, but the selected waveform must still be sent
  // because the auxiliary output now depends on it.
  F().SpeedButton_GenOn.Set_Down(false);
  Gen_Extra_Sel = 4;  // the auxiliary output shows the program generator
  Pass();
  EXPECT_FALSE(F().Panel_AWG_Run.Visible());
  EXPECT_EQ(Reg(Reg_AWG_Select), 5u);
}

// The sweep is a start word plus an increment for each sample. The 90 kHz span is 63331869760 in
// DDS units, and dividing by the sample count drops the fraction: 12666373.95 becomes 12666373.
TEST_F(Generator, SweepStepPerSampleAndItsLimits) {
  F().SpeedButton_Sweep.Set_Down(true);
  Pass();
  EXPECT_EQ(Gen_Freq, 10000000);
  EXPECT_EQ(Gen_Sweep_Span, 90000000);
  EXPECT_EQ(Reg(Reg_Gen_Mode) & 7, 1u);
  EXPECT_EQ(Reg(Reg_DDS_Start), 7036874418u);
  // 90 kHz over the 5000 samples after the trigger (the sweep has no pre-trigger part).
  EXPECT_EQ(Reg(Reg_Post_Trig_Count), 5000u);
  EXPECT_EQ(Reg(Reg_DDS_Step), 63331869760u / 5000);
  EXPECT_EQ(Reg(Reg_Rx_DDS_Step), 0u);
  EXPECT_FALSE(F().SpeedButton_50uS_Noise.Visible());
  EXPECT_EQ(F().ScrollBar_TF_1.Position(), 1000);
  EXPECT_EQ(F().ScrollBar_TF_0.Position(), 10000);

  // Peak detection takes two samples a point: the step goes from pair to pair.
  F().Menu_SmplPeakDet.Set_Checked(true);
  Pass();
  EXPECT_EQ(Reg(Reg_DDS_Step), 63331869760u / 2500);
  F().Menu_SmplPeakDet.Set_Checked(false);

  // The end never below the start, no noise sweep; from 0 Hz with no span a constant output.
  Gen_FSweep = 10;
  Gen_FMult = 5;
  Pass();
  // The limits are written back to the settings and not just applied to the registers: the end of
  // 10 becomes the start of 1000, and the noise range 5 becomes 4.
  EXPECT_EQ(Gen_FSweep, Gen_FStart);
  EXPECT_EQ(Gen_FMult, 4);
  EXPECT_TRUE(F().SpeedButton_100M_500uS.Down());
  Gen_FStart = Gen_FSweep = 0;
  Pass();
  EXPECT_EQ(Reg(Reg_Gen_Wave) & 7, 5u);
}

TEST_F(Generator, NetworkAnalyserReceiverWords) {
  struct Case {
    const char* what;
    bool async, shift, fix, debug;
    uint64_t rx_start, rx_step, async_code;
  };
  // The sweep starts at 10 kHz. The asynchronous receiver runs at 31/29 of the generator,
  // 7036874418 * 31 / 29 = 7522176102, and its step grows by the same ratio. The shifted receiver
  // starts 1000 Hz higher, at 11 kHz, with the generator's step. The fixed one stays at 1000 Hz
  // itself, so its step is 0.
  const Case cases[] = {
      {"plain", false, false, false, false, 0, 0, 0},
      {"asynchronous", true, false, false, false, 7522176102, 27079834, 2},
      {"receiver shift", false, true, false, false, 7740561860, 25332748, 0},
      {"fixed receiver", false, true, true, true, 703687442, 0, 0},
  };
  NA_Rx_Shift_F = 1000;
  F().SpeedButton_Sweep.Set_Down(true);
  F().Menu_NA.Set_Checked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NA_Async_Fs_En = c.async;
    NA_Rx_Shift_En = c.shift;
    NA_Fix_Rx_F = c.fix;
    Debug_Mode = c.debug;
    Pass();
    const bool receiver = c.async || c.shift;
    // A receiver with a frequency of its own is signalled by a 0 in the multiplier register.
    // Ext_F_Mult is held to at least 1, so this cannot be mistaken for a real factor.
    EXPECT_EQ(Reg(Reg_Ext_F_Mult), receiver ? 0u : 1u);
    EXPECT_EQ(Reg(Reg_Rx_DDS_Start), c.rx_start);
    EXPECT_EQ(Reg(Reg_Rx_DDS_Step), c.rx_step);
    EXPECT_EQ(Reg(Reg_Run_Control) >> 4 & 3, c.async_code);
    EXPECT_EQ(Bit(Reg_Sampling, 3), c.async);
    // Two samples a point in the analyser modes: the generator steps as the receiver does.
    EXPECT_EQ(Reg(Reg_DDS_Step), 63331869760u / 2500);
    // Phase can be chosen only while the receiver follows the generator's own frequency; debug
    // mode lifts this.
    EXPECT_EQ(F().Menu_NA_Phase.Enabled(), !receiver || c.debug);
  }
  EXPECT_FALSE(F().SpeedButton_Mod.Enabled());
  EXPECT_TRUE(F().SpeedButton_Sin.Down());
  EXPECT_FALSE(F().SpeedButton_Rect.Enabled());
  EXPECT_EQ(F().ScrollBar_TF_1.Min(), 0);  // debug mode in the last case

  // Debug mode picks the ratio; without it 31/29 is used.
  Debug_Mode = 1;
  NA_Async_Fs_En = 1;
  NA_Rx_Shift_En = 0;
  // Outside debug mode the code is 2, as in the asynchronous row above. Here Async_Fs_NF must come
  // through unchanged, so each of its values is tried.
  for (int nf : {1, 2, 3}) {
    Async_Fs_NF = nf;
    Pass();
    EXPECT_EQ(Reg(Reg_Run_Control) >> 4 & 3, uint64_t(nf));
  }
}

TEST_F(Generator, AnalyserModeReleasesTheOtherModesAndKeepsTheSweepAboveZero) {
  F().SpeedButton_Pulse.Set_Down(true);
  F().Menu_AA.Set_Checked(true);
  Gen_FStart = 0;
  Gen_FSweep = 0;
  Pass();
  EXPECT_FALSE(F().SpeedButton_Pulse.Down());
  EXPECT_FALSE(F().SpeedButton_Pulse.Enabled());
  F().SpeedButton_Sweep.Set_Down(true);
  Pass();
  // Both ends are raised from 0 to 1, and the bars get the same minimum so that they cannot be
  // moved back to 0 while the analyser is on.
  EXPECT_EQ(Gen_FStart, 1);
  EXPECT_EQ(Gen_FSweep, 1);
  EXPECT_EQ(F().ScrollBar_TF_1.Min(), 1);
  EXPECT_EQ(F().ScrollBar_TF_0.Min(), 1);
  F().Menu_AA.Set_Checked(false);
  Pass();
  EXPECT_TRUE(F().SpeedButton_Pulse.Enabled());
  EXPECT_EQ(F().ScrollBar_TF_1.Min(), 0);
}

// Modulation reuses registers of the sweep and the receiver: Reg_DDS_Step carries the modulation
// depth and Reg_Rx_DDS_Start the modulating frequency. The latter is 0 when an input channel
// supplies the signal.
TEST_F(Generator, ModulationKindsDepthsAndSources) {
  struct Case {
    const char* what;
    int32_t type, src, param;
    uint64_t mode, depth, mod_freq;
  };
  // The mode is the modulation type plus 2, with the source added from bit 3 up: PM from A1 is 4 +
  // 8 = 0x0C and SUM from A2 is 5 + 16 = 0x15. The AM depth is 16 times the parameter, 700 * 16 =
  // 11200. The limit of 131071 is the largest 17-bit value. 100 Hz gives the frequency word
  // 70368744.
  const Case cases[] = {
      {"AM", 0, 0, 700, 0x02, 11200, 70368744},
      {"FM", 1, 0, 700, 0x03, 4700, 70368744},
      {"PM", 2, 0, 700, 0x04, 57372, 70368744},
      {"PM from A1, limited", 2, 1, 1000, 0x0C, 131071, 0},
      {"SUM", 3, 0, 700, 0x05, 22937, 70368744},
      {"SUM from A2", 3, 2, 700, 0x15, 91750, 0},
  };
  F().SpeedButton_Mod.Set_Down(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gen_Mod_Type = c.type;
    Gen_Mod_Src = c.src;
    Gen_Mod_Param = c.param;
    Pass();
    EXPECT_EQ(Reg(Reg_Gen_Mode), c.mode);
    EXPECT_EQ(Reg(Reg_DDS_Step), c.depth);
    EXPECT_EQ(Reg(Reg_Rx_DDS_Start), c.mod_freq);
  }
  Gen_Mod_Type = 1;  // FM from A1, deviation decade 1
  Gen_Mod_Src = 1;
  Gen_Mod_Param = 700;
  Gen_DF_Mult = 1;
  Gen_Inv = 1;
  Pass();
  EXPECT_EQ(Reg(Reg_DDS_Step), 75162u);
  // 0x8B is FM (3), source A1 (8) and the inversion bit (0x80).
  EXPECT_EQ(Reg(Reg_Gen_Mode), 0x8Bu);
}

// The low three bits describe the carrier and the next three the modulating shape, so shape 3
// reads 3 * 8 = 0x18 and a constant, code 5, reads 0x28. A carrier at 0 Hz gets code 6 under AM
// and SUM, but 5 in plain mode.
TEST_F(Generator, ModulatingWaveformAndFrequencyZero) {
  struct Case {
    int32_t type, fast, slow, mf_fast, mf_slow, shape;
    uint64_t wave;
  };
  const Case cases[] = {
      {0, 100, 0, 100, 0, 3, 0x18},  // shape 3, sine carrier
      {0, 100, 0, 0, 0, 3, 0x28},    // no modulating frequency: constant
      {0, 100, 0, 0, 0, 7, 0x38},    // noise modulation needs no frequency
      {0, 0, 0, 100, 0, 0, 0x06},    // AM at 0 Hz
      {3, 0, 0, 100, 0, 0, 0x06},    // SUM at 0 Hz
      {1, 0, 0, 100, 0, 0, 0x00},    // FM at 0 Hz: nothing special
  };
  F().SpeedButton_Mod.Set_Down(true);
  for (const Case& c : cases) {
    Gen_Mod_Type = c.type;
    Gen_FFast = c.fast;
    Gen_FSlow = c.slow;
    Gen_MF_Fast = c.mf_fast;
    Gen_MF_Slow = c.mf_slow;
    Gen_MF_Shape = c.shape;
    Pass();
    EXPECT_EQ(Reg(Reg_Gen_Wave), c.wave) << c.type << " " << c.fast << " " << c.mf_fast;
  }
  // Plain mode at 0 Hz gives a constant output.
  F().SpeedButton_Mod.Set_Down(false);
  Gen_MF_Fast = 100;
  // The carrier is still at 0 Hz from the last row, which is what brings out code 5 here.
  Pass();
  EXPECT_EQ(Reg(Reg_Gen_Wave), 0x05u);
}

TEST_F(Generator, OffStopsTheOutputButKeepsWhatTheAuxiliaryOutputShows) {
  F().SpeedButton_Pulse.Set_Down(true);
  F().SpeedButton_GenOn.Set_Down(false);
  Gen_Extra_Sel = 3;  // "PULSE GEN."
  Gen_Extra_Inv = 1;
  Pass();
  EXPECT_EQ(Reg(Reg_Gen_Mode), 0u);
  // 45 is 5 * 8 + 5: carrier and modulating signal are both set to constant.
  EXPECT_EQ(Reg(Reg_Gen_Wave), 45u);
  EXPECT_EQ(Reg(Reg_DDS_Start), 0u);
  EXPECT_EQ(Reg(Reg_DDS_Step), 0u);
  EXPECT_EQ(Reg(Reg_Rx_DDS_Start), 0u);
  EXPECT_EQ(Reg(Reg_Gen_Ampl_mV), 0u);
  EXPECT_EQ(Reg(Reg_Gen_Offset), 0u);
  EXPECT_EQ(Reg(Reg_Gen_Level_Code), uint64_t(Gen_Level_To_DAC_Code(0)));
  // The pulse timing survives the switch-off because the auxiliary output shows the pulse
  // generator; selecting 0 below clears both words.
  EXPECT_EQ(Reg(Reg_Pulse_Period), 199999u);
  EXPECT_EQ(Reg(Reg_Pulse_Width), 100000u);
  EXPECT_EQ(Reg(Reg_AWG_Select), 2048u);
  // 0x13 is the selection 3 with the inversion in bit 4.
  EXPECT_EQ(Reg(Reg_Aux_Out_Sel), 0x13u);

  Gen_Extra_Sel = 0;
  Pass();
  EXPECT_EQ(Reg(Reg_Pulse_Period), 0u);
  EXPECT_EQ(Reg(Reg_Pulse_Width), 0u);

  // In an analyser mode only the waveform is stopped.
  F().SpeedButton_Sweep.Set_Down(true);
  F().Menu_NA.Set_Checked(true);
  Pass();
  EXPECT_EQ(Reg(Reg_Gen_Wave), 0u);
  EXPECT_EQ(Reg(Reg_Gen_Mode) & 7, 1u);
  EXPECT_NE(Reg(Reg_DDS_Start), 0u);
}

// The factor is held to 1..15 and written back. It describes a multiplier outside the instrument,
// so it scales Gen_Freq and the captions but not the DDS word: with 15, 1 kHz is shown as 15 kHz
// while the generator stays at 1 kHz.
TEST_F(Generator, ExternalMultiplierIsLimitedAndScalesFrequencyAndCaptions) {
  struct Case {
    int32_t mult, limited;
    bool debug_200;
    const char* captions[5];
  };
  const Case cases[] = {
      {1, 1, true, {"10 k", "100 k", "1 M", "10 M", "200 M"}},
      {15, 15, false, {"150 k", "1.5 M", "15 M", "150 M", "1.5 G"}},
      {40, 15, false, {"150 k", "1.5 M", "15 M", "150 M", "1.5 G"}},
      {0, 1, false, {"10 k", "100 k", "1 M", "10 M", "100 M"}},
      {-7, 1, false, {"10 k", "100 k", "1 M", "10 M", "100 M"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mult);
    Ext_F_Mult = c.mult;
    Debug_Mode = c.debug_200;
    Gen_200MHz = c.debug_200;
    Pass();
    EXPECT_EQ(Ext_F_Mult, c.limited);
    EXPECT_EQ(Reg(Reg_Ext_F_Mult), uint64_t(c.limited));
    EXPECT_EQ(Reg(Reg_DDS_Start), 703687442u);  // the generator's own frequency
    EXPECT_EQ(Gen_Freq, 1000000 * c.limited);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(F().Range_Buttons()[i]->Caption(), c.captions[i]);
  }
  // The doubled top range in debug mode.
  Ext_F_Mult = 1;
  Debug_Mode = 1;
  Gen_200MHz = 1;
  Gen_FMult = 4;
  // The default 100 steps are worth 1 MHz on the top range, and the doubling makes that 2 MHz, or
  // 2000000000 mHz.
  Pass();
  EXPECT_EQ(Gen_Freq, 2000000000);
  EXPECT_EQ(Reg(Reg_DDS_Start), 1407374883553u);
}

// Setting 0 switches the sin(x)/x correction off and 2 forces it on, even for a pulse; 1 uses it
// for a sine but not for a square wave.
TEST_F(Generator, SinxCorrectionAndTimingMatch) {
  struct Case {
    const char* what;
    int32_t corr;
    Button_Of wave;
    Button_Of mode;
    bool bw_a2, analyser;
    int32_t model;
    uint8_t match;
    bool sinx;
    uint64_t sent;
  };
  using M = TMFrm_Controls;
  // Outside the analysers the sent match is Gen_Match less an amount that depends on waveform,
  // correction and A2 filter, kept to 8 bits: 195 - 18 = 177, and 5 - 18 = -13 wraps to 243. The
  // analyser rows ignore Gen_Match and send a fixed value for the model. Type 53 has bit 2 set,
  // which makes it a mini; 33 does not.
  const Case cases[] = {
      {"sine", 1, &M::SpeedButton_Sin, nullptr, false, false, 33, 195, true, 195},
      {"square", 1, &M::SpeedButton_Rect, nullptr, false, false, 33, 195, false, 184},
      {"off, A2 filter", 0, &M::SpeedButton_Sin, nullptr, true, false, 33, 195, false, 177},
      {"forced on, pulse", 2, &M::SpeedButton_Sin, &M::SpeedButton_Pulse, true, false, 33, 195, true, 188},
      {"wraps", 0, &M::SpeedButton_Sin, nullptr, true, false, 33, 5, false, 243},
      {"analyser", 0, &M::SpeedButton_Sin, &M::SpeedButton_Sweep, true, true, 33, 5, false, 195},
      {"analyser, mini", 0, &M::SpeedButton_Sin, &M::SpeedButton_Sweep, true, true, 53, 5, false, 221},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set_Model(c.model);
    Gen_Sinxx_Corr = c.corr;
    (F().*c.wave).Set_Down(true);
    for (ctl::Speed_Button* b : F().Mode_Buttons()) b->Set_Down(false);
    if (c.mode) (F().*c.mode).Set_Down(true);
    F().SpeedButton_BW_A2.Set_Down(c.bw_a2);
    F().Menu_NA.Set_Checked(c.analyser);
    Gen_Match = c.match;
    Pass();
    EXPECT_EQ(Bit(Reg_Options, 1), c.sinx);
    EXPECT_EQ(Reg(Reg_Gen_Match), c.sent);
  }
}

// Freq_Clbr counts hundredths of a ppm, so 150 stands for 1.5 ppm.
TEST_F(Generator, FrequencyAdjustFromTheCalibration) {
  for (int32_t clbr : {0, 150, -300}) {
    Freq_Clbr = clbr;
    Pass();
    EXPECT_EQ(Reg(Reg_Freq_Adj_Code), uint64_t(Ppm_To_Freq_Adj_Code(clbr * 0.01)));
  }
  // The last calibration, -3 ppm, must give a code different from that of 0, or the loop would
  // also pass with a conversion that ignores its argument.
  EXPECT_NE(Reg(Reg_Freq_Adj_Code), uint64_t(Ppm_To_Freq_Adj_Code(0)));
}

}  // namespace
