// The LC meter's evaluation on synthetic sweeps: the amplitude and phase a component would give
// behind the 50 ohm source, and the result, table and calibration data that come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "calibration/lcmeter.h"
#include "calibration/lcmeter_fixture.h"
#include "support/program_state.h"
#include "window_state/settings_globals.h"

namespace {

using lc_test::Shown_Value;
using Table = std::array<double, Lc_Steps>;
constexpr double Deg = std::numbers::pi / 180;

class LcEvaluate : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Lang_Russian = 0;
    Type_Mini = 0;
    Debug_Mode = 0;
    for (int i = 0; i < Lc_Steps; ++i) Lc_Test_Freqs[i] = Lc_Default_Freq(i);
    Lc_Freq_Count = Lc_Steps;
    Lc_Test_Ampl_V = 1.0;
    Lc_Gen_Ampl_V.fill(1.0);
    Lc_Ref_Amp.fill(1.0);
    Lc_Phase_Corr.fill(0);
    Lc_Rg = 50;
    Lc_Clbr_Mode = 0;
    Lc_Self_C = 0;
    Lc_Low_Cap_Mode = 0;
  }
  void TearDown() override {
    Type_Mini = 0;
    Debug_Mode = 0;
  }
  // The sweep a component of impedance z(f) gives behind Lc_Rg.
  void Sweep(const std::function<std::complex<double>(double w)>& z, Table& amp, Table& phase) {
    for (int i = 0; i < Lc_Steps; ++i) {
      const std::complex<double> zi = z(2 * std::numbers::pi * Lc_Test_Freqs[i]);
      const std::complex<double> k = zi / (Lc_Rg + zi);
      amp[i] = std::abs(k) * Lc_Ref_Amp[i];
      phase[i] = std::arg(k);
    }
  }
  // A sweep with the given ratio and phase (degrees) at every step.
  static void Flat(double ratio, double degrees, Table& amp, Table& phase) {
    amp.fill(ratio);
    phase.fill(degrees * Deg);
  }
  TForm_LCMeter form;
};

TEST_F(LcEvaluate, KnownPartsAcrossTheDecades) {
  using C = std::complex<double>;
  struct Case {
    const char* name;
    double value, series_ohms;
    const char* frequency;  // the test frequency the result names
  };
  const Case cases[] = {
      {"C", 100e-12, 0, "10.0 MHz"},  {"C", 10e-9, 0, "100 kHz"},  {"C", 1e-6, 0.5, "1.00 kHz"},
      {"C", 1e-3, 0.05, "10.0 Hz"},   {"L", 1e-6, 0.01, "40.0 kHz"}, {"L", 100e-6, 0.2, "400 Hz"},
      {"L", 10e-3, 5, "100 Hz"},     {"L", 1.0, 50, "10.0 Hz"},    {"R", 1, 0, "1.00 kHz"},
      {"R", 100, 0, "1.00 kHz"},      {"R", 4700, 0, "1.00 kHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    Table amp, phase;
    const std::string kind = c.name;
    Sweep([&](double w) {
      if (kind == "C") return C(c.series_ohms, -1 / (w * c.value));
      if (kind == "L") return C(c.series_ohms, w * c.value);
      return C(c.value, 0);
    }, amp, phase);
    Lc_Meter_Evaluate(form, amp, phase);
    const std::string shown = form.Label_Z.Caption();
    EXPECT_NEAR(Shown_Value(shown, c.name) / c.value, 1, 0.005) << shown;
    if (c.series_ohms > 0 && (kind == "L" || c.value > 5e-7))
      EXPECT_NEAR(Shown_Value(shown, kind == "L" ? "Rs" : "ESR") / c.series_ohms, 1, 0.005) << shown;
    else
      EXPECT_EQ(shown.find("Rs"), std::string::npos) << shown;
    const auto& lines = form.Memo_Info.Lines();
    ASSERT_EQ(lines.size(), 1u + Lc_Steps + 1 + 1 + (c.series_ohms > 0 ? 2 : 1));
    EXPECT_EQ(lines[0], "F          |U| %    Ph(Grad) Rs         C         L");
    EXPECT_EQ(lines[15], "Test Voltage SIN 1.00 Vpp. DC Bias = 0.0 V");
    EXPECT_EQ(lines[16], "Test Frequency " + kind + " = " + c.frequency);
  }
}

// A series resistance that comes out below zero (the noise of an ideal part) is no part's: the
// result shows it as the table does, and every resistance in the result reads as its table cell.
TEST_F(LcEvaluate, ResultShowsResistancesAsTheTableDoes) {
  using C = std::complex<double>;
  struct Case {
    const char* kind;
    double value, series_ohms;
    const char* resistance;  // as the result shows it after "Rs = " or "ESR = "
  };
  const Case cases[] = {
      {"L", 1e-3, -1e-5, "..."},
      {"L", 1e-3, 2, "2.00 Ohm"},
      {"C", 10e-6, -1e-3, "..."},
      {"C", 10e-6, 0.5, "500 mOhm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.series_ohms));
    const bool inductor = std::string(c.kind) == "L";
    Table amp, phase;
    Sweep([&](double w) { return inductor ? C(c.series_ohms, w * c.value) : C(c.series_ohms, -1 / (w * c.value)); },
          amp, phase);
    Lc_Meter_Evaluate(form, amp, phase);
    const std::string label = form.Label_Z.Caption();
    EXPECT_NEAR(Shown_Value(label, c.kind) / c.value, 1, 0.005) << label;
    const size_t at = label.find(inductor ? "      Rs = " : "      ESR = ");
    ASSERT_NE(at, std::string::npos) << label;
    const std::string shown = label.substr(label.find(" = ", at) + 3);
    EXPECT_EQ(shown, c.resistance);
    // The resistance is taken at the step of the smallest ratio; its table cell is columns 29..39.
    const int i_min = static_cast<int>(std::min_element(amp.begin(), amp.end()) - amp.begin());
    std::string cell = form.Memo_Info.Lines()[static_cast<size_t>(1 + i_min)].substr(29, 11);
    cell.erase(cell.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, cell);
  }
}

TEST_F(LcEvaluate, TableLinesKeepTheirColumns) {
  Table amp, phase;
  Sweep([](double w) { return std::complex<double>(0.5, -1 / (w * 1e-6)); }, amp, phase);
  amp[12] = 0.5;  // 50 ohms with no phase at 10 MHz
  phase[12] = 0;
  Lc_Meter_Evaluate(form, amp, phase);
  const auto& lines = form.Memo_Info.Lines();
  // 10 Hz: ratio just below 1, a small lagging phase, the ESR, C and no L.
  EXPECT_EQ(lines[1], "10.00 Hz   100.00    -0.18   500 mOhm   1.000 uF  ...");
  EXPECT_EQ(lines[11], "1.000 MHz    1.04   -17.48   500 mOhm   1.000 uF  ...");
  // At 0.1 degree or less neither C nor L is shown.
  EXPECT_EQ(lines[13], "10.00 MHz   50.00     0.00   50.0 Ohm   ...       ...");
  EXPECT_EQ(lines[14], "");
}

TEST_F(LcEvaluate, BestFrequencySearch) {
  struct Case {
    std::array<double, 4> degrees;  // steps 0..3; the rest have 0.1 degree (no candidates)
    int best;
  };
  // Ratio 0.5 everywhere: every step with more than 0.3 degree is a candidate.
  const Case cases[] = {
      {{10, 20, 19, 25}, 1},      // falls by more than 1 % below 20 at step 2: ends there
      {{10, 20, 19.9, 25}, 3},    // 19.9 is not 1 % below: the search goes on to 25
      {{10, 20, 35, 50}, 2},      // the first above 45 ends the search; the largest before wins
      {{50, 60, 20, 30}, 0},      // the first candidate above 45 is the best
      {{0.2, 50, 70, 10}, 1},     // step 0 no candidate: the first candidate above 45
      {{4, 4.5, 4.4, 4.6}, 3},    // below 5 degrees a fall does not end the search
  };
  for (const Case& c : cases) {
    Table amp, phase;
    Flat(0.5, 0.1, amp, phase);
    for (int i = 0; i < 4; ++i) phase[i] = -c.degrees[i] * Deg;
    Lc_Meter_Evaluate(form, amp, phase);
    EXPECT_EQ(form.Memo_Info.Lines()[16], "Test Frequency C = " +
                                              std::string(c.best == 0   ? "10.0 Hz"
                                                          : c.best == 1 ? "40.0 Hz"
                                                          : c.best == 2 ? "100 Hz"
                                                                        : "400 Hz"))
        << c.degrees[0] << " " << c.degrees[1] << " " << c.degrees[2] << " " << c.degrees[3];
  }
}

TEST_F(LcEvaluate, NoCandidateIsAResistorAtOneKilohertz) {
  struct Case {
    double ratio, degrees;
    const char* shown;
  };
  const Case cases[] = {
      {0.5, 0.3, "R = 50.0 Ohm"},     // phase too small
      {1.0, 20, "..."},               // ratio not below 1: Rs = -0.5 x 50 / ... is not positive
      {0.004, 20, "R = 189 mOhm"},    // ratio too small; the resistance is still shown
      {0.995, 0, "..."},              // 9950 ohms is shown; 10 k and more are not
  };
  for (const Case& c : cases) {
    Table amp, phase;
    Flat(c.ratio, c.degrees, amp, phase);
    Lc_Meter_Evaluate(form, amp, phase);
    if (c.ratio == 0.995) {
      EXPECT_EQ(form.Label_Z.Caption(), "R = 9.95 kOhm");
      Flat(0.9951, 0, amp, phase);
      Lc_Meter_Evaluate(form, amp, phase);
    }
    EXPECT_EQ(form.Label_Z.Caption(), c.shown) << c.ratio << " " << c.degrees;
  }
}

TEST_F(LcEvaluate, CalibrationStoresReferenceAndPhaseCorrections) {
  Lc_Clbr_Mode = 1;
  Lc_Meter_Run = 1;
  form.Button_Start.Set_Enabled(false);
  Table amp, phase;
  for (int i = 0; i < Lc_Steps; ++i) {
    amp[i] = 0.98 + 0.001 * i;
    phase[i] = (i - 6) * 0.01;
  }
  amp[12] = 0.95;
  Lc_Meter_Evaluate(form, amp, phase);
  for (int i = 0; i < Lc_Steps; ++i) {
    EXPECT_EQ(Lc_Ref_Amp[i], amp[i]);
    EXPECT_EQ(Lc_Phase_Corr[i], -phase[i]);
  }
  EXPECT_EQ(Lc_Rg, 50.0);
  EXPECT_EQ(Lc_Low_Cap_Mode, 0);
  EXPECT_EQ(Lc_Clbr_Mode, 0);
  EXPECT_EQ(Lc_Meter_Run, 0);
  EXPECT_EQ(Lc_Settle, 2);
  EXPECT_TRUE(form.Button_Start.Enabled());
  EXPECT_FALSE(form.Button_Stop.Enabled());
  EXPECT_EQ(form.Memo_Info.Lines()[0], "F          |U| %    Ph(Grad)");
  EXPECT_EQ(form.Memo_Info.Lines()[1], "10.00 Hz    98.00    -3.44   ");
  EXPECT_EQ(form.Memo_Info.Lines().back(), "Calibration ok  Rg = 50.00 Ohm");
}

TEST_F(LcEvaluate, CalibrationLimitsAndLowCapacitanceMode) {
  struct Case {
    double amp4, amp12, other;
    bool ok, low_cap;
  };
  const Case cases[] = {
      {1.0, 0.9, 1.0, true, true},     // 1.0 > 1.1 x 0.9: an adaptor's low pass
      {1.0, 0.95, 1.0, true, false},   // 1.0 < 1.045
      {1.0, 0.1001, 1.0, true, true},  // just above a tenth of nominal
      {1.0, 0.1, 1.0, false, false},   // exactly a tenth fails
      {1.0, 1.0, 1.1, false, false},   // 1.1 x nominal fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amp12) + " " + std::to_string(c.other));
    Lc_Clbr_Mode = 1;
    Lc_Rg = 123;
    Lc_Low_Cap_Mode = 0;
    Lc_Ref_Amp.fill(1.0);
    Lc_Phase_Corr.fill(0);
    form.Button_Start.Set_Enabled(false);
    Table amp, phase;
    Flat(c.other, 0.5, amp, phase);
    amp[4] = c.amp4;
    amp[12] = c.amp12;
    Lc_Meter_Evaluate(form, amp, phase);
    EXPECT_EQ(form.Button_Start.Enabled(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(form.Memo_Info.Lines().back(), "Calibration failed.");
      EXPECT_EQ(form.ProgressBar_LCMeter.Position(), 0);
      EXPECT_EQ(Lc_Ref_Amp[4], 1.0);  // the data stay as the calibration's start left them
      EXPECT_EQ(Lc_Phase_Corr[4], 0.0);
      continue;
    }
    EXPECT_EQ(Lc_Low_Cap_Mode, c.low_cap ? 1 : 0);
    EXPECT_EQ(Lc_Rg, c.low_cap ? 2046.30405353822 : 50.0);
    const auto& lines = form.Memo_Info.Lines();
    if (c.low_cap) {
      EXPECT_EQ(lines[lines.size() - 2], "Calibration ok");
      EXPECT_EQ(lines.back(), "Low cap. mode assumed  Rg = 2.046 kOhm");
    }
  }
}

TEST_F(LcEvaluate, SelfCAndMiniCalibrations) {
  // The Self C sweep never assumes the low-capacitance mode and asks for the 22 kOhm resistor.
  Lc_Clbr_Mode = 1;
  Lc_Self_C = 1;
  Lc_Freq_Count = 9;
  Table amp, phase;
  Flat(1.0, 0, amp, phase);
  amp[12] = 0.5;
  Lc_Meter_Evaluate(form, amp, phase);
  EXPECT_EQ(Lc_Low_Cap_Mode, 0);
  EXPECT_EQ(Lc_Rg, 50.0);
  EXPECT_EQ(form.Memo_Info.Lines()[1].substr(0, 11), "5 mV/Div   ");
  EXPECT_EQ(form.Memo_Info.Lines().back(), "Disconnect adaptor. Connect resistor 22 kOhm.");
  EXPECT_EQ(form.Memo_Info.Lines()[form.Memo_Info.Lines().size() - 3], "Calibration ok  Rg = 50.00 Ohm");

  // A mini device measures its own output resistance against the adaptor.
  Lc_Self_C = 0;
  Lc_Freq_Count = Lc_Steps;
  Lc_Clbr_Mode = 1;
  Type_Mini = 1;
  Debug_Mode = 1;
  Lc_Gen_Ampl_V.fill(0.5);
  Lc_Ref_Amp.fill(0.5);
  Flat(0.48, 0, amp, phase);
  amp[12] = 0.4;
  Lc_Meter_Evaluate(form, amp, phase);
  const double x = (0.5 - 0.48) / (2050.5 * 0.48);  // 1 / Rint, Rint = 49.2 kOhm
  EXPECT_DOUBLE_EQ(Lc_Rg, 1 / (1 / 2050.5 + x));
  EXPECT_EQ(form.Memo_Info.Lines().back(), "Low cap. mode assumed  Rint = 49.21 kOhm,  Rg = 1.968 kOhm");
}

}  // namespace
