// The LC meter's sequence frame by frame, on frames made here: the set-up of each step, the
// automatic ranging of A1, the frames each step takes and what their transforms add up to.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "calibration/lcmeter.h"
#include "display/services.h"
#include "platform/int_convert.h"
#include "main_window/main_window_fixture.h"

namespace {

constexpr int32_t N = 10000;

class LcSequence : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Type_Mini = 0;
    Debug_Mode = 0;
    Device_Connected = 1;
    ui.Expect_Modal("Form_LCMeter");
    ui::Ui().Show_Modal(*Form_LCMeter);  // the show handler's set-up, as the opener leaves it
    m = Form_LCMeter;
    Settings_Changed = 0;
  }
  // A frame of A1: a sine of `codes` amplitude at bin k, `degrees` ahead of the generator
  // (whose latched phase is `gen_phase`), or all codes 0 (an exactly zero transform) when
  // `codes` is 0.
  static void Frame(double codes, int64_t k, double degrees, uint16_t gen_phase, int32_t spread) {
    const uint64_t dds = Device_Register_Image.Get(Reg_DDS_Start);
    const auto latency = static_cast<int64_t>(static_cast<double>(dds) * 102.1);
    const uint16_t phase_word = static_cast<uint16_t>(gen_phase + ((latency >> 32) & 0xFFFF));
    const double p0 = gen_phase * 2 * std::numbers::pi / 65536 + degrees * std::numbers::pi / 180;
    auto a1 = Trace_Buffers.Min(Channel::A1);
    for (int j = 0; j < N; ++j)
      a1[j] = codes == 0 ? 0
                         : static_cast<int32_t>(32768 + codes * std::sin(2 * std::numbers::pi * k * j / N + p0));
    Acq_Frame_Info.Set_Analog_Count(N);
    Acq_Frame_Info.Set_A1_Spread(spread);
    Acq_Frame_Info.Set_A1_Scale(static_cast<int32_t>(A1_Sens_uV));
    Acq_Frame_Info.Set_Info_Gen_Phase(phase_word);
  }
  // One frame through the hook; the worker's settings packet lowers the request.
  static void Step() {
    Lc_Meter_Step(*Form_LCMeter);
    Settings_Changed = 0;
  }
  static int64_t Bin() {
    return Round_To_Int(N * 5.0 * static_cast<double>(Device_Register_Image.Get(Reg_Timebase)) *
                        Lc_Test_Freqs[Lc_Freq_Index] * 1e-9);
  }
  TForm_LCMeter* m = nullptr;
};

TEST_F(LcSequence, ShowSetsUpTheInstrumentForStepZero) {
  const Register_Image& r = Device_Register_Image;
  EXPECT_EQ(Acq_Run, 1);
  EXPECT_EQ(Record_Length, 10000);
  EXPECT_EQ(Time_Per_Div, 10000000);
  EXPECT_EQ(r.Get(Reg_Timebase), 2000u);
  EXPECT_EQ(r.Get(Reg_Post_Trig_Count), 10000u);
  EXPECT_EQ(r.Byte(0xFF20), 1);
  EXPECT_EQ(r.Byte(0xFF21), 3);
  EXPECT_EQ(r.Get(Reg_A1_Zero_Pos), 2048u);
  EXPECT_EQ(A1_Sens_uV, 200000);
  EXPECT_EQ(r.Get(Reg_A1_Range), 10u);
  EXPECT_EQ(r.Get(Reg_Gen_Ampl_mV), 1000u);
  EXPECT_EQ(r.Byte(0xFF42), 0x43);
  EXPECT_EQ(m->Memo_Info.Lines(), std::vector<std::string>{"LC METER"});
  EXPECT_TRUE(m->Button_Clbr.Enabled());
  EXPECT_FALSE(m->Button_Start.Enabled());
  EXPECT_FALSE(m->CheckBox_Self_C.Visible());  // debug mode only
}

TEST_F(LcSequence, EachStepsTimeBaseBinAndGeneratorWord) {
  const int64_t timebase[Lc_Steps] = {2000, 500, 200, 50, 20, 5, 2, 1, 1, 1, 1, 1, 1};
  const int64_t bin[Lc_Steps] = {1, 1, 1, 1, 1, 1, 1, 2, 5, 20, 50, 200, 500};
  for (int i = 0; i < Lc_Steps; ++i) {
    Lc_Freq_Index = i;
    Time_Per_Div = static_cast<int64_t>(1e8 / Lc_Test_Freqs[i]);
    Lc_Meter_Set_Freq(*m, i);
    EXPECT_EQ(Device_Register_Image.Get(Reg_Timebase), static_cast<uint64_t>(timebase[i])) << i;
    EXPECT_EQ(Bin(), bin[i]) << i;
    EXPECT_EQ(Device_Register_Image.Get(Reg_DDS_Start),
              static_cast<uint64_t>(Lc_Test_Freqs[i] * 1.000005 * 703687.44177664 + 0.5));
  }
  EXPECT_NEAR(Lc_DDS_Word(10000000) / 1e6, Lc_DDS_Word(10), 1);
  EXPECT_EQ(Lc_Timebase(15000, 10000), 4);  // 3 is not a time base: 4
  EXPECT_EQ(Lc_Timebase(15001, 10000), 4);
  EXPECT_EQ(Lc_Timebase(10000, 10000), 2);
}

TEST_F(LcSequence, AutomaticRanging) {
  struct Case {
    double sens;
    int32_t spread;
    double now;  // uV/div afterwards
    uint8_t range, atten;
    bool restarted;
  };
  const Case cases[] = {
      {20000, -1, 50000, 6, 0, true},         // overdriven: less sensitive
      {2000, -1, 5000, 2, 9, true},           // below the automatic rows: 5000
      {2000000, -1, 2000000, 15, 0, false},   // no higher range: the frame is skipped
      {10000, 19660, 5000, 2, 9, true},       // small: more sensitive
      {10000, 19661, 10000, 2, 0, false},     // big enough: counted
      {5000, 100, 5000, 2, 9, false},         // the most sensitive automatic range stays
  };
  Lc_Meter_Run = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sens) + " " + std::to_string(c.spread));
    Lc_Settle = 0;
    const Lc_Range start = Lc_Range_Row(static_cast<int32_t>(c.sens));
    A1_Sens_uV = c.sens;
    Device_Register_Image.Set(Reg_A1_Range, start.range);
    Device_Register_Image.Set(Reg_A1_Atten, start.atten);
    Lc_Frame_Count = 3;
    Frame(1000, Bin(), 0, 0, c.spread);
    Lc_Meter_Step(*m);
    EXPECT_EQ(A1_Sens_uV, c.now);
    EXPECT_EQ(Device_Register_Image.Get(Reg_A1_Range), c.range);
    EXPECT_EQ(Device_Register_Image.Get(Reg_A1_Atten), c.atten);
    EXPECT_EQ(Settings_Changed, c.restarted ? 1 : 0);
    EXPECT_EQ(Lc_Frame_Count, c.restarted ? 0 : c.spread < 0 ? 3 : 4);
    Settings_Changed = 0;
  }
}

TEST_F(LcSequence, StepsAverageTheirFramesAndMoveOn) {
  Lc_Self_C = 0;
  Lc_Freq_Count = Lc_Steps;
  m->Button_StartClick();
  EXPECT_EQ(Lc_Settle, 5);
  // Settling: the first frame sets up step 0, five frames pass unused.
  for (int f = 0; f < 5; ++f) {
    Frame(20000, 1, 0, 0, 40000);
    Step();
  }
  EXPECT_EQ(Lc_Settle, 0);
  EXPECT_EQ(Lc_Freq_Index, 0);
  // Step 0: six frames, the first not used; the sine's amplitude and its phase against the
  // generator come out whatever the generator's phase in each frame.
  const uint16_t gen_phase[] = {0, 1000, 20000, 40000, 65000, 333};
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(Lc_Freq_Index, 0) << f;
    Frame(f == 0 ? 5000 : 20000, Bin(), -30, gen_phase[f], 40000);
    Step();
  }
  EXPECT_EQ(Lc_Freq_Index, 1);
  EXPECT_EQ(m->ProgressBar_LCMeter.Position(), 1);
  // 20000 codes of 65536 across 8 x 0.2 V: 0.488 V peak, 0.977 V peak-to-peak.
  EXPECT_NEAR(Lc_Freq_Amp[0], 2 * 20000 * 8 * 0.2 / 65536, 1e-4);
  EXPECT_NEAR(Lc_Freq_Phase[0] * 180 / std::numbers::pi, -30, 0.01);

  // Frames whose transform is exactly zero add nothing, yet the averages still divide by 5.
  Frame(20000, Bin(), 10, 0, 40000);
  Step();  // the step's first frame
  for (int f = 0; f < 5; ++f) {
    Frame(f % 2 == 0 ? 20000 : 0, Bin(), 10, 0, 40000);
    Step();
  }
  EXPECT_EQ(Lc_Freq_Index, 2);
  EXPECT_NEAR(Lc_Freq_Amp[1], 3.0 / 5 * 2 * 20000 * 8 * 0.2 / 65536, 1e-4);
  EXPECT_NEAR(Lc_Freq_Phase[1] * 180 / std::numbers::pi, 3.0 / 5 * 10, 0.01);
}

TEST_F(LcSequence, CalibrationTakesElevenFramesAStepAndEndsAfterTheLast) {
  m->Button_ClbrClick();
  EXPECT_EQ(Lc_Clbr_Mode, 1);
  EXPECT_FALSE(m->Button_Clbr.Enabled());
  EXPECT_TRUE(m->Button_Stop.Enabled());
  for (int f = 0; f < 2; ++f) {
    Frame(20000, 1, 0, 0, 40000);
    Step();
  }
  for (int i = 0; i < Lc_Steps; ++i) {
    for (int f = 0; f < 11; ++f) {
      EXPECT_EQ(Lc_Freq_Index, i);
      Frame(20000, Bin(), 0, 0, 40000);
      Step();
    }
    EXPECT_EQ(m->ProgressBar_LCMeter.Position(), i + 1);
  }
  EXPECT_EQ(Lc_Meter_Run, 0);
  EXPECT_EQ(Lc_Clbr_Mode, 0);
  EXPECT_TRUE(m->Button_Start.Enabled());
  EXPECT_EQ(m->Memo_Info.Lines().back(), "Calibration ok  Rg = 50.00 Ohm");
  // Stopped, the hook takes nothing more.
  Frame(20000, Bin(), 0, 0, 40000);
  Step();
  EXPECT_EQ(Lc_Frame_Count, 0);
  EXPECT_EQ(Lc_Setup_Pending, 1);
}

TEST_F(LcSequence, StopInTheMiddleOfACalibrationKeepsStartDisabled) {
  m->Button_ClbrClick();
  m->Button_StopClick();
  EXPECT_EQ(Lc_Meter_Run, 0);
  EXPECT_FALSE(m->Button_Start.Enabled());
  EXPECT_TRUE(m->Button_Clbr.Enabled());
  EXPECT_EQ(Lc_Settle, 2);
  // A change of the Self C box asks for a new calibration too.
  Lc_Clbr_Mode = 0;
  m->Button_StopClick();
  EXPECT_TRUE(m->Button_Start.Enabled());
  m->CheckBox_Self_C.Set_Visible(true);
  m->CheckBox_Self_C.User_Click();
  EXPECT_FALSE(m->Button_Start.Enabled());
}

}  // namespace
