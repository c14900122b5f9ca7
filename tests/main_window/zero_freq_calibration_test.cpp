// The zero and the frequency calibration end to end, from the main window's menu against the
// simulated instrument: the automatic and the manual zero dialog, the record's write and its
// return from the instrument, with the modelled front ends (KORVIX_SIM_ZERO=model, inputs
// open); the frequency correction against a reference oscillator that runs fast.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "calibration/freqclbr.h"
#include "calibration/zeroclbr.h"
#include "calibration/zeroclbrm.h"
#include "link_fixture.h"

namespace {

// The simulator's modelled front ends (simulator/README.md): per channel the offset in codes,
// the factor on the ideal slope and the codes per raw supply unit; the generator's test output
// pulls the supply down by 600 raw units.
struct Model_Channel {
  double offset, factor, supply;
};
constexpr Model_Channel Model_A1{2600, 1.03, 0.5}, Model_A2{-2000, 0.98, -0.3};
constexpr double Loaded_Drop = 600;

// The code at which the model's channel reads 0 V, for a range's ideal line (slope and the DAC
// code that gives 32768) at an offset-DAC code.
double Model_Code(const Model_Channel& m, double slope, double dac_at_32768, double dac,
                  double drop = 0) {
  return 32768 + m.offset + slope * m.factor * (dac - dac_at_32768) - m.supply * drop;
}

class Zero_Calibration : public Main_Window_Link {
 protected:
  void SetUp() override {
    Main_Window_Link::SetUp();
    link_test::Set_Option("KORVIX_SIM_ZERO", "model");
    link_test::Set_Option("KORVIX_SIM_ANALOG_OPEN", "1");
    link_test::Set_Option("KORVIX_SIM_FLASH", (ini_dir.path / "flash.bin").c_str());
    ui.Pump = [] { Scope_Thread_Execute(); };
  }

  // The mean code of A1 and A2 over a frame taken with the settings now in force.
  struct Means {
    double a1 = 0, a2 = 0;
  };
  Means Measure() {
    EXPECT_TRUE(Run_Until([] { return Settings_Changed == 0; }));
    Frames_Good = 0;
    EXPECT_TRUE(Run_Until([] { return Frames_Good >= 2; }));
    const double n = Acq_Frame_Info.Analog_Count();
    return {Acq_Frame_Info.A1_Code_Sum() / n, Acq_Frame_Info.A2_Code_Sum() / n};
  }

  // A Vynard Mini is attached.
  static void Use_Mini() {
    link_test::Set_Option("KORVIX_SIM_DEVICES", "Vynard");
    link_test::Set_Option("KORVIX_SIM_TYPE", "53");
  }

  static Clbr_Block Calibrated_Default_Zero() {
    Clbr_Block b = Default_Zero_Clbr();
    b.Store_Crc();
    return b;
  }

  // The instrument's record as its status packets bring it, after a packet has gone.
  Clbr_Block Instrument_Record() {
    ZERO_CLBR = 0;
    EXPECT_TRUE(Run_Until([] {
      Apply_Received_Clbr();
      return ZERO_CLBR != 0;
    }));
    return Zero_Clbr_Block;
  }
};

TEST_F(Zero_Calibration, AutomaticRunPutsTheTracesAtZeroAndTheRecordComesBackAfterARestart) {
  link_test::Set_Option("KORVIX_SIM_TYPE", "35");  // both analog channels
  Connect();
  ui.Expect_Box("Warning", "Change interface for KorvMk4?", ui::IDNO);  // the first frame's check
  f->SpeedButton_Run.User_Click();
  // Uncalibrated, the modelled offset shows: a quarter of a division and more.
  EXPECT_GT(Measure().a1 - 32768, 2000);

  ui.Expect_Box("Warning", "Interface will be changed for KorvMk4. ");
  ui.Expect_Modal("Form_ZeroCalibrate", [&] {
    TForm_ZeroCalibrate& d = *Form_ZeroCalibrate;
    EXPECT_TRUE(Clbr_Rx_Hold);
    EXPECT_TRUE(d.Button_Start.Enabled());
    EXPECT_FALSE(d.Button_OK.Enabled());
    d.Button_Start.User_Click();
    EXPECT_EQ(d.Label_Info.Caption(), "Calibration OK.");
    EXPECT_EQ(d.ProgressBar_ZeroClbr.Position(), 140);
    d.Button_OK.User_Click();
  });
  f->Menu_ZeroCalibration.User_Click();
  EXPECT_EQ(WIN_DT, 35);
  EXPECT_EQ(Zero_Clbr_Write_Result, Clbr_Write_Acked);
  EXPECT_FALSE(Clbr_Rx_Hold);

  // The record holds what the model implies, within the measurement's noise.
  const Clbr_Block r = Zero_Clbr_Block;
  struct Point {
    const char* name;
    Clbr_Field<uint16_t> field;
    const Model_Channel& m;
    double slope, dac_at_32768, dac, drop;
  };
  const Point points[] = {
      {"A1 P1", Zero_A1_P1, Model_A1, 5, 13554, 9000, 0},
      {"A1 P2", Zero_A1_P2, Model_A1, 5, 13554, 18000, 0},
      {"dA1", Zero_Clbr_dA1, Model_A1, 5, 13554, 18000, Loaded_Drop},
      {"A1 P3", Zero_A1_P3, Model_A1, 2.5, 27107, 18000, 0},
      {"A1 P4", Zero_A1_P4, Model_A1, 2.5, 27107, 36000, 0},
      {"A1 P5", Zero_A1_P5, Model_A1, 2, 33884, 22500, 0},
      {"A1 P6", Zero_A1_P6, Model_A1, 2, 33884, 45000, 0},
      {"A2 P1", Zero_A2_P1, Model_A2, 5, 13554, 9000, 0},
      {"A2 P2", Zero_A2_P2, Model_A2, 5, 13554, 18000, 0},
      {"dA2", Zero_Clbr_dA2, Model_A2, 5, 13554, 18000, Loaded_Drop},
      {"A2 P3", Zero_A2_P3, Model_A2, 2.5, 27107, 18000, 0},
      {"A2 P4", Zero_A2_P4, Model_A2, 2.5, 27107, 36000, 0},
      {"A2 P5", Zero_A2_P5, Model_A2, 2, 33884, 22500, 0},
      {"A2 P6", Zero_A2_P6, Model_A2, 2, 33884, 45000, 0},
  };
  for (const Point& p : points)
    EXPECT_NEAR(r.Get(p.field), Model_Code(p.m, p.slope, p.dac_at_32768, p.dac, p.drop), 3) << p.name;
  EXPECT_EQ(r.Get(Zero_Clbr_V), 49648);
  EXPECT_EQ(r.Get(Zero_Clbr_V_Loaded), 49648 - Loaded_Drop);
  EXPECT_EQ(r.Get(Zero_Shift), 0);

  // The instrument keeps the record and reports it back whole.
  const Clbr_Block written = Zero_Clbr_Block;
  Clbr_Block back = Instrument_Record();
  EXPECT_TRUE(back.Crc_Ok());
  EXPECT_TRUE(std::equal(back.bytes.begin(), back.bytes.begin() + Clbr_Block::Data_Size, written.bytes.begin()));

  // Traces set to zero sit at zero, on the ranges of each point pair and through the digital
  // gain of the small ranges: within 16 codes, a 512th of a division (DAC rounding and the
  // dithered mean leave a few).
  struct Range {
    const char* name;
    ctl::Speed_Button *a1, *a2;
  };
  const Range ranges[] = {{"1 V", &f->SpeedButton_1V_A1, &f->SpeedButton_1V_A2},
                          {"2 V", &f->SpeedButton_2V_A1, &f->SpeedButton_2V_A2},
                          {"0.5 V", &f->SpeedButton_05V_A1, &f->SpeedButton_05V_A2},
                          {"0.2 V", &f->SpeedButton_02V_A1, &f->SpeedButton_02V_A2},
                          {"5 mV", &f->SpeedButton_5mV_A1, &f->SpeedButton_5mV_A2}};
  for (const Range& range : ranges) {
    SCOPED_TRACE(range.name);
    range.a1->User_Click();
    range.a2->User_Click();
    const Means m = Measure();
    EXPECT_NEAR(m.a1, A1_Zero, 16);
    EXPECT_NEAR(m.a2, A2_Zero, 16);
  }

  // A restart: the program starts from the defaults, the instrument reports its record.
  Usb_FT_Close(Usb_Handle);
  Set_Default_Clbr();
  link_test::Reset_Link_State();
  Connect();
  back = Instrument_Record();
  EXPECT_TRUE(std::equal(back.bytes.begin(), back.bytes.begin() + Clbr_Block::Data_Size, written.bytes.begin()));
  f->SpeedButton_1V_A1.User_Click();
  f->SpeedButton_Run.Set_Down(true);
  Apply_Settings(*f);
  EXPECT_NEAR(Measure().a1, A1_Zero, 16);
}

TEST_F(Zero_Calibration, FailedRunAndCancelDuringARunLeaveRecordInstrumentAndViewAsBefore) {
  link_test::Set_Option("KORVIX_SIM_ANALOG_OPEN", nullptr);  // the sine inputs stay connected
  Connect();
  f->Menu_FFT_A1.Set_Checked(true);
  f->Menu_Measure.Set_Checked(false);
  A1_Zero = 30000;
  Zero_Clbr_Block.Set(Zero_Shift, int8_t{7});
  const Clbr_Block before = Zero_Clbr_Block;
  ui.Expect_Modal("Form_ZeroCalibrate", [&] {
    TForm_ZeroCalibrate& d = *Form_ZeroCalibrate;
    EXPECT_FALSE(f->Menu_FFT_A1.Checked());
    d.Button_Start.User_Click();  // 2 Vpp at 1 V/div: every frame spreads too far
    EXPECT_EQ(d.Label_Info.Caption(), "Calibration failed.");
    EXPECT_EQ(d.ProgressBar_ZeroClbr.Position(), 0);
    EXPECT_FALSE(d.Button_OK.Enabled());
    EXPECT_TRUE(d.Button_Start.Enabled());
    EXPECT_EQ(Zero_Clbr_Block.Get(Zero_Shift), 0);  // zeroed for the run, restored below
    // Again, and Cancel while a measurement waits for frames: the run ends at once.
    int cycles = 0;
    ui.Pump = [&] {
      Scope_Thread_Execute();
      if (++cycles == 30) d.Button_Cancel.User_Click();
    };
    d.Button_Start.User_Click();
    EXPECT_EQ(d.Label_Info.Caption(), "Calibration, please wait...");
    EXPECT_EQ(d.Modal_Result(), ctl::mrCancel);
  });
  f->Menu_ZeroCalibration.User_Click();
  EXPECT_EQ(Zero_Clbr_Block.bytes, before.bytes);
  EXPECT_EQ(Write_Zero_Clbr_Req, 0);
  EXPECT_FALSE(Clbr_Rx_Hold);
  EXPECT_TRUE(f->Menu_FFT_A1.Checked());
  EXPECT_FALSE(f->Menu_Measure.Checked());
  EXPECT_EQ(A1_Zero, 30000);
  EXPECT_EQ(Instrument_Record().bytes, Calibrated_Default_Zero().bytes);
}

TEST_F(Zero_Calibration, UnconfirmedWriteIsReportedAndChangesNothing) {
  Use_Mini();
  link_test::Set_Option("KORVIX_SIM_FAULT", "noclbr");  // the instrument refuses record writes
  Pick_Model(53);
  Connect();
  const Clbr_Block before = Zero_Clbr_Block;
  ui.Expect_Modal("Form_ZeroCalibrateM", [&] {
    Form_ZeroCalibrateM->ScrollBar_ZShift.User_Scroll(ctl::Scroll_Code::Position, 9);
    Form_ZeroCalibrateM->Button_OK.User_Click();
  });
  ui.Expect_Box("Zero Calibrate", "did not confirm");
  f->Menu_ZeroCalibration.User_Click();
  EXPECT_EQ(Zero_Clbr_Write_Result, Clbr_Write_Unacked);
  EXPECT_EQ(Zero_Clbr_Block.bytes, before.bytes);
  EXPECT_EQ(Write_Zero_Clbr_Req, 0);
  EXPECT_EQ(Instrument_Record().bytes, Calibrated_Default_Zero().bytes);
}

TEST_F(Zero_Calibration, ManualShiftOfTheMiniReachesTheTrimsAndOnlyOkKeepsIt) {
  Use_Mini();
  Connect();
  // The interface is built for a KorvMk2: the opener switches it to the mini first.
  ui.Expect_Box("Warning", "Interface will be changed for Vynard Mini. ");
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ui.Expect_Modal(
        "Form_ZeroCalibrateM",
        [&] {
          TForm_ZeroCalibrateM& d = *Form_ZeroCalibrateM;
          EXPECT_TRUE(Acq_Run);  // RUN is up: the dialog runs the acquisition itself
          EXPECT_TRUE(d.Button_OK.Enabled());
          const double unshifted = Measure().a1;
          d.ScrollBar_ZShift.User_Scroll(ctl::Scroll_Code::Position, -20);
          EXPECT_EQ(d.Label_ZShift.Caption(), "Zero Level = -20");
          EXPECT_EQ(Zero_Clbr_Block.Get(Zero_Shift), -20);
          // The trims carry the shift at once: the live trace moves by twenty trim steps.
          EXPECT_NEAR(Measure().a1 - unshifted, -20 * 32, 8);
          (ok ? d.Button_OK : d.Button_Cancel).User_Click();
        },
        ok ? ctl::mrOk : ctl::mrCancel);
    f->Menu_ZeroCalibration.User_Click();
    EXPECT_EQ(Zero_Clbr_Block.Get(Zero_Shift), ok ? -20 : 0);
    EXPECT_EQ(Instrument_Record().Get(Zero_Shift), ok ? -20 : 0);
  }
}

using Frequency_Calibration = Main_Window_Link;

TEST_F(Frequency_Calibration, TheCorrectionPullsTheReferenceLiveCancelRestoresAndOkSaves) {
  link_test::Set_Option("KORVIX_SIM_REF_PPM", "5");  // the reference runs 5 ppm fast
  ui.Pump = [] { Scope_Thread_Execute(); };
  Connect();
  f->Menu_FM_A1.User_Click();
  f->SpeedButton_Run.User_Click();
  // 200 MHz reference ticks over the 100 periods of the 1 kHz input the meter counts.
  const auto ticks = [] {
    EXPECT_TRUE(Run_Until([] { return Settings_Changed == 0; }));
    Acq_Frame_Info.Set_Freq_Meter_Ticks(0);
    EXPECT_TRUE(Run_Until([] { return Acq_Frame_Info.Freq_Meter_Ticks() != 0; }));
    return static_cast<double>(Acq_Frame_Info.Freq_Meter_Ticks());
  };
  EXPECT_NEAR(ticks(), 20000100, 1);

  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ui.Expect_Modal(
        "Form_FreqCalibration",
        [&] {
          TForm_FreqCalibration& d = *Form_FreqCalibration;
          EXPECT_EQ(d.Label_PPM.Caption(), "PPM = 0.00");
          d.ScrollBar_PPM.User_Scroll(ctl::Scroll_Code::Position, -500);
          EXPECT_EQ(Freq_Clbr, -500);
          EXPECT_EQ(d.Label_PPM.Caption(), "PPM = -5.00");
          EXPECT_EQ(Device_Register_Image.Get(Reg_Freq_Adj_Code), 19115u);  // 32768 - 5 x 8192 / 3
          EXPECT_NEAR(ticks(), 20000000, 1);  // corrected while the dialog is open
          (ok ? d.Button_OK : d.Button_Cancel).User_Click();
        },
        ok ? ctl::mrOk : ctl::mrCancel);
    f->Menu_Freq_Calibration.User_Click();
    if (!ok) {
      EXPECT_EQ(Freq_Clbr, 0);
      EXPECT_EQ(Device_Register_Image.Get(Reg_Freq_Adj_Code), 32768u);
      EXPECT_NEAR(ticks(), 20000100, 1);
      EXPECT_FALSE(std::filesystem::exists(ini_dir.path / "korvix.ini"));  // Cancel saves nothing
    }
  }
  EXPECT_EQ(Freq_Clbr, -500);
  EXPECT_NEAR(ticks(), 20000000, 1);
  std::ifstream ini(ini_dir.path / "korvix.ini");
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Freq_Clbr=-500"), std::string::npos);
}

}  // namespace
