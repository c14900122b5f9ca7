// The LC meter against the simulated instrument: the measuring circuit of the simulator with a
// component chosen through a file that KORVIX_SIM_LC points at, so that the test swaps parts
// while the program runs, as a user would.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "calibration/lcmeter.h"
#include "calibration/lcmeter_fixture.h"
#include "main_window/link_fixture.h"

namespace {

using lc_test::Shown_Value;

class LcMeterSim : public Main_Window_Link {
 protected:
  void SetUp() override {
    Main_Window_Link::SetUp();
    part_file_ = ini_dir.path / "lc_part.txt";
    Connect_Part("open");
    link_test::Set_Option("KORVIX_SIM_LC", ("@" + part_file_.string()).c_str());
  }
  void Connect_Part(const char* setup) { std::ofstream(part_file_) << setup << "\n"; }

  // Worker cycles until a sweep started now has been evaluated (the bar may still be full from
  // the sweep before).
  bool Run_Sweep(TForm_LCMeter& m) {
    return Run_Until([&] { return m.ProgressBar_LCMeter.Position() < Lc_Freq_Count; }, 1000) &&
           Run_Until([&] { return m.ProgressBar_LCMeter.Position() == Lc_Freq_Count; }, 20000);
  }

  std::filesystem::path part_file_;
};

TEST_F(LcMeterSim, CalibratesOpenThenMeasuresCapacitorInductorResistor) {
  Connect();
  struct Part {
    const char* setup;
    const char* name;
    double value;
  };
  const Part parts[] = {{"c,100n", "C", 100e-9}, {"l,10u", "L", 10e-6}, {"r,1k", "R", 1000}};
  ui.Expect_Modal("Form_LCMeter", [&] {
    TForm_LCMeter& m = *Form_LCMeter;
    EXPECT_TRUE(m.Button_Clbr.Enabled());
    EXPECT_FALSE(m.Button_Start.Enabled());
    m.Button_Clbr.User_Click();
    ASSERT_TRUE(Run_Sweep(m));
    ASSERT_TRUE(m.Button_Start.Enabled()) << m.Memo_Info.Lines().back();
    EXPECT_EQ(m.Memo_Info.Lines().back(), "Calibration ok  Rg = 50.00 Ohm");
    EXPECT_EQ(Lc_Low_Cap_Mode, 0);
    for (int i = 0; i < Lc_Steps; ++i) {
      EXPECT_NEAR(Lc_Ref_Amp[i], 1.0, 0.02) << "step " << i;
      EXPECT_LT(std::fabs(Lc_Phase_Corr[i]), 0.05) << "step " << i;
    }
    for (const Part& p : parts) {
      Connect_Part(p.setup);
      m.Button_Start.User_Click();
      ASSERT_TRUE(Run_Sweep(m)) << p.setup;
      const std::string shown = m.Label_Z.Caption();
      EXPECT_NEAR(Shown_Value(shown, p.name) / p.value, 1.0, 0.01) << p.setup << ": " << shown;
      m.Button_Stop.User_Click();
    }
  });
  f->Menu_LCMeter.User_Click();
}

// Everything the meter took over comes back when its window closes in the middle of a
// calibration: the register image, the acquisition and A1 settings, and the menus.
TEST_F(LcMeterSim, ClosingInTheMiddleRestoresEverySetting) {
  Connect();
  f->Menu_CH_A2.Set_Checked(true);
  f->Menu_CH_D3.Set_Checked(true);
  f->Menu_A1_Probe_1.Set_Checked(true);
  f->Menu_FFT_A1.Set_Checked(true);
  A1_Zero = 30000;
  Apply_Settings(*f);
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0; }));

  const Register_Image regs = Device_Register_Image;
  const int64_t time_per_div = Time_Per_Div;
  const int32_t record_length = Record_Length;
  const double a1_sens = A1_Sens_uV;
  const uint8_t run = Acq_Run;
  std::vector<bool> checks;
  for (const ctl::Menu_Item* m : {&f->Menu_CH_A1, &f->Menu_CH_A2, &f->Menu_CH_D3,
                                  &f->Menu_A1_x1, &f->Menu_A1_Probe_1, &f->Menu_FFT_A1})
    checks.push_back(m->Checked());

  ui.Expect_Modal("Form_LCMeter", [&] {
    TForm_LCMeter& m = *Form_LCMeter;
    m.Button_Clbr.User_Click();
    ASSERT_TRUE(Run_Until([&] { return m.ProgressBar_LCMeter.Position() >= 3; }, 5000));
    EXPECT_EQ(Device_Register_Image.Byte(0xFF20), 1);  // the meter's set-up is in force
    m.Button_Exit.User_Click();
  });
  f->Menu_LCMeter.User_Click();

  EXPECT_EQ(Lc_Meter_Run, 0);
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
  EXPECT_EQ(A1_Zero, 30000);
  EXPECT_EQ(Time_Per_Div, time_per_div);
  EXPECT_EQ(Record_Length, record_length);
  EXPECT_EQ(A1_Sens_uV, a1_sens);
  EXPECT_EQ(Acq_Run, run);
  std::vector<bool> now;
  for (const ctl::Menu_Item* m : {&f->Menu_CH_A1, &f->Menu_CH_A2, &f->Menu_CH_D3,
                                  &f->Menu_A1_x1, &f->Menu_A1_Probe_1, &f->Menu_FFT_A1})
    now.push_back(m->Checked());
  EXPECT_EQ(now, checks);
  for (size_t i = 0; i < Register_Image::Size; ++i)
    EXPECT_EQ(Device_Register_Image.bytes[i], regs.bytes[i]) << "register 0x" << std::hex << 0xFF00 + i;
  // A frame the worker handed over before the close changes nothing any more.
  Lc_Meter_Frame(*Form_LCMeter, {});
  EXPECT_EQ(Device_Register_Image.bytes, regs.bytes);
}

}  // namespace
