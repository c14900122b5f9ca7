// The analyser calibrations end to end against the simulated instrument with its non-ideal
// front end: the user calibrates through the Tools-menu openers and the dialogs (standards
// swapped on the simulator while it runs), saves, measures a known load or a through line,
// and after the program INI has been written and read again loads the files and reads the same.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "calibration/aa_clbr.h"
#include "calibration/na_clbr.h"
#include "display/analyser_maths.h"
#include "files/settings_store.h"
#include "main_window/link_fixture.h"  // the main window operating the simulator
#include "main_window/menus/analyser_clbr_menus.h"

namespace {

using C = std::complex<double>;

class Analyser_Calibration : public Main_Window_Link {
 protected:
  void SetUp() override {
    Main_Window_Link::SetUp();
    link_test::Set_Option("KORVIX_SIM_FRONTEND", "real");
    link_test::Set_Option("KORVIX_SIM_ANALYSER_FILE", connected_.c_str());
    Attach("through");
  }
  // What is connected to the analyser from the next frame on.
  void Attach(const char* what) { std::ofstream(connected_) << what << "\n"; }

  // The analyser mode as the Tools menu leaves it: 200 ms/div, 2000 samples, the sweep on,
  // here from 10 kHz to 99.92 MHz.
  void Analyser_Mode(ctl::Menu_Item& mode, ctl::Speed_Button& a1_range) {
    Gen_FMult = 4;
    Gen_FStart = 1;
    Gen_FSweep = 9992;
    f->SpeedButton_200mS.Set_Down(true);
    a1_range.Set_Down(true);
    f->Menu_Smpl_2000.Set_Checked(true);
    f->SpeedButton_Sweep.Set_Down(true);
    f->SpeedButton_GenOn.Set_Down(true);
    mode.Set_Checked(true);
    Apply_Settings(*f);
  }
  // One sweep of the main window's own settings (SINGLE).
  void Sweep() {
    f->SpeedButton_Run.Set_Down(false);
    f->SpeedButton_Sngl.Set_Down(true);
    Apply_Settings(*f);
    ASSERT_TRUE(Run_Until([] { return Acq_Single == 0; }, 20000)) << "the sweep completes";
    ASSERT_EQ(Acq_Frame_Info.Analog_Count(), Acq_Frame_Info.Acq_Frame_Points());
  }
  // Frequency of sweep point i of the frame on show.
  static double Point_Hz(int i) {
    const Frame_Record& r = Acq_Frame_Info;
    return (static_cast<double>(r.Sweep_Start_mHz()) +
            i * static_cast<double>(r.Sweep_Span_mHz()) / (r.Acq_Frame_Points() - r.Trig_Index())) *
           0.001;
  }
  // The largest distance between the sweep and `truth` over the points inside the
  // calibration's frequency range; `count` gets how many there were.
  template <class Truth>
  static double Worst(Truth truth, int* count = nullptr) {
    double worst = 0;
    int n = 0;
    for (int i = 0; i < Acq_Frame_Info.Acq_Frame_Points(); ++i) {
      const double hz = Point_Hz(i);
      if (hz < 10000 || hz > 99900000) continue;
      worst = std::max(worst, std::abs(C(Analyser_Re[i], Analyser_Im[i]) - truth(hz)));
      ++n;
    }
    if (count) *count = n;
    return worst;
  }
  // The highest amplitude in dB the network analyser reads over the points inside the
  // calibration's frequency range, and the frequency where it lies.
  static std::pair<double, double> Peak_dB() {
    std::pair<double, double> peak{-1e300, 0};
    for (int i = 0; i < Acq_Frame_Info.Acq_Frame_Points(); ++i) {
      const double hz = Point_Hz(i), db = NA_Point_Values(Complex(Analyser_Re[i], Analyser_Im[i]), 1).a_db;
      if (hz >= 10000 && hz <= 99900000 && db > peak.first) peak = {db, hz};
    }
    return peak;
  }
  // A user's run of a calibration dialog: each step attaches a standard, presses its button
  // and waits for the sweep; then Save To File as `file`, then Exit.
  void Calibrate(ctl::Form& dialog, std::vector<std::pair<const char*, ctl::Button*>> steps,
                 ctl::Button& save, ctl::Button& exit, const std::string& file, const std::function<bool()>& idle) {
    ctl::Button* save_button = &save;
    ctl::Button* exit_button = &exit;
    ui.Expect_Modal(dialog.Name(), [=, this] {
      for (auto& [standard, button] : steps) {
        Attach(standard);
        button->User_Click();
        ASSERT_TRUE(Run_Until(idle, 20000)) << standard;
      }
      ASSERT_TRUE(save_button->Enabled());
      ui.Expect_File(file);
      save_button->User_Click();
      exit_button->User_Click();
    });
  }

  std::string connected_ = (ini_dir.path / "connected").string();
  fake::Ui ui;
};

C Gamma_Of(C z) { return (z - 50.0) / (z + 50.0); }

}  // namespace

TEST_F(Analyser_Calibration, OpenShortLoadCalibrationReadsAKnownLoadTrueAndAgainAfterARestart) {
  Connect();
  Analyser_Mode(f->Menu_AA, f->SpeedButton_05V_A1);
  const auto load = [](double hz) {
    return Gamma_Of(C(100, 0) + 1.0 / C(0, 2 * std::numbers::pi * hz * 1e-9));
  };
  Attach("load,100,1e-9");
  Sweep();
  ASSERT_EQ(Acq_Frame_Info.Analyser_Kind(), 2);
  ASSERT_EQ(Acq_Frame_Info.Acq_Frame_Gen_Ampl(), 2000);
  int points = 0;
  EXPECT_GT(Worst(load, &points), 0.05) << "the front end's own errors are plain to see";
  ASSERT_GT(points, 100);

  const std::string file = (ini_dir.path / "osl.kvo").string();
  TForm_AA_Calibration& d = *Form_AA_Calibration;
  Calibrate(d, {{"open", &d.Button_Open}, {"short", &d.Button_Short}, {"load,50", &d.Button_R}},
            d.Button_Save, d.Button_Exit, file, [] { return Aa_Clbr_Step == 0; });
  Menu_AA_ClbrClick(*f);
  EXPECT_EQ(AA_Clbr_File, file);
  EXPECT_EQ(AA_Use_Clbr, 1);
  EXPECT_EQ(d.Label_Open.Caption(), "-") << "saved";

  Attach("load,100,1e-9");
  Sweep();
  EXPECT_LT(Worst(load), 2e-3) << "corrected: the load's own reflection";
  const std::vector<double> re(Analyser_Re.begin(), Analyser_Re.begin() + 1000);
  // A pure 25 ohm load reads SWR 2 (reflection 1/3) everywhere.
  Attach("load,25");
  Sweep();
  EXPECT_LT(Worst([](double) { return C(-1.0 / 3, 0); }), 2e-3);

  // Restart: the settings go to the program INI and come back; the file named there is loaded.
  const std::string ini = (ini_dir.path / "korvix.ini").string();
  Save_Settings(*f, ini, true);
  AA_Clbr_File.clear();
  AA_Use_Clbr = 0;
  Aa_Clbr_Header = {};
  ASSERT_TRUE(Load_Settings(*f, ini, true));
  EXPECT_EQ(AA_Clbr_File, file);
  EXPECT_EQ(AA_Use_Clbr, 1);
  ASSERT_EQ(Aa_Clbr_Load_File(d, AA_Clbr_File), 0);
  Analyser_Mode(f->Menu_AA, f->SpeedButton_05V_A1);
  Attach("load,100,1e-9");
  Sweep();
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(Analyser_Re[i], re[i], 1e-12) << i;
}

// Every network reads on the through's scale: after a through calibration the through line is
// flat at 0 dB and a band-pass of unity gain peaks at 0 dB. The tolerance, 0.01 dB, is the
// readouts' last digit; the corrected reading is only off by the receiver words' steps (2^-19
// of their full scale, a few 1e-5 dB).
TEST_F(Analyser_Calibration, NetworkReferenceMakesTheThroughFlatAndABandPassPeakAtZeroDecibels) {
  Connect();
  Analyser_Mode(f->Menu_NA, f->SpeedButton_50mV_A1);
  const C level(Na_Clbr_Level, 0);  // 0 dB on the amplitude graph
  Sweep();
  ASSERT_EQ(Acq_Frame_Info.Analyser_Kind(), 1);
  ASSERT_GT(Acq_Frame_Info.Acq_Frame_Gen_Ampl(), 0);
  EXPECT_GT(Worst([&](double) { return level; }), 0.05) << "uncorrected: the front end's response";

  const std::string file = (ini_dir.path / "through.kvc").string();
  TForm_NA_Calibration& d = *Form_NA_Calibration;
  Calibrate(d, {{"through", &d.Button_Response}}, d.Button_Save, d.Button_Exit, file,
            [] { return Na_Clbr_Run == 0; });
  Menu_NA_ClbrClick(*f);
  EXPECT_EQ(NA_Clbr_File, file);
  EXPECT_EQ(NA_Use_Clbr, 1);

  Sweep();
  EXPECT_LT(Worst([&](double) { return level; }), 1e-4) << "a flat line at 0 dB";
  EXPECT_NEAR(Peak_dB().first, 0, 0.01);
  Attach("lowpass,2e6");
  Sweep();
  EXPECT_LT(Worst([&](double hz) { return level / C(1, hz / 2e6); }), 1e-4);
  const double f0 = Point_Hz(500);  // about 50 MHz, on a sweep point
  Attach(("bandpass," + std::to_string(f0) + ",5").c_str());
  Sweep();
  EXPECT_LT(Worst([&](double hz) { return level / C(1, 5 * (hz / f0 - f0 / hz)); }), 1e-4);
  const auto [peak_db, peak_hz] = Peak_dB();
  EXPECT_NEAR(peak_db, 0, 0.01) << "the band-pass's unity gain";
  EXPECT_DOUBLE_EQ(peak_hz, f0);

  // Loaded again from its file, the calibration reads the same.
  const std::vector<double> im(Analyser_Im.begin(), Analyser_Im.begin() + 1000);
  Na_Clbr_Header = {};
  ASSERT_EQ(Na_Clbr_Load_File(d, file), 0);
  Sweep();
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(Analyser_Im[i], im[i], 1e-12) << i;
}
