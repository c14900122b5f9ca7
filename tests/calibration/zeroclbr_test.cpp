/*
 * Checks how a stored zero-level calibration turns a trace's zero level into an offset DAC code
 * and a supply correction, and how the points for it are measured. The conversion tests work on a
 * local copy of the default record, except the one that goes through the global record and the
 * register image and therefore puts the defaults back at its end. The measurement tests run one
 * calibration step against a fake UI whose pump hook delivers a prepared frame at a time, so the
 * frame list fixes what the step can see. The last two tests cover the debug text of a record and
 * the limits of the manual zero shift.
 */
#include "calibration/zeroclbr.h"

#include <gtest/gtest.h>

#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "calibration/zeroclbrm.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

namespace {

constexpr int32_t Centre = (10000 + 55000) / 2;  // 32500, the centre of the default points

// The code is a middle code plus k times the distance of the level from the middle of the point
// pair. Range 14 at Centre + 1000 gives 13500 + 1000 x 0.2 = 13700, and range 9 gives 33750 + 1000
// x 0.5 = 34250. Ranges 0 and 2 have no pair of their own and share the one of range 14.
TEST(ZeroLevel, PointPairBySlopeAndMiddleOfTheRange) {
  const Clbr_Block zero = Default_Zero_Clbr();
  struct Case {
    uint8_t range;
    int32_t level, code;
  };
  const Case cases[] = {
      {14, Centre, 13500},        {14, Centre + 1000, 13700},  // k = 9000 / 45000
      {2, Centre + 1000, 13700},  {0, Centre - 1000, 13300},   // any other code: P1/P2
      {9, Centre + 1000, 34250},                               // k = 0.5 about 33750
      {15, Centre + 1000, 27400}, {3, Centre + 1000, 27400}, {7, Centre + 1000, 27400},
  };
  for (const Case& c : cases) {
    const Zero_Dac r = Zero_Level_To_DAC(zero, Analog_Channel::A1, c.level, c.range, 0);
    EXPECT_EQ(r.code, c.code) << "range " << int(c.range) << " level " << c.level;
    EXPECT_EQ(r.supply_corr, 0);
  }
}

// With the attenuator on, the requested level no longer counts: level 1000 must give the code of
// level 32768. Without it, level 1000 would give 13500 - 31500 x 0.2 = 7200. The three attenuator
// codes tried have bit 3 set in common.
TEST(ZeroLevel, AttenuatorInThePathCentresTheOffset) {
  const Clbr_Block zero = Default_Zero_Clbr();
  const int32_t centred = Zero_Level_To_DAC(zero, Analog_Channel::A1, 32768, 14, 0).code;
  for (uint8_t atten : {8, 9, 15})
    EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, 1000, 14, atten).code, centred);
}

// Equal points leave a span of zero to divide by, so the slope cannot be formed and a fixed middle
// code comes back whatever the level.
TEST(ZeroLevel, EqualPointsGiveTheMiddleCodeWithoutCorrection) {
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_A2_P5, uint16_t{20000});
  zero.Set(Zero_A2_P6, uint16_t{20000});
  zero.Set(Zero_Clbr_V, uint16_t{50000});  // would give a correction otherwise
  const Zero_Dac r = Zero_Level_To_DAC(zero, Analog_Channel::A2, 1234, 9, 0);
  EXPECT_EQ(r.code, 32768);
  EXPECT_EQ(r.supply_corr, 0);
}

TEST(ZeroLevel, SupplyCorrectionFromTheLoadedMeasurementIsLimited) {
  struct Case {
    uint16_t loaded_da1;
    int8_t corr;
  };
  // V - V_loaded = 1000; s = (P2 - dA1) / 1000; correction = 256 x k x s with k = 0.2.
  const Case cases[] = {{54000, 51}, {56000, -51}, {45000, 127}, {65000, -127}, {55000, 0}};
  // For 54000, s = (55000 - 54000) / 1000 = 1 and 256 x 0.2 x 1 = 51.2 becomes 51. For 45000, s =
  // 10 would give 512, which the signed 8-bit result cannot hold, so it stops at 127; the negative
  // end stops at -127, not at -128.
  for (const Case& c : cases) {
    Clbr_Block zero = Default_Zero_Clbr();
    zero.Set(Zero_Clbr_V, uint16_t{50000});
    zero.Set(Zero_Clbr_V_Loaded, uint16_t{49000});
    zero.Set(Zero_Clbr_dA1, c.loaded_da1);
    EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, Centre, 14, 0).supply_corr, c.corr)
        << c.loaded_da1;
  }
}

TEST(ZeroLevel, EachChannelReadsOnlyItsOwnPoints) {
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_A1_P1, uint16_t{30000});
  zero.Set(Zero_Clbr_dA1, uint16_t{1});
  const Clbr_Block defaults = Default_Zero_Clbr();
  // One range for each of the three point pairs, so that a mix-up of channels in any pair would
  // show.
  for (uint8_t range : {14, 9, 15}) {
    EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A2, 40000, range, 0).code,
              Zero_Level_To_DAC(defaults, Analog_Channel::A2, 40000, range, 0).code);
  }
  // Proves that the changed P1 matters at all: on A1 level 40000 gives 13500 + 7500 x 0.2 = 15000
  // with the defaults, but 13500 - 2500 x 0.36 = 12600 with P1 at 30000. Without this check the A2
  // comparisons could pass for the wrong reason.
  EXPECT_NE(Zero_Level_To_DAC(zero, Analog_Channel::A1, 40000, 14, 0).code,
            Zero_Level_To_DAC(defaults, Analog_Channel::A1, 40000, 14, 0).code);
}

TEST(ZeroLevel, LevelsBeyondTheCalibratedSpanAreLimitedNotWrapped) {
  Clbr_Block zero = Default_Zero_Clbr();
  zero.Set(Zero_A1_P2, uint16_t{10001});  // one code per 9000 DAC steps
  EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, 65535, 14, 0).code, 65535);
  // The distance times 9000 is far beyond 32 bits here, so the limit has to act before the value
  // is narrowed to an integer code.
  EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, INT32_MIN, 14, 0).code, 0);
  zero.Set(Zero_A1_P2, uint16_t{9999});  // falling slope
  EXPECT_EQ(Zero_Level_To_DAC(zero, Analog_Channel::A1, 65535, 14, 0).code, 0);
}

TEST(ZeroLevel, NamedConversionsUseTheRecordAndSetTheirSupplyRegister) {
  Set_Default_Clbr();
  Zero_Clbr_Block.Set(Zero_Clbr_V, uint16_t{50000});
  Zero_Clbr_Block.Set(Zero_Clbr_V_Loaded, uint16_t{49000});
  Zero_Clbr_Block.Set(Zero_Clbr_dA1, uint16_t{54000});  // A1: +51
  Zero_Clbr_Block.Set(Zero_Clbr_dA2, uint16_t{56000});  // A2: -51
  // Cleared first, so the corrections read below can only come from the two conversions, which
  // write them as a side effect of returning the code.
  Device_Register_Image.Clear();
  EXPECT_EQ(Zero_Level_To_DAC_A1(Centre, 14, 0), 13500);
  EXPECT_EQ(Zero_Level_To_DAC_A2(Centre, 14, 0), 13500);
  EXPECT_EQ(Device_Register_Image.Get_Signed(Reg_A1_Supply_Corr), 51);
  EXPECT_EQ(Device_Register_Image.Get_Signed(Reg_A2_Supply_Corr), -51);
  Set_Default_Clbr();
}

// One measurement fed with frames of known statistics: each wait of the step gets the next
// frame through the per-frame hook.
class Measurement : public ::testing::Test {
 protected:
  // The means are in codes; a spread of -1 marks an overdriven channel, whose frame must not be
  // used for that channel.
  struct Frame {
    int32_t count;
    double a1_mean, a2_mean;
    int32_t a1_spread, a2_spread;
  };
  void SetUp() override {
    Reset_Program_Globals();
    Wake_Event_Init(Thread_Wake_Event);  // the program's; the worker's waker refers to it
    // Stands for a model with A2; with 0 the step measures A1 alone.
    Type_Bit1 = 1;
    A1_Zero = A2_Zero = 32768;
    ui.Pump = [this] {
      // Once the list is used up no frame arrives and the tick stays unset, so a test must supply
      // as many frames as the step waits for.
      if (next >= frames.size()) return;
      const Frame& f = frames[next++];
      Frame_Record r;
      r.Set_Analog_Count(f.count);
      // The record carries sums, not means, so the step has to divide by the sample count; a frame
      // with count 0 has nothing to divide by.
      r.Set_A1_Code_Sum(f.a1_mean * f.count);
      r.Set_A2_Code_Sum(f.a2_mean * f.count);
      r.Set_A1_Spread(f.a1_spread);
      r.Set_A2_Spread(f.a2_spread);
      Zero_Clbr_Take_Frame(r);
      // Set after the frame has been taken, so that the step finds the frame's statistics in place
      // when it sees the tick.
      Zero_Clbr_Frame_Tick = 1;
    };
  }
  void TearDown() override {
    Type_Bit1 = 0;
  }
  bool Run(double& a1, double& a2) {
    return Zero_Calibrate_Step(form, a1, a2, 12345, Zero_Clbr_Spread_Limit);
  }
  fake::Ui ui;
  TForm_ZeroCalibrate form;
  std::vector<Frame> frames;
  // Index of the next frame to deliver, and so also the number delivered so far, which the tests
  // read to see how far the step went.
  size_t next = 0;
};

// A1 is left with the 13th frame alone and A2 with the 13th and 14th. Counting the first ten as
// well would pull A1 up to (10 x 50000 + 20000) / 11, about 47273.
TEST_F(Measurement, UsesOnlyTheLastTenFramesWithSamplesAndASpreadBelowTheLimit) {
  // The first ten frames qualify but come too early after the DAC change.
  for (int i = 0; i < 10; ++i) frames.push_back({10000, 50000, 50000, 100, 100});
  frames.push_back({10000, 1000, 1000, 4096, -1});   // spread at the limit, overdriven: unused
  frames.push_back({0, 1000, 1000, 10, 10});         // no samples: unused
  frames.push_back({10000, 20000, 30000, 4095, 0});  // just below the limit: used
  frames.push_back({10000, 20001, 30000, -1, 4095});  // A1 overdriven: only A2 used
  for (int i = 0; i < 6; ++i) frames.push_back({10000, 1000, 1000, 5000, 5000});
  double a1 = -1, a2 = -1;
  EXPECT_TRUE(Run(a1, a2));
  EXPECT_EQ(a1, 20000);
  EXPECT_EQ(a2, 30000);
  EXPECT_EQ(next, 20u);
  EXPECT_EQ(form.ProgressBar_ZeroClbr.Position(), 20);
  // The shown traces followed the measured levels; the DAC went to the instrument.
  EXPECT_EQ(A1_Zero, 20000);
  EXPECT_EQ(A2_Zero, 30000);
  EXPECT_EQ(Device_Register_Image.Get(Reg_A1_Offset_DAC), 12345u);
  EXPECT_EQ(Device_Register_Image.Get(Reg_A2_Offset_DAC), 12345u);
  EXPECT_EQ(Settings_Changed, 1);
}

TEST_F(Measurement, FailsWhenAChannelHadNoUsableFrameAndNeedsA2OnlyOnModelsWithIt) {
  // A2's spread sits at the limit in all 20 frames, so A2 never gets a usable one while A1 does.
  for (int i = 0; i < 20; ++i) frames.push_back({10000, 1000.5, 2000, 100, 4096});
  double a1 = 0, a2 = 0;
  form.Button_Start.Set_Enabled(false);
  form.ProgressBar_ZeroClbr.Set_Position(55);
  // A failed step still hands back the mean of the channel that worked, leaves 0 for the other,
  // and resets the dialog so that the user can start again.
  EXPECT_FALSE(Run(a1, a2));
  EXPECT_EQ(a1, 1000.5);
  EXPECT_EQ(a2, 0);
  EXPECT_EQ(form.Label_Info.Caption(), "Calibration failed.");
  EXPECT_EQ(form.ProgressBar_ZeroClbr.Position(), 0);
  EXPECT_TRUE(form.Button_Start.Enabled());
  EXPECT_EQ(A1_Zero, 1001);  // rounded half away from zero

  Type_Bit1 = 0;  // one analog channel: A2 is not measured
  // Replays the same frames, whose A2 part is still unusable; the step now succeeds because A2 is
  // not asked for.
  next = 0;
  A2_Zero = 32768;
  EXPECT_TRUE(Run(a1, a2));
  EXPECT_EQ(A2_Zero, 32768);
}

TEST_F(Measurement, CancelOrClosingEndsTheWaitAtOnceWithoutTouchingTheDialog) {
  // A copy of the fixture's hook, taken before the loop replaces it; calling ui.Pump from within
  // the new hook would call itself without end.
  const auto feed = ui.Pump;
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "Cancel");
    frames.assign(20, {10000, 1000, 1000, 10, 10});
    next = 0;
    // The first round leaves the dialog cancelled, which would end the second one before its first
    // frame.
    form.Set_Modal_Result(ctl::mrNone);
    form.Cancel_Flag = 0;
    form.Label_Info.Set_Caption("Calibration, please wait...");
    ui.Pump = [this, close, feed] {
      if (next == 3) {
        // The close box sets only the modal result and clicks no button, so the step has to watch
        // that result too.
        if (close)
          form.Set_Modal_Result(ctl::mrCancel);  // the close box
        else
          form.Button_Cancel.User_Click();
        return;
      }
      feed();
    };
    double a1 = 0, a2 = 0;
    EXPECT_FALSE(Run(a1, a2));
    EXPECT_EQ(next, 3u);
    // The unchanged text tells a cancelled step from a failed one, which would show "Calibration
    // failed."
    EXPECT_EQ(form.Label_Info.Caption(), "Calibration, please wait...");
    EXPECT_EQ(form.Modal_Result(), ctl::mrCancel);
  }
}

TEST(ZeroCalibrationView, DebugTextShowsThePointsTheSupplyAndTheLoadedShift) {
  Lang_Russian = 0;
  Clbr_Block r = Default_Zero_Clbr();
  r.Set(Zero_A1_P1, uint16_t{11915});
  r.Set(Zero_Clbr_V_Loaded, uint16_t{49048});
  r.Set(Zero_Clbr_dA1, uint16_t{54700});
  r.Set(Zero_Clbr_dA2, uint16_t{55005});
  // The shifts are the loaded reading minus P2: 54700 - 55000 = -300 for A1 and 55005 - 55000 = 5
  // for A2. For one channel an empty line takes the place of the second row of points.
  EXPECT_EQ(Zero_Clbr_Debug_Text(r, false),
            "P1= 11915  P2= 55000  P3= 10000  P4= 55000  P5= 10000  P6= 55000\r\n\r\n"
            "V = 5.000 V  dV = -60.4 mV  dA1 = -300");
  EXPECT_EQ(Zero_Clbr_Debug_Text(r, true),
            "P1= 11915  P2= 55000  P3= 10000  P4= 55000  P5= 10000  P6= 55000\r\n"
            "P1= 10000  P2= 55000  P3= 10000  P4= 55000  P5= 10000  P6= 55000\r\n"
            "V = 5.000 V  dV = -60.4 mV  dA1 = -300  dA2 = 5");
}

// One shift is added to both trims, and each sum must stay within -128 to 127. With trims 10 and
// -5 the first sets the upper end, 127 - 10 = 117, and the second the lower end, -128 + 5 = -123.
// The mark appears as soon as an end is reached, not only when the position is cut back.
TEST(ManualZeroShift, LimitedByBothA1TrimsAtEitherEnd) {
  struct Case {
    int32_t position;
    int8_t a, b;
    int32_t shift;
    const char* caption;
  };
  const Case cases[] = {
      {-122, 10, -5, -122, "Zero Level = -122"},
      {116, 10, -5, 116, "Zero Level = 116"},
      {117, 10, -5, 117, "Zero Level = 117 (max)"},  // 10 + 117 reaches 127
      {120, 10, -5, 117, "Zero Level = 117 (max)"},
      {-123, 10, -5, -123, "Zero Level = -123 (min)"},  // -5 - 123 reaches -128
      {-128, 10, -5, -123, "Zero Level = -123 (min)"},
      {0, 127, -128, 0, "Zero Level = 0 (min) (max)"},  // trims at both ends: no room
      {127, 127, -128, 0, "Zero Level = 0 (min) (max)"},
  };
  Lang_Russian = 0;
  for (const Case& c : cases) {
    const Zero_Shift_Limit l = Limit_Zero_Shift(c.position, c.a, c.b);
    EXPECT_EQ(l.shift, c.shift) << c.position;
    EXPECT_EQ(Zero_Shift_Caption(l), c.caption) << c.position;
  }
}

}  // namespace
