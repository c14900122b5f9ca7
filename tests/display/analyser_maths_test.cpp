// The sweep-point maths of the analyser views against loads worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "display/analyser_maths.h"

namespace {

// The reflection coefficient against 50 ohms that the instrument reports for impedance z.
Complex Gamma_50(std::complex<double> z) {
  // A real load gives a real value: 25 ohm becomes -25/75 = -1/3, and a matched 50 ohm gives 0.
  // The divisor is zero at z = -50, so the loads passed in must not have that value.
  const std::complex<double> g = (z - 50.0) / (z + 50.0);
  return {g.real(), g.imag()};
}

// A series RLC at f.
std::complex<double> Series_RLC(double r, double l, double c, double f) {
  // The reactance is negative (capacitive) while 1/(wC) exceeds wL and positive above the
  // resonance. The tests rely on this sign to choose between C and L.
  const double w = 2 * std::numbers::pi * f;
  return {r, w * l - 1 / (w * c)};
}

// With these parts f0 is about 50.33 kHz. The loop takes points on both sides of it and at it,
// feeds the analyser maths a computed reflection coefficient, and compares what comes back with
// the impedance it started from.
TEST(AnalyserMaths, SeriesRLCReadsItsImpedanceAndDerivedValues) {
  const double R = 25, L = 1e-3, C = 10e-9;
  const double f0 = 1 / (2 * std::numbers::pi * std::sqrt(L * C));
  for (const double f : {0.5 * f0, f0, 2 * f0, 10e3, 100e3}) {
    SCOPED_TRACE(f);
    const std::complex<double> z = Series_RLC(R, L, C, f);
    const AA_Values v = AA_Point_Values(Gamma_50(z), 50);
    EXPECT_NEAR(v.rs, R, 1e-9);
    // The tolerance scales with |z|, not with the reactance: at f0 the reactance is just a
    // rounding residue, and a tolerance relative to that would be too tight to meet.
    EXPECT_NEAR(v.xs, z.imag(), 1e-9 * std::abs(z));
    EXPECT_NEAR(v.abs_z, std::abs(z), 1e-9 * std::abs(z));
    EXPECT_NEAR(v.phase_deg, std::arg(z) * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(v.q, std::fabs(z.imag()) / R, 1e-9);
    const double rho = std::abs((z - 50.0) / (z + 50.0));
    EXPECT_NEAR(v.swr, (1 + rho) / (1 - rho), 1e-9);
    EXPECT_NEAR(v.rl_db, 20 * std::log10(rho), 1e-9);
    // Parallel equivalent: the same impedance as Rp parallel to j Xp.
    const std::complex<double> zp = 1.0 / (1.0 / v.rp + 1.0 / std::complex<double>(0, v.xp));
    EXPECT_NEAR(zp.real(), z.real(), 1e-6 * std::abs(z));
    EXPECT_NEAR(zp.imag(), z.imag(), 1e-6 * std::abs(z));
    // The equivalent component of the reactance: C below resonance, L above.
    Equivalent_Component e;
    // An assertion that stops the test, because e is read below and has no meaning here unless the
    // call succeeded.
    ASSERT_TRUE(Reactance_Component(v.xs, 2 * std::numbers::pi * f, e));
    // Frequencies within 0.1 % of f0 take neither branch, since there the sign of the reactance is
    // decided by rounding. The factor 1e12 makes the capacitance picofarads: at 0.5 f0 the load
    // looks like C / 0.75, about 13333 pF.
    if (f < f0 * 0.999) {
      EXPECT_TRUE(e.capacitance);
      EXPECT_NEAR(e.value, 1e12 / (2 * std::numbers::pi * f * -z.imag()), 1e-6 * e.value);
    } else if (f > f0 * 1.001) {
      EXPECT_FALSE(e.capacitance);
      // Inductance is in nanohenries, hence 1e9. At 2 f0 the load looks like 0.75 L, which is
      // 750000 nH.
      EXPECT_NEAR(e.value, z.imag() / (2 * std::numbers::pi * f) * 1e9, 1e-6 * e.value);
    }
  }
}

// The reading is made against 50 ohms whatever r0 is, so the SWR comes out right only if the maths
// refers the load to r0. For 50 ohm against 25 the reading is 0, yet the SWR must be 2.
TEST(AnalyserMaths, SwrAgainstTheReferenceImpedance) {
  const struct {
    double ohms, r0, swr;
  } cases[] = {{25, 50, 2}, {100, 50, 2}, {50, 25, 2}, {75, 75, 1.0002}, {150, 50, 3}, {50, 100, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ohms << " ohm against " << c.r0);
    const AA_Values v = AA_Point_Values(Gamma_50(c.ohms), c.r0);
    // A perfect match, 75 against 75, gives 1.0002 and not 1, because rho has a floor of 0.0001:
    // 1.0001 / 0.9999.
    EXPECT_NEAR(v.swr, c.swr, 1e-4);
    EXPECT_NEAR(v.rs, c.ohms, 1e-9);
  }
}

TEST(AnalyserMaths, MatchOpenAndShortStayFinite) {
  // Matched: rho is held at 0.0001 (R.L. -80 dB, SWR just above 1); open and short at 0.9999.
  const AA_Values match = AA_Point_Values(Complex(0, 0), 50);
  EXPECT_DOUBLE_EQ(match.rho, 0.0001);
  EXPECT_NEAR(match.rl_db, -80, 1e-9);
  EXPECT_NEAR(match.swr, 1.0002, 1e-6);
  EXPECT_DOUBLE_EQ(match.xp, Analyser_Singular);  // Xs 0
  for (const Complex g : {Complex(1, 0), Complex(-1, 0)}) {
    const AA_Values v = AA_Point_Values(g, 50);
    EXPECT_DOUBLE_EQ(v.rho, 0.9999);
    // With rho capped at 0.9999 the SWR is 1.9999 / 0.0001 = 19999. Its return loss is about
    // -0.0009 dB, so the code for it lands one below 65536, while the SWR code is clamped to the
    // full 65536.
    EXPECT_NEAR(v.swr, 19999, 1e-6);
    EXPECT_GT(v.rl_db, -0.001);
    EXPECT_EQ(SWR_Code(v.swr, 8), 65536);
    EXPECT_EQ(RL_Code(v.rho), 65535);  // 0 dB: the top row
  }
  const AA_Values shorted = AA_Point_Values(Complex(-1, 0), 50);
  EXPECT_EQ(shorted.abs_z, 0);
  EXPECT_EQ(shorted.phase_deg, 0);
  EXPECT_DOUBLE_EQ(shorted.q, Analyser_Singular);  // Rs 0
  EXPECT_DOUBLE_EQ(shorted.rp, Analyser_Singular);
}

// Codes run from 0 at the bottom to 65536 at the top, eight divisions of 8192. A scale of 0
// selects linear amplitude, where the full height is 1.6, so 0.5 gives 0.5 / 1.6 x 65536 = 20480.
TEST(AnalyserMaths, ScreenCodes) {
  const struct {
    const char* name;
    int32_t code, expected;
  } cases[] = {
      {"0 dB one division below the top", NA_Amplitude_Code(1, 10), 57344},
      {"-20 dB at 10 dB/div", NA_Amplitude_Code(0.1, 10), 57344 - 2 * 8192},
      {"+1 division at the top", NA_Amplitude_Code(std::pow(10, 0.5), 10), 65536},
      {"far below: the bottom", NA_Amplitude_Code(1e-9, 5), 0},
      {"linear 1.6 at the top", NA_Amplitude_Code(1.6, 0), 65536},
      {"linear 0.5", NA_Amplitude_Code(0.5, 0), 20480},
      {"no amplitude", NA_Amplitude_Code(0, 10), 0},
      {"phase 0 in the middle", Phase_Code(0), 32768},
      {"phase -90 degrees", Phase_Code(-std::numbers::pi / 2), 16384},
      {"phase 180 at the top", Phase_Code(std::numbers::pi), 65536},
      {"phase -90 degrees from degrees", Phase_Degrees_Code(-90), 16384},
      {"SWR 1 at the bottom", SWR_Code(1, 8), 0},
      {"SWR 5 of 1..9", SWR_Code(5, 8), 32768},
      {"R.L. -20 dB two divisions down", RL_Code(0.1), 65536 - 16384},
      {"R.L. -80 dB at the bottom", RL_Code(0.0001), 0},
      {"R.L. -20 dB from dB", RL_Code_dB(-20), 65536 - 16384},
      {"Q 40 of 0..80", Q_Code(40, 80), 32768},
      {"|Z| 20 of 80", Abs_Z_Code(20, 80), 16384},
      {"Rs 0 in the middle", Ohm_Code(0, 80), 32768},
      {"Xs -80 at the bottom", Ohm_Code(-80, 80), 0},
      {"Xp singular at the top", Ohm_Code(Analyser_Singular, 80), 65536},
      {"NaN at the bottom", Code_Clamp(std::nan("")), 0},
      {"half rounds away from zero", Code_Clamp(2.5), 3},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, c.expected) << c.name;
}

TEST(AnalyserMaths, NetworkPointReadsGainAndPhase) {
  // A reading of 0.5 / (640/253) at gain 1 is a ratio of 0.5: -6.02 dB; its phase comes as is.
  const double k = 253.0 / 640.0;
  const NA_Values v = NA_Point_Values(Complex(0, -0.5 * k), 1);
  EXPECT_NEAR(v.a, 0.5, 1e-12);
  EXPECT_NEAR(v.a_db, -6.0206, 1e-4);
  EXPECT_NEAR(v.phase_deg, -90, 1e-9);
  EXPECT_NEAR(NA_Point_Values(Complex(k, 0), 2).a, 2, 1e-12);  // the frame's gain counts
}

}  // namespace
