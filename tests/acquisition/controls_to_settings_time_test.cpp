// Modes, time base, channel use, record length and the trigger position.
#include <gtest/gtest.h>

#include "acquisition/worker_snapshot.h"
#include "controls_fixture.h"
#include "window_state/colors.h"

namespace {

using Time_Base = Controls_Pass;

// The period is counted in 5 ns clocks and a division normally holds a tenth of the record. At 2
// ms with 10000 samples that is 2000000 / 1000 = 2000 ns, or 400 clocks. The trigger sits five
// divisions in, and its sample count follows the period really used: at 1 us the wanted 1 ns
// becomes 5 ns, a division shrinks to 200 samples and the count is 1000.
TEST_F(Time_Base, LadderRecordLengthAndPairedSamplingGiveThePeriodAndTrigger) {
  struct Case {
    Button_Of time;
    Item_Of length;
    bool peak_detect;
    int64_t ns_per_div;
    uint64_t timebase, log2, pre;
  };
  using M = TMFrm_Controls;
  // The logarithm is rounded down, 400 giving 8, and stops at 24 for the slowest rows. With A1
  // alone the maximum length is 40000, so 50 us needs 12.5 ns a sample: 2.5 clocks, raised to 3
  // and then to 4. Five divisions of 50 us at 20 ns make 12500 samples.
  const Case cases[] = {
      {&M::SpeedButton_1000S, &M::Menu_Smpl_2000, false, 1000000000000, 1000000000, 24, 1000},
      {&M::SpeedButton_1000S, &M::Menu_Smpl_2000, true, 1000000000000, 2000000000, 24, 1000},
      {&M::SpeedButton_2mS, &M::Menu_Smpl_10000, false, 2000000, 400, 8, 5000},
      {&M::SpeedButton_1uS, &M::Menu_Smpl_10000, false, 1000, 1, 0, 1000},
      {&M::SpeedButton_05uS, &M::Menu_Smpl_2000, false, 500, 1, 0, 500},  // ceiling of 0.5
      {&M::SpeedButton_2uS, &M::Menu_Smpl_2000, true, 2000, 4, 2, 1000},   // paired: 2 -> 4
      {&M::SpeedButton_50uS, &M::Menu_Smpl_Max, false, 50000, 4, 2, 12500},  // 3 -> 4
      {&M::SpeedButton_5nS, &M::Menu_Smpl_5000, false, 5, 1, 0, 5},
      {&M::SpeedButton_2nS, &M::Menu_Smpl_5000, false, 2, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns_per_div);
    (F().*c.time).Set_Down(true);
    (F().*c.length).Set_Checked(true);
    F().Menu_SmplPeakDet.Set_Checked(c.peak_detect);
    Show_Channels(true, false);
    Pass();
    EXPECT_EQ(Time_Per_Div, c.ns_per_div);
    EXPECT_EQ(Reg(Reg_Timebase), c.timebase);
    EXPECT_EQ(Reg(Reg_Timebase_Log2), c.log2);
    EXPECT_EQ(Reg(Reg_Pretrig_Count), c.pre);
    // The two parts must fill the record exactly, whatever rounding the period went through.
    EXPECT_EQ(Reg(Reg_Pretrig_Count) + Reg(Reg_Post_Trig_Count), uint64_t(Record_Length));
    // The paired-sample bits only at periods above 5 ns.
    EXPECT_EQ(Bit(Reg_Acq_Mode, 7), c.peak_detect && c.timebase > 1);
  }
}

TEST_F(Time_Base, NoTimeButtonDownIsTwoNanoseconds) {
  // 1 ms is the button down at the start, and its group has to be allowed to have none down before
  // it can be released.
  Release(F().SpeedButton_1mS);
  Pass();
  EXPECT_EQ(Time_Per_Div, 2);
  // Five divisions of 2 ns are 10 ns, which is two samples at the shortest period.
  EXPECT_EQ(Reg(Reg_Pretrig_Count), 2u);
  EXPECT_EQ(Reg(Reg_Timebase), 1u);
}

TEST_F(Time_Base, PreTriggerPositionOutsideTheScreenIsLimited) {
  // 1 ms/div with 5000 samples: 500 samples a division, ten divisions in the record.
  struct Case {
    int32_t pre_div, limited;
    uint64_t pre;
  };
  // The position is limited to 0..9, so at least one division always follows the trigger, and the
  // limited value is written back. The huge value checks that limiting comes before scaling: 500
  // times 1 << 30 does not fit in 32 bits.
  const Case cases[] = {{5, 5, 2500}, {9, 9, 4500}, {12, 9, 4500}, {-3, 0, 0}, {1 << 30, 9, 4500}};
  for (const Case& c : cases) {
    Trig_Pre = c.pre_div;
    Pass();
    EXPECT_EQ(Trig_Pre, c.limited);
    EXPECT_EQ(Reg(Reg_Pretrig_Count), c.pre) << c.pre_div;
    EXPECT_EQ(Reg(Reg_Post_Trig_Count), 5000 - c.pre) << c.pre_div;
  }
}

// A hidden channel is still captured when it is the trigger source. The maximum record doubles to
// 40000 when at most one channel of each pair is in use, the pairs being A1 with A2 and the logic
// group D1/D2 with D3/D4. D1 and D2 together therefore count as one, while D1 and D3 count as two.
TEST_F(Time_Base, ChannelUseRecordLengthAndCaptureEnables) {
  struct Case {
    const char* what;
    Item_Of length;
    Button_Of time;
    bool a1, a2, d1, d2, d3, d4;
    int trig_src;  // -1: trigger off
    int32_t record;
    uint64_t capture, flags_low;  // 0xFF20, 0xFF02 bits 0-2
  };
  using M = TMFrm_Controls;
  // Capture bits 0 to 3 are A1, A2, D1/D2 and D3/D4; bit 4 is fast logic and bit 5 the strobe. In
  // the flags, bit 0 means one channel per pair, bit 1 that A2 is captured and bit 2 that D3/D4
  // is. Fast logic capture shortens the record to an eighth, 20000 to 2500 and 5000 to 625.
  const Case cases[] = {
      {"max, A1 and A2", &M::Menu_Smpl_Max, &M::SpeedButton_1mS, 1, 1, 0, 0, 0, 0, -1, 20000, 0x03, 0x02},
      {"max, A1 alone", &M::Menu_Smpl_Max, &M::SpeedButton_1mS, 1, 0, 0, 0, 0, 0, -1, 40000, 0x01, 0x01},
      {"max, A1, D1, D3", &M::Menu_Smpl_Max, &M::SpeedButton_1mS, 1, 0, 1, 0, 1, 0, -1, 20000, 0x0D, 0x04},
      {"max, A1, D1, D2", &M::Menu_Smpl_Max, &M::SpeedButton_1mS, 1, 0, 1, 1, 0, 0, -1, 40000, 0x05, 0x01},
      {"trigger source D3 hidden", &M::Menu_Smpl_10000, &M::SpeedButton_1mS, 1, 0, 0, 0, 0, 0, 4, 10000, 0x09, 0x05},
      {"trigger source A2 hidden", &M::Menu_Smpl_10000, &M::SpeedButton_1mS, 0, 0, 0, 0, 0, 0, 1, 10000, 0x02, 0x03},
      {"strobe raises 2000", &M::Menu_Smpl_2000, &M::SpeedButton_10nS, 1, 0, 0, 0, 0, 0, -1, 5000, 0x21, 0x01},
      {"fast logic capture", &M::Menu_Smpl_20000, &M::SpeedButton_01uS, 1, 0, 1, 0, 0, 0, -1, 2500, 0x15, 0x01},
      {"0.2 us with 5000", &M::Menu_Smpl_5000, &M::SpeedButton_02uS, 1, 0, 1, 0, 0, 0, -1, 625, 0x15, 0x01},
      {"0.2 us with 2000", &M::Menu_Smpl_2000, &M::SpeedButton_02uS, 1, 0, 1, 0, 0, 0, -1, 2000, 0x05, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (F().*c.length).Set_Checked(true);
    (F().*c.time).Set_Down(true);
    Show_Channels(c.a1, c.a2, c.d1, c.d2, c.d3, c.d4);
    F().SpeedButton_Trig_On.Set_Down(c.trig_src >= 0);
    // Sources count A1, A2, D1 to D4 from 0, so 4 is D3. With the trigger off the source must not
    // add a channel to the capture.
    Trig_Src = c.trig_src < 0 ? 0 : c.trig_src;
    Pass();
    EXPECT_EQ(Record_Length, c.record);
    EXPECT_EQ(Reg(Reg_Capture_En), c.capture);
    EXPECT_EQ(Reg(Reg_Trig_Flags) & 0x07, c.flags_low);
    EXPECT_EQ(Bit(Reg_Run_Control, 1), (c.flags_low & 1) != 0);  // one channel per pair
    EXPECT_EQ(Reg(Reg_Sampling) & 0x03, (c.capture >> 4) & 0x03);  // fast logic, strobe
  }
}

// The strobe switches itself on at 20 ns when neither A2 nor a logic channel is shown, but not at
// 50 ns. A user's choice holds at 0.2 us even with A2 shown. At 0.5 us the button disappears, and
// the choice is dropped with it.
TEST_F(Time_Base, StrobeFollowsTheFastTimeBasesUnlessTheUserChoseIt) {
  struct Case {
    const char* what;
    Button_Of time;
    bool a2_shown, logic, user_choice;
    bool visible, down;
  };
  using M = TMFrm_Controls;
  const Case cases[] = {
      {"20 ns, A2 free", &M::SpeedButton_20nS, false, false, false, true, true},
      {"20 ns, A2 shown", &M::SpeedButton_20nS, true, false, false, true, false},
      {"20 ns, logic shown", &M::SpeedButton_20nS, false, true, false, true, false},
      {"50 ns", &M::SpeedButton_50nS, false, false, false, true, false},
      {"0.2 us, user pressed", &M::SpeedButton_02uS, true, false, true, true, true},
      {"0.5 us, user pressed", &M::SpeedButton_05uS, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (F().*c.time).Set_Down(true);
    Show_Channels(true, c.a2_shown, c.logic);
    Strobo_Mode = c.user_choice;
    F().SpeedButton_Strobo.Set_Down(c.user_choice);
    Pass();
    EXPECT_EQ(F().SpeedButton_Strobo.Visible(), c.visible);
    EXPECT_EQ(F().SpeedButton_Strobo.Down(), c.down);
    EXPECT_EQ(F().SpeedButton_TPLUS.Enabled(), !c.down);
    EXPECT_EQ(Bit(Reg_Capture_En, 5), c.down);
    // This bit is shared by the strobe and the automatic trigger, so the Auto button has to be
    // considered even in rows without the strobe.
    EXPECT_EQ(Bit(Reg_Acq_Mode, 5), c.down || F().SpeedButton_Auto.Down());
    if (!c.visible) {
      // The user's choice is cleared, so returning to a fast time base does not bring it back.
      EXPECT_EQ(Strobo_Mode, 0);
    }
  }
}

TEST_F(Time_Base, GeneratorRoutedIntoA2DecidesWhetherA2IsFreeOnModelsThatRouteIt) {
  // Type 35 has bit 1 set in addition to bit 0, which is where it differs from the default 33.
  Set_Model(35);  // KorvMk4
  F().SpeedButton_20nS.Set_Down(true);
  Show_Channels(true, true);  // the A2 menu does not count on this model
  F().Menu_CH_GEN.Set_Checked(false);
  Pass();
  EXPECT_TRUE(F().SpeedButton_Strobo.Down());
  EXPECT_FALSE(Bit(Reg_Capture_En, 1));  // strobe takes A2's converter
  F().Menu_CH_GEN.Set_Checked(true);
  // Once the generator is routed into A2, the converter is in use and the strobe must give it up.
  Pass();
  EXPECT_FALSE(F().SpeedButton_Strobo.Down());
}

// The recorder needs a time base of 100 ms or slower and the trigger off. A single acquisition
// still allows it but leaves the roll bit clear, so the two bits are checked separately.
TEST_F(Time_Base, RollTimeBasesAllowTheRecorderWithTheTriggerOff) {
  struct Case {
    Button_Of time;
    bool trigger, single;
    bool allowed, roll_bit;
  };
  using M = TMFrm_Controls;
  const Case cases[] = {
      {&M::SpeedButton_100mS, false, false, true, true},
      {&M::SpeedButton_1000S, false, false, true, true},
      {&M::SpeedButton_100mS, false, true, true, false},  // single: the ring fills once
      {&M::SpeedButton_50mS, false, false, false, false},
      {&M::SpeedButton_100mS, true, false, false, false},
  };
  for (const Case& c : cases) {
    (F().*c.time).Set_Down(true);
    F().SpeedButton_Trig_On.Set_Down(c.trigger);
    F().SpeedButton_Sngl.Set_Down(c.single);
    Pass();
    EXPECT_EQ(Recorder_Allowed, c.allowed);
    EXPECT_EQ(Bit(Reg_Acq_Mode, 3), c.roll_bit);
    EXPECT_EQ(Bit(Reg_Run_Control, 2), c.allowed);
  }
}

// Time bases faster than 0.5 ms are replaced by 200 ms rather than by the nearest one allowed;
// debug mode leaves them as chosen. The analyser stays on between rows, so the later rows press a
// fast button while the lock is already in force.
TEST_F(Time_Base, AnalyserModeLocksOutTheFastTimeBases) {
  struct Case {
    Button_Of time;
    bool debug;
    Button_Of expected;
  };
  using M = TMFrm_Controls;
  const Case cases[] = {
      {&M::SpeedButton_1mS, false, &M::SpeedButton_1mS},
      {&M::SpeedButton_01mS, false, &M::SpeedButton_200mS},
      {&M::SpeedButton_2nS, false, &M::SpeedButton_200mS},
      {&M::SpeedButton_01mS, true, &M::SpeedButton_01mS},
  };
  for (const Case& c : cases) {
    (F().*c.time).Set_Down(true);
    Debug_Mode = c.debug;
    F().Menu_NA.Set_Checked(true);
    Pass();
    EXPECT_TRUE((F().*c.expected).Down());
    EXPECT_EQ(F().SpeedButton_02mS.Enabled(), c.debug);
    EXPECT_TRUE(F().SpeedButton_05mS.Enabled());
    EXPECT_FALSE(F().SpeedButton_Trig_On.Enabled());
    // The record of an analyser belongs wholly to the sweep, so nothing is kept from before the
    // trigger.
    EXPECT_EQ(Reg(Reg_Pretrig_Count), 0u);
    EXPECT_EQ(Reg(Reg_Capture_En), 0x0Fu);  // the analysers take every channel
  }
  F().Menu_NA.Set_Checked(false);
  Pass();
  EXPECT_TRUE(F().SpeedButton_02mS.Enabled());
  EXPECT_TRUE(F().SpeedButton_Trig_On.Enabled());
}

TEST_F(Time_Base, AnalyserViewValuesFromTheirMenus) {
  struct Case {
    Item_Of amp, swr, q, imp, r0;
    int32_t amp_div;
    double swr_scale, q_scale, imp_scale, r0_ohm;
  };
  using M = TMFrm_Controls;
  // The scales are eight times a 1-3-10 series, for example 2400 = 8 * 300.
  const Case cases[] = {
      {&M::Menu_NA_Amp_Range0, &M::Menu_AA_SWR_Range0, &M::Menu_AA_Q_Range0, &M::Menu_AA_Imp_Range0,
       &M::Menu_AA_R25, 0, 0.08, 80, 0.08, 25},
      {&M::Menu_NA_Amp_Range3, &M::Menu_AA_SWR_Range3, &M::Menu_AA_Q_Range1, &M::Menu_AA_Imp_Range9,
       &M::Menu_AA_R100, 5, 24, 240, 2400, 100},
      {&M::Menu_NA_Amp_Range5, &M::Menu_AA_SWR_Range4, &M::Menu_AA_Q_Range2, &M::Menu_AA_Imp_Range10,
       &M::Menu_AA_RVar, 15, 80, 800, 8000, 123.4},
  };
  // AA_R0_Var is in tenths of an ohm, so 1234 means 123.4. It counts only when the variable
  // resistance is picked; the rows with 25 and 100 ohms must ignore it.
  AA_R0_Var = 1234;
  for (const Case& c : cases) {
    for (Item_Of i : {c.amp, c.swr, c.q, c.imp, c.r0}) (F().*i).Set_Checked(true);
    Pass();
    EXPECT_EQ(NA_Amp_Div, c.amp_div);
    EXPECT_DOUBLE_EQ(AA_SWR_Scale, c.swr_scale);
    EXPECT_DOUBLE_EQ(AA_Q_Scale, c.q_scale);
    EXPECT_DOUBLE_EQ(AA_Imp_Scale, c.imp_scale);
    EXPECT_DOUBLE_EQ(AA_R0, c.r0_ohm);
  }
}

// A colour mark shows its channel's colour only while the channel is shown. The trigger mark takes
// the colour of the source channel, even though D2 itself need not be shown.
TEST_F(Time_Base, WindowStyleEnablesAndColourMarks) {
  F().Menu_On_Top.Set_Checked(true);
  F().Menu_CH_A2.Set_Checked(false);
  F().SpeedButton_Trig_On.Set_Down(true);
  Trig_Src = 3;  // D2
  Pass();
  EXPECT_EQ(F().Style(), ctl::Form_Style::Stay_On_Top);
  EXPECT_EQ(F().Panel_Color_A1.Color(), Color_CH_A1);
  EXPECT_NE(F().Panel_Color_A2.Color(), Color_CH_A2);
  EXPECT_EQ(F().Panel_Color_Trig.Color(), Color_CH_D2);
  EXPECT_TRUE(F().SpeedButton_AC_A1.Enabled());

  F().Menu_On_Top.Set_Checked(false);
  F().Menu_AA.Set_Checked(true);
  Pass();
  EXPECT_EQ(F().Style(), ctl::Form_Style::Normal);
  EXPECT_NE(F().Panel_Color_Trig.Color(), Color_CH_D2);  // no trigger while an analyser runs
  EXPECT_FALSE(F().SpeedButton_AC_A1.Enabled());
  EXPECT_FALSE(F().SpeedButton_BW_A1.Enabled());
  for (ctl::Menu_Item* m : F().Probe_Items_A1()) EXPECT_FALSE(m->Enabled());
}

TEST_F(Time_Base, EveryRegisterOfThePassIsRewritten) {
  // A stale image: every field that the pass owns must come out changed.
  Device_Register_Image.bytes.fill(0xA5);
  Pass();
  for (const Reg_Field& field : All_Register_Fields) {
    // The sequence byte is the packet writer's; the time conditions keep their values while
    // T+ is off.
    if (field.address == Reg_Sequence_Byte.address || field.address == Reg_T_Min.address ||
        field.address == Reg_T_Max.address)
      continue;
    // Field widths are in bytes, so a two-byte field is compared with 0xA5A5. The check works only
    // as long as no register's proper value consists of this same pattern.
    uint64_t stale = 0;
    for (int i = 0; i < field.width; ++i) stale = stale << 8 | 0xA5;
    EXPECT_NE(Reg(field), stale) << std::hex << field.address;
  }
}

// The pass corrects settings as it runs. The corrected sweep end has to reach the registers in the
// same pass, or the second image would differ from the first.
TEST_F(Time_Base, RunningTwiceGivesTheSameImageAndPublishesIt) {
  F().SpeedButton_Sweep.Set_Down(true);
  F().SpeedButton_GenOn.Set_Down(true);
  Gen_FSweep = 10;  // raised to the start by the first pass
  Pass();
  const Register_Image first = Device_Register_Image;
  Pass();
  EXPECT_EQ(Device_Register_Image.bytes, first.bytes);
  Worker_Snapshot snap;
  Take_Worker_Snapshot(snap);
  // The worker reads its own copy of the image, so the published bytes are compared as well as the
  // global ones.
  EXPECT_EQ(snap.regs.bytes, first.bytes);
}

}  // namespace
