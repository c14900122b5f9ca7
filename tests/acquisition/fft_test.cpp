#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "acquisition/fft.h"
#include "acquisition/frame_record.h"
#include "platform/int_convert.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Direct DFT of bin k, with the exact root exp(-2 pi i m / M) for every product index m.
Complex Dft_Bin(const std::vector<Complex>& x, int k) {
  const int64_t M = static_cast<int64_t>(x.size());
  long double re = 0, im = 0;
  for (int64_t n = 0; n < M; ++n) {
    const long double a = -2 * std::numbers::pi_v<long double> * ((k * n) % M) / M;
    const long double c = std::cos(a), s = std::sin(a);
    re += x[n].re * c - x[n].im * s;
    im += x[n].re * s + x[n].im * c;
  }
  return {static_cast<double>(re), static_cast<double>(im)};
}

std::vector<Complex> Random_Complex(int M, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Complex> x(static_cast<size_t>(M));
  for (auto& c : x) c = {u(gen), u(gen)};
  return x;
}

TEST(FftRadix2, MatchesTheDirectTransformAtEveryLength) {
  for (int L = 0; L <= FFT_Max_Log2; ++L) {
    SCOPED_TRACE("L = " + std::to_string(L));
    const int M = 1 << L;
    const std::vector<Complex> x = Random_Complex(M, 100 + L);
    std::vector<Complex> y = x;
    FFT_Radix2(L, y);
    // Every bin up to 512 points, 40 spread bins (first and last included) beyond.
    const int step = M <= 512 ? 1 : M / 40;
    std::vector<int> bins;
    for (int k = 0; k < M; k += step) bins.push_back(k);
    bins.push_back(M - 1);
    for (int k : bins) {
      const Complex want = Dft_Bin(x, k);
      // Rounding grows with log2(M); the inputs are of order 1 and a bin of order sqrt(M).
      const double tol = 1e-14 * std::sqrt(static_cast<double>(M)) * (L + 1);
      EXPECT_NEAR(y[k].re, want.re, tol) << "bin " << k;
      EXPECT_NEAR(y[k].im, want.im, tol) << "bin " << k;
    }
  }
}

TEST(FftRadix2, LeavesTheArrayAloneForABadLengthOrAShortArray) {
  const std::vector<Complex> x = Random_Complex(64, 7);
  for (int L : {-1, 17, 40, 7}) {  // 2^7 = 128 values do not fit into 64
    std::vector<Complex> y = x;
    FFT_Radix2(L, y);
    for (size_t i = 0; i < x.size(); ++i) {
      EXPECT_EQ(y[i].re, x[i].re) << "L " << L;
      EXPECT_EQ(y[i].im, x[i].im) << "L " << L;
    }
  }
}

TEST(FftRadix2, ConcurrentTransformsOnTwoThreadsAgree) {
  // The painter and the worker transform at the same time, each in its own array.
  const std::vector<Complex> x = Random_Complex(1 << 14, 3);
  std::vector<Complex> expected = x;
  FFT_Radix2(14, expected);
  std::vector<Complex> a = x, b = x;
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) {
      b = x;
      FFT_Radix2(14, b);
    }
  });
  for (int i = 0; i < 20; ++i) {
    a = x;
    FFT_Radix2(14, a);
  }
  other.join();
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(a[i].re, expected[i].re);
    EXPECT_EQ(b[i].im, expected[i].im);
  }
}

// One channel's spectrum with its own averaging state and work array.
struct Spectrum {
  explicit Spectrum(int L) : L(L), avg(L), work(size_t{1} << L) {}
  FFT_Peak Run(const std::vector<int32_t>& samples, int window = FFT_Win_Rectangular,
               double scale = Scale, bool keep = true, int depth = 1, int count = -1,
               int start = -1, bool from_current = false) {
    return FFT_Power_Spectrum(L, window, scale, samples,
                              count < 0 ? static_cast<int>(samples.size()) : count, start, keep,
                              depth, avg.Sum, avg.Counter, avg.Ring, avg.Ring_Index, work,
                              from_current);
  }
  double Average(int bin) const { return avg.Sum[bin] / avg.Counter; }
  static constexpr double Scale = 100000;  // 100 mV per division
  int L;
  FFT_Average avg;
  std::vector<Complex> work;
};

// Codes of offset + a cos(2 pi cycles i / n + phase) for i < n.
std::vector<int32_t> Sine_Codes(int n, double cycles, double a, double phase_deg = 0,
                                double offset = 32768) {
  std::vector<int32_t> codes(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    codes[i] = static_cast<int32_t>(
        std::lround(offset + a * std::cos(2 * Pi * cycles * i / n + phase_deg * Pi / 180)));
  return codes;
}

// Level of a sine of a codes: its RMS in volts, in dB (8 divisions span 65536 codes).
double Sine_Level_dB(double a, double scale = Spectrum::Scale) {
  const double s = scale * 1e-6 * 8 / 65536;  // volts per code
  return 20 * std::log10(a * s / std::sqrt(2.0));
}

TEST(FftPowerSpectrum, SineOnABinReadsItsLevelFrequencyAndPhaseThroughEveryWindow) {
  constexpr int L = 12, M = 1 << L, bin = 300;
  constexpr double a = 12000;
  // The centroid spans +-3 bins; what a window leaks beyond them is its loss (the rectangular
  // one loses only the rounding of the codes).
  struct Case {
    int window;
    double tolerance_db;
  };
  const Case cases[] = {{FFT_Win_Rectangular, 1e-4}, {FFT_Win_Hann, 0.02},
                        {FFT_Win_Flat_Top, 0.02},    {FFT_Win_Hamming, 0.03},
                        {FFT_Win_Blackman, 0.02},    {FFT_Win_Blackman_Harris, 0.02},
                        {FFT_Win_Nuttall, 0.02},     {FFT_Win_Blackman_Nuttall, 0.02},
                        {FFT_Win_Triangular, 0.1}};
  const std::vector<int32_t> codes = Sine_Codes(M, bin, a, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.window));
    Spectrum sp(L);
    const FFT_Peak p = sp.Run(codes, c.window);
    EXPECT_EQ(p.Valid, 1);
    EXPECT_NEAR(p.Level, Sine_Level_dB(a), c.tolerance_db);
    EXPECT_NEAR(p.Frequency * M, bin, 1e-6);
    // The record is rotated by half its length: the phase is that at sample M/2, which an
    // even bin number leaves at the starting phase.
    EXPECT_NEAR(p.Phase, 30, 0.01);
  }
}

TEST(FftPowerSpectrum, RemovesTheOffsetOfEachConverterCore) {
  constexpr int L = 11, M = 1 << L;
  std::vector<int32_t> codes = Sine_Codes(M, 100, 3000);
  Spectrum plain(L);
  const FFT_Peak want = plain.Run(codes, FFT_Win_Hann);
  for (int i = 0; i < M; ++i) codes[i] += 5000 + (i % 2 ? 700 : -700);
  Spectrum shifted(L);
  const FFT_Peak got = shifted.Run(codes, FFT_Win_Hann);
  EXPECT_NEAR(got.Level, want.Level, 1e-9);
  EXPECT_NEAR(got.Frequency, want.Frequency, 1e-12);
  EXPECT_LT(shifted.avg.Sum[0], 1e-20);            // no DC line
  EXPECT_LT(shifted.avg.Sum[M / 2 - 1], 1e-20);    // no line at half the rate
}

TEST(FftPowerSpectrum, AShortRecordIsPaddedAndItsLevelCorrected) {
  constexpr int L = 12, M = 1 << L, K = 1000;
  // 50 cycles in 1000 samples: 204.8 bins of the 4096-point transform.
  const std::vector<int32_t> codes = Sine_Codes(K, 50, 10000);
  Spectrum sp(L);
  const FFT_Peak p = sp.Run(codes, FFT_Win_Blackman_Harris);
  EXPECT_EQ(p.Valid, 1);
  EXPECT_NEAR(p.Level, Sine_Level_dB(10000), 0.05);
  EXPECT_NEAR(p.Frequency, 50.0 / K, 0.05 / M);
}

TEST(FftPowerSpectrum, AllZeroInputGivesNoPeak) {
  Spectrum sp(10);
  const FFT_Peak p = sp.Run(std::vector<int32_t>(1024, 0));
  EXPECT_EQ(p.Valid, 0);
  EXPECT_EQ(p.Level, 0);
  EXPECT_EQ(p.Frequency, 0);
  EXPECT_EQ(p.Phase, 0);
}

TEST(FftPowerSpectrum, PeaksAtTheEndsShortenTheCentroid) {
  constexpr int L = 10, M = 1 << L;
  for (int bin : {1, M / 2 - 1}) {
    Spectrum sp(L);
    const FFT_Peak p = sp.Run(Sine_Codes(M, bin, 8000), FFT_Win_Hann);
    EXPECT_EQ(p.Valid, 1) << bin;
    EXPECT_NEAR(p.Frequency * M, bin, 0.6) << bin;
  }
}

// Spectra of growing amplitude; the average at the sine's bin over the last `depth` of them.
TEST(FftPowerSpectrum, AveragesOverTheDepthAndDropsTheOldest) {
  constexpr int L = 10, M = 1 << L, bin = 64, frames = 70;
  struct Case {
    int depth;
    int expected_counter;
  };
  for (const Case c : {Case{1, 1}, Case{4, 4}, Case{64, 64}, Case{65, frames}, Case{128, frames}}) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    Spectrum sp(L);
    std::vector<double> powers;
    for (int f = 0; f < frames; ++f) {
      const std::vector<int32_t> codes = Sine_Codes(M, bin, 1000 + 100 * f);
      sp.Run(codes, FFT_Win_Rectangular, Spectrum::Scale, f > 0, c.depth);
      Spectrum alone(L);
      alone.Run(codes);
      powers.push_back(alone.avg.Sum[bin]);
    }
    ASSERT_EQ(sp.avg.Counter, c.expected_counter);
    double want = 0;
    for (int f = frames - c.expected_counter; f < frames; ++f) want += powers[f];
    want /= c.expected_counter;
    EXPECT_NEAR(sp.Average(bin), want, want * 1e-12);
  }
}

TEST(FftPowerSpectrum, RestartsWhenAskedOrWhenTheCountExceedsANewDepth) {
  constexpr int L = 10, M = 1 << L;
  Spectrum sp(L);
  for (int f = 0; f < 10; ++f) sp.Run(Sine_Codes(M, 50, 1000), FFT_Win_Hann, Spectrum::Scale, true, 16);
  EXPECT_EQ(sp.avg.Counter, 10);
  sp.Run(Sine_Codes(M, 50, 1000), FFT_Win_Hann, Spectrum::Scale, true, 8);  // 10 > 8
  EXPECT_EQ(sp.avg.Counter, 1);
  sp.Run(Sine_Codes(M, 50, 1000), FFT_Win_Hann, Spectrum::Scale, true, 8);
  EXPECT_EQ(sp.avg.Counter, 2);
  sp.Run(Sine_Codes(M, 50, 1000), FFT_Win_Hann, Spectrum::Scale, false, 8);
  EXPECT_EQ(sp.avg.Counter, 1);
  EXPECT_EQ(sp.avg.Ring_Index, 1);
}

TEST(FftPowerSpectrum, SearchesThePeakInTheAverageOrInTheCurrentSpectrum) {
  constexpr int L = 10, M = 1 << L;
  for (bool from_current : {false, true}) {
    Spectrum sp(L);
    sp.Run(Sine_Codes(M, 100, 20000), FFT_Win_Hann, Spectrum::Scale, false, 16, -1, -1, from_current);
    const FFT_Peak p = sp.Run(Sine_Codes(M, 200, 2000), FFT_Win_Hann, Spectrum::Scale, true, 16,
                              -1, -1, from_current);
    EXPECT_NEAR(p.Frequency * M, from_current ? 200 : 100, 1e-6) << from_current;
  }
}

TEST(FftPowerSpectrum, ARingRecordEndsJustBeforeItsPosition) {
  constexpr int L = 10, M = 1 << L, count = 1500;
  const std::vector<int32_t> record = Sine_Codes(count, 40, 9000, 10);
  // The same samples stored in a ring whose write position is `pos`.
  for (int pos : {0, 1, 700, 1499, 1500, 4501}) {
    std::vector<int32_t> ring(count);
    for (int i = 0; i < count; ++i) ring[((pos % count) + i) % count] = record[i];
    Spectrum plain(L), wrapped(L);
    // A plain record uses its first M samples; the ring the M before its position.
    std::vector<int32_t> last(record.end() - M, record.end());
    const FFT_Peak want = plain.Run(last, FFT_Win_Hann);
    const FFT_Peak got = wrapped.Run(ring, FFT_Win_Hann, Spectrum::Scale, true, 1, count, pos);
    EXPECT_NEAR(got.Level, want.Level, 1e-9) << pos;
    EXPECT_NEAR(got.Phase, want.Phase, 1e-9) << pos;
  }
}

TEST(FftPowerSpectrum, HostileArgumentsNeitherCrashNorReachOutsideTheArrays) {
  const std::vector<int32_t> codes = Sine_Codes(1024, 30, 5000);
  FFT_Average avg(10);
  std::vector<Complex> work(1024);
  auto run = [&](int L, int count, int start, int depth) {
    return FFT_Power_Spectrum(L, 99, 1e5, codes, count, start, true, depth, avg.Sum, avg.Counter,
                              avg.Ring, avg.Ring_Index, work, false);
  };
  for (int L : {-3, 0, 11, 16, 17}) EXPECT_EQ(run(L, 1024, -1, 1).Valid, 0) << L;  // 11+: too big
  EXPECT_EQ(run(10, 0, -1, 1).Valid, 0);
  EXPECT_EQ(run(10, -5, -1, 1).Valid, 0);
  EXPECT_EQ(run(10, 1, -1, 1).Valid, 0);  // one sample: nothing but its own offset
  EXPECT_EQ(run(10, 1 << 30, -1, 1).Valid, 1);   // the count is capped at the samples given
  EXPECT_EQ(run(10, 1024, -77, 1).Valid, 1);     // any negative start is a plain array
  EXPECT_EQ(FFT_Power_Spectrum(10, 0, std::nan(""), codes, 1024, -1, true, 1, avg.Sum, avg.Counter,
                               avg.Ring, avg.Ring_Index, work, false).Phase,
            0);
  EXPECT_EQ(run(10, 1024, 1 << 30, 1).Valid, 1);
  for (int depth : {0, -4}) {
    EXPECT_EQ(run(10, 1024, -1, depth).Valid, 1);
    EXPECT_EQ(avg.Counter, 1);
  }
  avg.Counter = -9;
  avg.Ring_Index = -70;
  EXPECT_EQ(run(10, 1024, -1, 8).Valid, 1);
  EXPECT_EQ(avg.Counter, 1);
  avg.Ring_Index = 1000;
  EXPECT_EQ(run(10, 1024, -1, 8).Valid, 1);
  EXPECT_GE(avg.Ring_Index, 0);
  EXPECT_LT(avg.Ring_Index, 64);
  // An average sized for 512 bins cannot take a 2048-point transform.
  FFT_Average small(10);
  std::vector<Complex> big_work(2048);
  const std::vector<int32_t> long_codes = Sine_Codes(2048, 30, 5000);
  EXPECT_EQ(FFT_Power_Spectrum(11, 0, 1e5, long_codes, 2048, -1, true, 1, small.Sum, small.Counter,
                               small.Ring, small.Ring_Index, big_work, false)
                .Valid,
            0);
}

TEST(FftWindows, WeightsAndPowerFactors) {
  EXPECT_DOUBLE_EQ(FFT_Window_Weight(FFT_Win_Hann, 0, 100), 0);
  EXPECT_DOUBLE_EQ(FFT_Window_Weight(FFT_Win_Hann, 50, 100), 1);
  EXPECT_NEAR(FFT_Window_Weight(FFT_Win_Flat_Top, 50, 100), 1.0, 1e-8);
  EXPECT_DOUBLE_EQ(FFT_Window_Weight(FFT_Win_Triangular, 25, 100), 0.5);
  EXPECT_DOUBLE_EQ(FFT_Window_Weight(FFT_Win_Hamming, 0, 100), 0.08);
  EXPECT_DOUBLE_EQ(FFT_Window_Weight(42, 17, 100), 1);  // unknown: rectangular
  EXPECT_EQ(FFT_Window_Weight(FFT_Win_Triangular, 0, 0), 0);  // no samples, no weight
  EXPECT_DOUBLE_EQ(FFT_Window_Power_Factor(FFT_Win_Flat_Top), 0.26525198938992045);
  EXPECT_DOUBLE_EQ(FFT_Window_Power_Factor(-1), 1);
  // The power factor is the reciprocal of the window's noise bandwidth in bins.
  for (int w = 0; w < FFT_Window_Count; ++w) {
    constexpr int K = 4096;
    double sum = 0, sum_sq = 0;
    for (int i = 0; i < K; ++i) {
      const double x = FFT_Window_Weight(w, i, K);
      sum += x, sum_sq += x * x;
    }
    EXPECT_NEAR(FFT_Window_Power_Factor(w), sum * sum / (K * sum_sq), 0.005) << w;
  }
}

TEST(FftPhaseDifference, ComparesTheChannelsAtEachPeakFoldedIntoPlusMinus180) {
  auto polar = [](double mag, double deg) {
    return Complex{mag * std::cos(deg * Pi / 180), mag * std::sin(deg * Pi / 180)};
  };
  std::vector<Complex> a(8), b(8);
  a[3] = polar(5, 170), b[3] = polar(1, -170);  // A's peak: 340 degrees apart, folded to -20
  b[5] = polar(9, 10);                           // B's peak, where A is silent
  a[6] = polar(50, 0);                           // beyond points/2 = 6 bins: not searched
  FFT_Phase_Difference(a, b, 12);
  EXPECT_EQ(Phase_Diff_1_Ok, 1);
  EXPECT_NEAR(Phase_Diff_1, -20, 1e-9);
  EXPECT_EQ(Phase_Diff_2_Ok, 0);
  a[5] = polar(1, 100);
  FFT_Phase_Difference(a, b, 12);
  EXPECT_EQ(Phase_Diff_2_Ok, 1);
  EXPECT_NEAR(Phase_Diff_2, -90, 1e-9);
  // No bins, or more bins than the arrays hold.
  FFT_Phase_Difference(a, b, 0);
  EXPECT_EQ(Phase_Diff_1_Ok + Phase_Diff_2_Ok, 0);
  FFT_Phase_Difference(a, std::span<const Complex>(b).first(4), 1 << 20);
  EXPECT_EQ(Phase_Diff_1_Ok, 1);
  EXPECT_EQ(Phase_Diff_2_Ok, 1);  // B's peak within its 4 bins is at 3 as well
}

TEST(SpectrumToScreen, TopLevelFollowsTheScaleAndTheUnit) {
  struct Case {
    double scale;
    int vertical_scale;
    int top;
  };
  // 1 V/div: a full-screen sine is 2.83 V RMS = 9.03 dBV, 22.04 dBm at 50 ohm.
  const Case cases[] = {{1e6, 0, 10},  {1e6, 1, 25},  {1e6, 2, 20},       {1e6, 3, 15},
                        {1e6, 9, 10},  {1000, 0, -50}, {1e12, 0, 120},    {0, 0, -120},
                        {-5, 1, -120}, {std::nan(""), 0, -120}};
  std::vector<int32_t> codes(4);
  for (const Case& c : cases)
    EXPECT_EQ(Spectrum_To_Screen(std::vector<double>(4, 1.0), 4, 1, c.scale, c.vertical_scale,
                                 false, codes),
              c.top)
        << c.scale << " " << c.vertical_scale;
}

TEST(SpectrumToScreen, CodesSpanEightyOrOneHundredTwentyDecibels) {
  const int top = 10;  // 1 V/div, dBV
  // Powers 10 dB below the top, exactly at the bottom, below it, too small, and broken ones.
  const std::vector<double> p = {std::pow(10.0, (top - 10) / 10.0) * 4, std::pow(10.0, (top - 80) / 10.0) * 4,
                                 1e-20, 1e-30, std::nan(""), INFINITY, -3};
  std::vector<int32_t> codes(p.size() + 2, 12345);
  ASSERT_EQ(Spectrum_To_Screen(p, static_cast<int>(p.size()), 4, 1e6, 0, false, codes), top);
  EXPECT_EQ(codes[0], 57344);  // 70 dB above the bottom, 819.2 codes a dB
  EXPECT_EQ(codes[1], 0);
  EXPECT_EQ(codes[2], 0);
  EXPECT_EQ(codes[3], 0);
  EXPECT_EQ(codes[4], 0);
  EXPECT_EQ(codes[5], No_Sample - 1);
  EXPECT_EQ(codes[6], 0);
  EXPECT_EQ(codes[7], 12345);  // past count: untouched
  ASSERT_EQ(Spectrum_To_Screen(p, 1, 4, 1e6, 0, true, codes), top);
  EXPECT_EQ(codes[0], 60075);  // 110 dB above the bottom at 15 dB a division
  // A zero divisor reads as 1; the count is capped at the arrays.
  std::vector<int32_t> two(2);
  Spectrum_To_Screen(p, 100, 0, 1e6, 0, false, two);
  EXPECT_EQ(two[0], Round_To_Int((10 * std::log10(p[0]) - (top - 80)) * 819.2));
}

}  // namespace
