// The system calibration end to end, from the main window's menu in debug mode against the
// simulated instrument with its modelled converter cores (KORVIX_SIM_ADC=model) and the test
// cable from the generator to the inputs: the automatic ADC calibration finds the trims that
// cancel the modelled errors, the verdicts turn from FAILED to OK, and OK writes the record; the
// automatic frequency calibration reads the five points of a reference oscillator that runs
// fast.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "calibration/clbr_adc.h"
#include "calibration/sysclbr.h"
#include "link_fixture.h"
#include "main_window/menus/sysclbr_menu.h"

namespace {

// The simulator's modelled cores (simulator/README.md): gain errors and offsets in codes of
// A1 core 0, A1 core 1, A2 core 0, A2 core 1; 32 codes an offset-trim step; a core's gain is
// (512 + trim) / 640 times (1 + its error).
constexpr double Gain_Error[4] = {0.015, -0.021, 0.008, -0.012};
constexpr double Offset_Codes[4] = {300, -250, -150, 190};
constexpr double Codes_Per_Offset_Step = 32;

class Sys_Calibration : public Main_Window_Link {
 protected:
  void SetUp() override {
    Main_Window_Link::SetUp();
    link_test::Set_Option("KORVIX_SIM_ADC", "model");
    link_test::Set_Option("KORVIX_SIM_TEST_CABLE", "1");
    link_test::Set_Option("KORVIX_SIM_TYPE", "35");  // generator and both analog channels
    link_test::Set_Option("KORVIX_SIM_FLASH", (ini_dir.path / "flash.bin").c_str());
    WIN_DT = 35;
    ui.Pump = [] { Scope_Thread_Execute(); };
  }

  TForm_CLBR& d() { return *Form_CLBR; }

  // Connected, then debug mode (the INI's "Debug" key shows its menu item): the System
  // Calibration item appears.
  void Connect_In_Debug_Mode() {
    Connect();
    EXPECT_FALSE(f->Menu_SystemCalibration.Visible());
    f->Menu_Debug.Set_Visible(true);
    f->Menu_Debug.User_Click();
    EXPECT_TRUE(f->Menu_SystemCalibration.Visible());
    EXPECT_TRUE(f->Menu_SystemCalibration.Enabled());
  }

  // Worker cycles with a timer tick after each, until `done` holds.
  bool Tick_Until(const std::function<bool()>& done, int cycles = 600) {
    return Run_Until(
        [&] {
          d().Timer_Sys_ClbrTimer();
          return done();
        },
        cycles);
  }
  // The timer has taken a block measured with the settings now in force.
  void Fresh_Block() {
    ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0; }));
    for (int i = 0; i < 2; ++i) {  // the first block may hold frames of the old settings
      Sys_Clbr_Ready = 0;
      ASSERT_TRUE(Run_Until([] { return Sys_Clbr_Ready != 0; }));
    }
    d().Timer_Sys_ClbrTimer();
  }
};

TEST_F(Sys_Calibration, AutomaticAdcCalibrationCancelsTheCoreMismatchAndOkWritesTheRecord) {
  Connect_In_Debug_Mode();
  ui.Expect_Modal("Form_CLBR", [&] {
    EXPECT_TRUE(Clbr_Rx_Hold);
    EXPECT_TRUE(d().Button_OK.Enabled());
    // Uncalibrated: the cores disagree in gain and offset.
    d().SpeedButton_ADC_Test1.User_Click();
    Fresh_Block();
    EXPECT_EQ(d().Label_ADC_A1_STAT.Caption(), "FAILED");
    EXPECT_EQ(d().Label_ADC_A2_STAT.Caption(), "FAILED");
    const Sys_Clbr_Result_Array before = Sys_Clbr_Results();
    EXPECT_GT(std::fabs(before[2]), 20000);  // about 550 codes of 61 uV

    d().SpeedButton_ADC_Clbr_Auto.User_Click();
    EXPECT_FALSE(d().Button_OK.Enabled());
    ASSERT_TRUE(Tick_Until([] { return Sys_Clbr_ADC_Step == 0; }));
    EXPECT_EQ(d().ProgressBar_ADC_Clbr.Position(), d().ProgressBar_ADC_Clbr.Max);
    EXPECT_TRUE(d().SpeedButton_ADC_Test1.Down());
    EXPECT_TRUE(d().Button_OK.Enabled());

    // The trims that cancel the modelled errors.
    const Clbr_Field<uint8_t> gains[4] = {ADC0_GAIN, ADC1_GAIN, ADC2_GAIN, ADC3_GAIN};
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(LAST_VALID_SYS_CLBR.Get(gains[c]), 640 / (1 + Gain_Error[c]) - 512, 1) << "core " << c;
    const Clbr_Field<int8_t> offsets[4] = {ADC0_OFFSET, ADC1_OFFSET, ADC2_OFFSET, ADC3_OFFSET};
    for (int ch = 0; ch < 2; ++ch) {
      const double n = LAST_VALID_SYS_CLBR.Get(offsets[2 * ch]) - LAST_VALID_SYS_CLBR.Get(offsets[2 * ch + 1]);
      EXPECT_NEAR(n, -(Offset_Codes[2 * ch] - Offset_Codes[2 * ch + 1]) / Codes_Per_Offset_Step, 1) << "A" << ch + 1;
    }
    // Measured again with those trims: both channels pass.
    Fresh_Block();
    EXPECT_EQ(d().Label_ADC_A1_STAT.Caption(), "OK");
    EXPECT_EQ(d().Label_ADC_A2_STAT.Caption(), "OK");

    // The logic inputs through the cable find their thresholds, and the judgement follows the
    // threshold chosen.
    d().SpeedButton_D_Ch_Test1.User_Click();
    Fresh_Block();
    for (ctl::Label* l : {&d().Label_D1, &d().Label_D2, &d().Label_D3, &d().Label_D4})
      EXPECT_TRUE(l->Caption().ends_with(" - OK")) << l->Caption();
    d().SpeedButton_Thresh_1.User_Click();  // 0.5 V; the block measured at 2.5 V fails it
    EXPECT_TRUE(d().Label_D1.Caption().ends_with(" - FAILED")) << d().Label_D1.Caption();
    d().Button_OK.User_Click();
  });
  f->Menu_SystemCalibration.User_Click();
  EXPECT_EQ(Sys_Clbr_Write_Result, Clbr_Write_Acked);
  EXPECT_FALSE(Clbr_Rx_Hold);
  EXPECT_FALSE(Sys_Clbr_Active);

  // The instrument reports the record back whole, with the trims.
  const Clbr_Block written = LAST_VALID_SYS_CLBR;
  SYS_CLBR = 0;
  ASSERT_TRUE(Run_Until([] {
    Apply_Received_Clbr();
    return SYS_CLBR != 0;
  }));
  EXPECT_TRUE(std::equal(written.bytes.begin(), written.bytes.begin() + Clbr_Block::Data_Size,
                         LAST_VALID_SYS_CLBR.bytes.begin()));
  EXPECT_NE(LAST_VALID_SYS_CLBR.Get(ADC0_GAIN), 128);
}

TEST_F(Sys_Calibration, WithoutTheTestSignalTheRunStopsAndCancelPutsTheRecordBack) {
  link_test::Set_Option("KORVIX_SIM_TEST_CABLE", "0");  // the inputs carry their own sines
  Connect_In_Debug_Mode();
  const Clbr_Block before = LAST_VALID_SYS_CLBR;
  ui.Expect_Modal("Form_CLBR", [&] {
    d().ScrollBar_Dith_AMP_A1.User_Scroll(ctl::Scroll_Code::Position, 150);
    d().SpeedButton_ADC_Clbr_Auto.User_Click();
    ui.Expect_Box("ADC Calibration", "the test signal is missing or too small");
    ASSERT_TRUE(Tick_Until([] { return Sys_Clbr_ADC_Step == 0; }));
    EXPECT_EQ(d().ProgressBar_ADC_Clbr.Position(), 0);
    EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(ADC0_GAIN), 128);  // the run's zero gains went back
    EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Dith_AMP_A1), 150);
    d().Button_Cancel.User_Click();
  });
  f->Menu_SystemCalibration.User_Click();
  EXPECT_EQ(LAST_VALID_SYS_CLBR.bytes, before.bytes);
  EXPECT_EQ(Write_Sys_Clbr_Req, 0);
  EXPECT_FALSE(Clbr_Rx_Hold);
}

TEST_F(Sys_Calibration, AutomaticFrequencyCalibrationReadsTheOscillatorAtItsFivePoints) {
  // The cable is out; a 5 MHz reference feeds A1, and the instrument's oscillator runs 2 ppm
  // fast at the middle adjust code, 3 ppm more per 8192 codes.
  link_test::Set_Option("KORVIX_SIM_TEST_CABLE", "0");
  link_test::Set_Option("KORVIX_SIM_A1_HZ", "5000000");
  link_test::Set_Option("KORVIX_SIM_REF_PPM", "2");
  Connect_In_Debug_Mode();
  f->SpeedButton_Run.User_Click();  // the meter reports while acquisition runs
  ui.Expect_Modal("Form_CLBR", [&] {
    d().SpeedButton_Freq_Clbr_Auto.User_Click();
    EXPECT_FALSE(d().Button_OK.Enabled());
    ASSERT_TRUE(Tick_Until([] { return Sys_Clbr_Freq_Tick == 0; }, 3000));
    EXPECT_EQ(d().ProgressBar_Freq_Clbr.Position(), d().ProgressBar_Freq_Clbr.Max);
    for (int k = 1; k <= 5; ++k)
      EXPECT_NEAR(LAST_VALID_SYS_CLBR.Get(Freq_Adj_Point(k)), 100 * (2 + 3 * (k - 3)), 10) << "point " << k;
    // The oscillator now sits at the code the new curve gives for 0 ppm.
    EXPECT_EQ(d().ScrollBar_FREQ_ADJ.Position(), Ppm_To_Freq_Adj_Code(0));
    EXPECT_NEAR(d().ScrollBar_FREQ_ADJ.Position(), 32768 - 8192 * 2 / 3.0, 200);
    EXPECT_TRUE(d().Button_OK.Enabled());
    d().Button_OK.User_Click();
  });
  f->Menu_SystemCalibration.User_Click();
  EXPECT_EQ(Sys_Clbr_Write_Result, Clbr_Write_Acked);
}

}  // namespace
