// Analyser sweep points from the traces of an analyser frame: the 20-bit words, the network
// reference and the antenna error terms, and points that cannot be given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "acquisition/analyser_points.h"
#include "acquisition/frame_settings.h"
#include "support/program_state.h"

namespace {

constexpr double Unit = 1.0 / 524288;  // 2^-19

// Point i of the traces: A1 and A2 codes and the four low bits of each part (I: D1 min, D3 min,
// D1 max, D3 max; Q: D2, D4 likewise), most significant first.
void Set_Point(int i, int32_t a1, int i_bits, int32_t a2, int q_bits) {
  const auto bit = [](int bits, int n) { return ((bits >> n) & 1) * 256; };
  Trace_Buffers.Min(Channel::A1)[i] = Trace_Buffers.Max(Channel::A1)[i] = a1;
  Trace_Buffers.Min(Channel::A2)[i] = Trace_Buffers.Max(Channel::A2)[i] = a2;
  Trace_Buffers.Min(Channel::D1)[i] = bit(i_bits, 3);
  Trace_Buffers.Min(Channel::D3)[i] = bit(i_bits, 2);
  Trace_Buffers.Max(Channel::D1)[i] = bit(i_bits, 1);
  Trace_Buffers.Max(Channel::D3)[i] = bit(i_bits, 0);
  Trace_Buffers.Min(Channel::D2)[i] = bit(q_bits, 3);
  Trace_Buffers.Min(Channel::D4)[i] = bit(q_bits, 2);
  Trace_Buffers.Max(Channel::D2)[i] = bit(q_bits, 1);
  Trace_Buffers.Max(Channel::D4)[i] = bit(q_bits, 0);
}

// A point of the raw value re + j im (multiples of 2^-19).
void Set_Value(int i, double re, double im) {
  const auto word = [](double v) { return static_cast<int32_t>(std::lround(v / Unit)) + 524288; };
  const int32_t w_re = word(re), w_im = word(im);
  Set_Point(i, w_re >> 4, w_re & 15, w_im >> 4, w_im & 15);
}

TEST(AnalyserRawPoint, TwentyBitWordsAroundTheMiddle) {
  struct Case {
    int32_t a1;
    int i_bits;
    int32_t a2;
    int q_bits;
    double re, im;  // in units of 2^-19
  };
  const Case cases[] = {
      {32768, 15, 32768, 0, 15, 0},           // every low bit of I set
      {32768, 0, 32768, 0, 0.5, 0},           // exactly zero: the real part a half unit
      {32768, 0b1000, 32768, 0b0001, 8, 1},   // D1 min weighs 8, D4 max 1
      {0, 0, 65535, 15, -524288, 524287},     // the ends of the range
      {32769, 0b0100, 32767, 0b0010, 20, -14},
  };
  for (const Case& c : cases) {
    Set_Point(0, c.a1, c.i_bits, c.a2, c.q_bits);
    Complex v;
    ASSERT_TRUE(Analyser_Raw_Point(Trace_Buffers, 0, v));
    EXPECT_EQ(v.re, c.re * Unit);
    EXPECT_EQ(v.im, c.im * Unit);
  }
  Trace_Buffers.Min(Channel::A2)[0] = No_Sample;
  Complex v;
  EXPECT_FALSE(Analyser_Raw_Point(Trace_Buffers, 0, v));
  EXPECT_FALSE(Analyser_Raw_Point(Trace_Buffers, Trace_Set::Length, v));
}

TEST(ClbrValueAt, FirstEntryBelowInterpolatedInsideLastBeyond) {
  // Four points from 1000 Hz, one point every 1000 Hz: x = (f - 1000) x 4 / 4000.
  Clbr_File_Header h;
  h.Word = {4, 1000, 4000};
  const std::vector<Complex> data = {{1, 0}, {0, 2}, {-3, 0}, {0, -4}};
  struct Case {
    double f;
    Complex expected;
  };
  const Case cases[] = {
      {500, {1, 0}},
      {1000, {1, 0}},
      {1500, Complex_Polar_Interp({1, 0}, {0, 2}, 0.5)},
      {3500, Complex_Polar_Interp({-3, 0}, {0, -4}, 0.5)},
      {4000, {0, -4}},
      {1e9, {0, -4}},
  };
  for (const Case& c : cases) {
    const Complex v = Clbr_Value_At(h, data, c.f);
    EXPECT_NEAR(v.re, c.expected.re, 1e-12) << c.f;
    EXPECT_NEAR(v.im, c.expected.im, 1e-12) << c.f;
  }
  // More points named than there are entries: the last entry there is.
  h.Word[0] = 100;
  h.Word[2] = 100000;
  EXPECT_EQ(Clbr_Value_At(h, data, 1e9).im, -4);
  EXPECT_FALSE(Clbr_Loaded(Clbr_File_Header{}, data));
  h.Word[2] = 0;
  EXPECT_FALSE(Clbr_Loaded(h, data)) << "no frequency word to divide by";
}

class Analyser_Sweep : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Program_Globals();
    Trace_Buffers.Clear();
    info_.Set_Acq_Frame_Points(4);
    info_.Set_Trig_Index(0);
    info_.Set_Sweep_Start_mHz(1000000);  // 1 kHz
    info_.Set_Sweep_Span_mHz(4000000);   // 1 kHz a point
    info_.Set_A1_Scale(1000000);         // 8000 mV a unit
    Analyser_Re.fill(0);
    Analyser_Im.fill(0);
    Na_Clbr_Header = {};
    Aa_Clbr_Header = {};
  }
  void Run() { Analyser_Sweep_Points(s_, info_, Trace_Buffers, Analyser_Re, Analyser_Im); }
  Frame_Settings s_;
  Frame_Record info_;
};

TEST_F(Analyser_Sweep, NetworkAnalyserPointsWithAndWithoutTheReference) {
  for (int i = 0; i < 4; ++i) Set_Value(i, 0.25, -0.125 * i);
  Trace_Buffers.Min(Channel::A1)[2] = No_Sample;
  // Reference entry i at the frequency of sweep point i: 1, 2, 3, 4 kHz.
  Na_Clbr_Header.Word = {4, 1000, 4000};
  for (int i = 0; i < 4; ++i) Na_Clbr_Data[i] = {0, double(i + 1)};

  Run();
  EXPECT_EQ(info_.Analyser_Kind(), 1);
  EXPECT_EQ(Analyser_Re[1], 0.25);
  EXPECT_EQ(Analyser_Im[1], -0.125);
  EXPECT_EQ(Analyser_Re[2], No_Point);
  EXPECT_EQ(Analyser_Im[2], No_Point);

  s_.NA_Use_Clbr = true;
  Run();
  for (int i : {0, 1, 3}) {
    SCOPED_TRACE(i);
    const Complex expected = Complex{0, double(i + 1)} * Complex{0.25, -0.125 * i};
    EXPECT_NEAR(Analyser_Re[i], expected.re, 1e-9);
    EXPECT_NEAR(Analyser_Im[i], expected.im, 1e-9);
  }
  // A reference entry that is no number makes its point no point.
  Na_Clbr_Data[3] = {std::numeric_limits<double>::quiet_NaN(), 0};
  Run();
  EXPECT_EQ(Analyser_Re[3], No_Point);
  EXPECT_EQ(Analyser_Im[3], No_Point);
}

TEST_F(Analyser_Sweep, AntennaAnalyserReflection) {
  s_.Menu_AA = true;
  // Vm = 8000 mV x raw; with A = 2000 mV the reflection is 4 Vm / A - 1 = 16 raw - 1.
  info_.Set_Acq_Frame_Gen_Ampl(2000);
  Set_Value(0, 0.0625, 0);       // open circuit: reflection 0
  Set_Value(1, 0.125, 0);        // 1
  Set_Value(2, 0.0625, 0.03125); // j 0.5
  Set_Value(3, 0, 0);            // the half unit of an exact zero
  Run();
  EXPECT_EQ(info_.Analyser_Kind(), 2);
  EXPECT_NEAR(Analyser_Re[0], 0, 1e-12);
  EXPECT_NEAR(Analyser_Re[1], 1, 1e-12);
  EXPECT_NEAR(Analyser_Re[2], 0, 1e-12);
  EXPECT_NEAR(Analyser_Im[2], 0.5, 1e-12);
  EXPECT_NEAR(Analyser_Re[3], 16 * 0.5 * Unit - 1, 1e-12);

  // Error terms: G = (E1 - E3 Gm) / (E2 Gm - 1).
  s_.AA_Use_Clbr = true;
  Aa_Clbr_Header.Word = {4, 1000, 4000};
  for (int i = 0; i < 4; ++i) {
    Aa_Clbr_E1[i] = {0.1, 0};
    Aa_Clbr_E2[i] = {0, 0.2};
    Aa_Clbr_E3[i] = {0.9, 0};
  }
  Run();
  const Complex gm{0, 0.5};
  const Complex g = (Complex{0.1, 0} - Complex{0.9, 0} * gm) / (Complex{0, 0.2} * gm - Complex{1, 0});
  EXPECT_NEAR(Analyser_Re[2], g.re, 1e-12);
  EXPECT_NEAR(Analyser_Im[2], g.im, 1e-12);

  // Without generator amplitude: no reflection, and no correction of it.
  info_.Set_Acq_Frame_Gen_Ampl(0);
  Run();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Analyser_Re[i], 1e-30);
    EXPECT_EQ(Analyser_Im[i], 1e-30);
  }
}

TEST_F(Analyser_Sweep, PointsStopAtTheArraysEnd) {
  info_.Set_Acq_Frame_Points(40000);
  for (int i = 0; i < 40000; ++i) Set_Value(i, 0.5, 0);
  Run();
  EXPECT_EQ(Analyser_Re[Analyser_Points - 1], 0.5);
}

}  // namespace
