// The Tools menu's modes end to end against the simulated instrument: F4 shows the sine's
// spectral peak; F5 and F6 set the instrument up, it sweeps a known network or load, and the
// views and marker readouts show the answers worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "display/analyser_graphs.h"
#include "display/analyser_maths.h"
#include "display/analyser_readouts.h"
#include "display/frame_painter.h"
#include "display/screen_text.h"
#include "display/services.h"
#include "support/recording_canvas.h"
#include "link_fixture.h"
#include "platform/numbers.h"

namespace {

using C = std::complex<double>;
constexpr double Two_Pi = 2 * std::numbers::pi;

class Analyser_Modes : public Main_Window_Link {
 protected:
  void Redraw() {
    Draw_Scope_Frame(*f);
    Draw_Overlay(*f);
  }
};

TEST_F(Analyser_Modes, SpectrumOfA1PeaksAtTheSinesFrequencyAndLevel) {
  f->Menu_Measure.User_Click();
  Connect();
  f->Menu_FFT_A1.User_Click();  // F4
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Acq_Frame_Info.FFT_Peak_Valid_A1() == 1; }, 400));
  Redraw();
  Recording_Canvas rc;
  Draw_Screen_Text(*f, rc);
  const std::vector<std::string> texts = rc.Texts();
  const auto starting = [&](std::string_view label) {
    const auto t = std::find_if(texts.begin(), texts.end(), [&](const std::string& s) { return s.starts_with(label); });
    return t == texts.end() ? std::string("<none>") : t->substr(label.size());
  };
  // The simulator's 1 kHz sine of 1 V amplitude: 0.707 V rms, -3.01 dBV.
  // 8192 points at 500 kHz: bins of 61 Hz; the peak's interpolation finds the tone within 1 Hz.
  const std::string fp = starting("Fp = ");
  ASSERT_TRUE(fp.ends_with(" Hz") || fp.ends_with(" kHz")) << ::testing::PrintToString(texts);
  EXPECT_NEAR(std::stod(fp) * (fp.ends_with(" kHz") ? 1000 : 1), 1000, 1) << fp;
  const std::string vp = starting("Vp = ");
  EXPECT_TRUE(vp.ends_with(" dBV")) << vp;
  EXPECT_NEAR(std::stod(vp), -3.01, 0.1) << vp;
}

TEST_F(Analyser_Modes, AntennaAnalyserReadsTheSeriesRLC) {
  constexpr double R = 25, L = 1e-3, Cap = 10e-9;
  const double f0 = 1 / (Two_Pi * std::sqrt(L * Cap));
  link_test::Set_Option("KORVIX_SIM_ANALYSER", "rlc,25,1e-3,10e-9");
  Connect();
  f->Menu_AA.User_Click();  // F6
  Sweep_Once(2);
  const int n = Acq_Frame_Info.Acq_Frame_Points();
  ASSERT_GT(Point_Hz(0), 0);
  ASSERT_LT(Point_Hz(0), f0);
  ASSERT_GT(Point_Hz(n - 1), f0);

  // Every point reads the load: R 25 ohms, X = wL - 1/(wC).
  int resonance = -1;
  for (int i = 0; i < n; ++i) {
    const AA_Values v = AA_Point_Values({Analyser_Re[i], Analyser_Im[i]}, 50);
    const double w = Two_Pi * Point_Hz(i);
    const double x = w * L - 1 / (w * Cap);
    // The receiver's 20-bit words resolve the reflection to about 2e-6; far from the match
    // that grows in ohms with |Z + 50|^2 / 100.
    const double tolerance = 0.02 + 1e-6 * std::norm(C(R, x) + 50.0);
    ASSERT_NEAR(v.rs, R, tolerance) << i;
    ASSERT_NEAR(v.xs, x, tolerance) << i;
    if (resonance < 0 && v.xs > 0) resonance = i;
  }
  // The reactance changes sign at the resonance, within one step of the sweep.
  ASSERT_GT(resonance, 0);
  EXPECT_NEAR(Point_Hz(resonance), f0, Step_Hz());

  // Markers on the resonance: R, X, SWR and return loss of 25 ohms against 50.
  f->Menu_Markers_1.User_Click();
  Marker_x = Marker_At(resonance);
  f->Menu_AA_G2_Rs.Set_Checked(true);
  f->Menu_AA_G3_Xs.Set_Checked(true);
  const C z(R, Two_Pi * Point_Hz(resonance) * L - 1 / (Two_Pi * Point_Hz(resonance) * Cap));
  EXPECT_EQ(Value("SWR = "), "2.00");
  EXPECT_EQ(Value("Rs = "), Format_Value_Unit(25, 5, -3, false));
  EXPECT_NEAR(std::stod(Value("Xs = ")), z.imag(), 0.1);
  f->Menu_AA_G1_RL.Set_Checked(true);
  EXPECT_EQ(Value("R.L. = "), Format_Fixed(20 * std::log10(std::abs((z - 50.0) / (z + 50.0))), 2) + " dB");
  // Q of the load off the resonance: |X| / R at 40 kHz.
  const int i40 = static_cast<int>(std::lround((40e3 - Point_Hz(0)) / Step_Hz()));
  const double w40 = Two_Pi * Point_Hz(i40);
  f->Menu_AA_G1_Q.Set_Checked(true);
  Marker_x = Marker_At(i40);
  EXPECT_NEAR(std::stod(Value("Q = ")), std::fabs(w40 * L - 1 / (w40 * Cap)) / R, 0.05);
  Redraw();

  // The Smith chart: the scroll bar picks the resonance; the curve is the load's circle.
  f->Menu_Smith_Chart.User_Click();
  f->ScrollBar_X_POS.Set_Params(resonance, 0, n);
  Redraw();
  EXPECT_EQ(View_Start, resonance);
  EXPECT_EQ(Value("SWR = "), "2.00");
  Recording_Canvas rc;
  Draw_Screen_Text(*f, rc);  // as the overlay draws them, from the screen text's sweep values
  const std::vector<std::string> texts = rc.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "SWR = 2.00"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Rs = " + Format_Value_Unit(25, 5, -3, false)), texts.end());
  EXPECT_EQ(Value("Rs = "), Format_Value_Unit(25, 5, -3, false));
  // Constant R = 25 ohm, normalised 0.5: every point lies on that resistance circle.
  for (int i = 0; i < n; ++i) {
    const C g(AA_Gamma[i].Re(), AA_Gamma[i].Im());
    ASSERT_NEAR(std::abs(g - C(1.0 / 3, 0)), 2.0 / 3, 1e-3) << i;
  }
}

// What a new user sees first: the simulator's port holds a 50 ohm termination unless told
// otherwise, and every point of the first sweep is a physical impedance: no negative resistance,
// no reflection beyond 1 (the Touchstone export writes that reflection as S11).
TEST_F(Analyser_Modes, AntennaAnalyserReadsAPassiveLoadByDefault) {
  Connect();
  f->Menu_AA.User_Click();  // F6
  Sweep_Once(2);
  const int n = Acq_Frame_Info.Acq_Frame_Points();
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    const C g(Analyser_Re[i], Analyser_Im[i]);
    const AA_Values v = AA_Point_Values({g.real(), g.imag()}, 50);
    ASSERT_LE(std::abs(g), 1) << i;
    ASSERT_GE(v.rs, 0) << i;
    ASSERT_NEAR(v.rs, 50, 0.05) << i;
    ASSERT_NEAR(v.xs, 0, 0.05) << i;
  }
  f->Menu_Markers_1.User_Click();
  Marker_x = Marker_At(n / 2);
  f->Menu_AA_G2_Rs.Set_Checked(true);
  EXPECT_EQ(Value("Rs = "), Format_Value_Unit(50, 5, -3, false));
}

TEST_F(Analyser_Modes, NetworkAnalyserReadsTheBandPass) {
  link_test::Set_Option("KORVIX_SIM_ANALYSER", "bandpass,50000,5");
  Connect();
  f->Menu_NA.User_Click();  // F5
  f->Menu_NA_Phase.Set_Checked(true);
  Sweep_Once(1);
  const int n = Acq_Frame_Info.Acq_Frame_Points();
  f->Menu_Markers_1.User_Click();
  // Uncalibrated, every network reads on the through's scale: the through itself 2.04 dB high.
  const double through_db = 20 * std::log10(0.5 * 640 / 253);
  for (int i = 0; i < n; i += n / 7) {
    const double fr = Point_Hz(i);
    const C h = 1.0 / C(1, 5 * (fr / 50e3 - 50e3 / fr));
    Marker_x = Marker_At(i);
    SCOPED_TRACE(fr);
    EXPECT_NEAR(std::stod(Value("V = ")), 20 * std::log10(std::abs(h)) + through_db, 0.02);
    EXPECT_NEAR(std::stod(Value("Ph = ")), std::arg(h) * 180 / std::numbers::pi, 0.1);
  }
  Redraw();
  // Leaving the analyser: the oscilloscope again, its frames oscillograms.
  f->Menu_NA.User_Click();
  EXPECT_EQ(NA_AA_Mode, 0);
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0 && Acq_Frame_Info.Analyser_Kind() == 0; }, 4000));
}

}  // namespace
