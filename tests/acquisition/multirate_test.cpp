#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "acquisition/multirate.h"

namespace {

constexpr double Pi = std::numbers::pi;

// The peak frequency (fraction of the rate) at which rate k sees a tone of f_hz.
double Alias_Fraction(int k, double f_hz) {
  const double x = std::fmod(f_hz / Multi_Rate_Fs[k], 1.0);
  return x <= 0.5 ? x : 1 - x;
}

std::array<double, Multi_Rate_Count> Aliases(double f_hz) {
  std::array<double, Multi_Rate_Count> f;
  for (int k = 0; k < Multi_Rate_Count; ++k) f[k] = Alias_Fraction(k, f_hz);
  return f;
}

TEST(ReconFrequencyAgreement, FindsTheToneBehindTheFourAliases) {
  struct Case {
    double f_hz;
    std::array<int32_t, 4> folds;
  };
  // Below every half rate (fold 1), mirrored once (fold 2), beyond the first rate (fold 3).
  for (const Case c : {Case{37.3e6, {1, 1, 1, 1}}, Case{123.4e6, {2, 2, 2, 2}},
                       Case{250e6, {3, 3, 3, 3}}, Case{412.5e6, {5, 5, 5, 5}}}) {
    const Recon_Agreement a = Recon_Frequency_Agreement(Aliases(c.f_hz), {true, true, true, true});
    EXPECT_NEAR(a.Freq_Hz, c.f_hz, c.f_hz * 1e-9) << c.f_hz;
    EXPECT_EQ(a.Matches, 6) << c.f_hz;
    EXPECT_EQ(a.Fold, c.folds) << c.f_hz;
  }
}

TEST(ReconFrequencyAgreement, TwoRatesAloneCannotAgree) {
  const Recon_Agreement a =
      Recon_Frequency_Agreement(Aliases(250e6), {true, false, true, false});
  EXPECT_EQ(a.Freq_Hz, 0);
  EXPECT_EQ(a.Matches, 1);
  const Recon_Agreement none = Recon_Frequency_Agreement(Aliases(250e6), {false, false, false, false});
  EXPECT_EQ(none.Freq_Hz, 0);
  EXPECT_EQ(none.Matches, 0);
}

TEST(ReconFrequencyAgreement, ARateThatMatchedOnlyAtAnotherFoldTakesNoPart) {
  // Rates 1..3 see a 250 MHz tone; rate 4 sees 50 MHz, which rate 1's alias matches at fold 0.
  // The agreement is at fold 2 without rate 4: keeping its fold-0 match would unfold it at
  // 50 MHz and fold its samples into the 250 MHz period.
  std::array<double, 4> f = Aliases(250e6);
  f[3] = 50e6 / Multi_Rate_Fs[3];
  const Recon_Agreement a = Recon_Frequency_Agreement(f, {true, true, true, true});
  EXPECT_NEAR(a.Freq_Hz, 250e6, 1);
  EXPECT_EQ(a.Matches, 3);
  EXPECT_EQ(a.Fold, (std::array<int32_t, 4>{3, 3, 3, 0}));
}

// A multi-rate frame of a sine on A1 (8-bit codes), with the stage's state and outputs.
struct Frame {
  std::unique_ptr<Sample_Arrays> raw = std::make_unique<Sample_Arrays>();
  std::array<uint8_t, Trailer_Size> trailer{};
  Frame_Record info;
  std::vector<double> spectrum = std::vector<double>(Thread_Spectrum_Bins, -1);
  Multi_Rate_Settings settings;
  int N = 4096;
  int between_calls = 0;

  static constexpr double A = 20000;
  Frame() {
    for (int c = 0; c < Channel_Count; ++c) std::ranges::fill((*raw)[static_cast<Channel>(c)], No_Sample);
    trailer[32] = 0x20 | 0x01;  // multi-rate, A1
    trailer[1] = 0;             // trigger source A1, rising
    trailer[2] = 0x80;          // trigger on
    trailer[0] = 0x04;          // not triggered (until a crossing is found)
    trailer[13] = 0x70, trailer[14] = 0x90;  // A1 window 28672 .. 36864
    info.Set_A1_Scale(100000);
    settings.Time_Per_Div = 50;  // 1 ns per point
    settings.Trig_Pre = 5;
  }
  // A tone on a channel's four records; all four start at the same instant.
  void Tone(Channel ch, double f_hz, double phase = 0.4, double amplitude = A) {
    for (int k = 0; k < Multi_Rate_Count; ++k)
      for (int i = 0; i < N; ++i) {
        const double v = 32768 + amplitude * std::sin(2 * Pi * f_hz * i / Multi_Rate_Fs[k] + phase);
        (*raw)[ch][static_cast<size_t>(k) * N + i] = static_cast<int32_t>(std::lround(v / 256)) * 256;
      }
  }
  void Run(Multi_Rate_State& state) {
    Multi_Rate_Reconstruct(state, settings, trailer, N, *raw, info, spectrum,
                           [this] { ++between_calls; });
  }
  int32_t Sample(Channel ch, int i) const { return (*raw)[ch][static_cast<size_t>(i)]; }
};

// Largest distance of the resampled A1 record from the tone, aligned so that the record
// crosses `level` rising at Trig_Index (1 ns per point).
double Worst_Deviation(const Frame& fr, double f_hz, double level) {
  const double phase0 = std::asin((level - 32768) / Frame::A);
  double worst = 0;
  for (int i = 0; i < fr.N; ++i) {
    const double t = (i - fr.info.Trig_Index()) * 1e-9;
    const double want = 32768 + Frame::A * std::sin(2 * Pi * f_hz * t + phase0);
    worst = std::max(worst, std::fabs(fr.Sample(Channel::A1, i) - want));
  }
  return worst;
}

TEST(MultiRateReconstruct, ATonePastTheHalfRatesIsFoldedIntoOnePeriodAndResampled) {
  struct Case {
    double f_hz;
    double tolerance;  // codes: the 100 ps bins and the 600 ps smoothing cost more at higher f
  };
  for (const Case c : {Case{37.3e6, 150}, Case{123.4e6, 600}, Case{250e6, 1600}}) {
    const double f_hz = c.f_hz;
    SCOPED_TRACE(std::to_string(f_hz));
    Frame fr;
    fr.Tone(Channel::A1, f_hz);
    Multi_Rate_State state;
    fr.Run(state);
    ASSERT_EQ(fr.info.Recon_State(), 2);
    EXPECT_NEAR(fr.info.Recon_Freq_Hz(), f_hz, f_hz * 2e-5);
    EXPECT_GE(fr.info.Recon_Matches(), 3);
    // Every rate unfolds to the tone; with an analog trigger source at most one synchronous
    // rate is left out of the folding.
    int taking_part = 0;
    for (int k = 1; k <= 4; ++k) {
      EXPECT_NEAR(fr.info.Rate_Freq(k), f_hz, f_hz * 2e-5) << k;
      taking_part += fr.info.Rate_Valid(k);
    }
    EXPECT_GE(taking_part, 3);
    const int P = static_cast<int>(std::lround(1e10 / f_hz));
    EXPECT_EQ(fr.info.Recon_Period(), P);
    EXPECT_EQ(fr.info.Recon_Smooth(), 6);
    EXPECT_GT(fr.info.Recon_Fill_Pct(), 99);
    EXPECT_EQ(fr.info.Trig_Index(), 250);
    EXPECT_EQ(fr.info.Sample_Period_Ps(), 1000);
    EXPECT_EQ(fr.info.Digital_Period_Ps(), 1000);
    EXPECT_EQ(fr.trailer[0] & 0x04, 0);  // a crossing was found
    // The record is the tone again (amplitude 20000 codes), crossing the upper trigger
    // threshold at Trig_Index.
    EXPECT_LT(Worst_Deviation(fr, f_hz, 0x90 * 256), c.tolerance);
    // The spectrum of the thread: channel A1, ten times M points shown.
    EXPECT_EQ(fr.info.Thread_FFT_Channel(), 1);
    EXPECT_EQ(fr.info.FFT_Points(), 10 * 4096);
    EXPECT_EQ(fr.info.FFT_Window_Used(), FFT_Win_Flat_Top);
    EXPECT_EQ(fr.info.FFT_Peak_Valid_A1(), 1);
    EXPECT_DOUBLE_EQ(fr.info.FFT_Peak_Freq_A1(), fr.info.Recon_Freq_Hz());
    EXPECT_EQ(fr.info.FFT_Avg_Count_A1(), 1);
    EXPECT_EQ(fr.between_calls, 3);
  }
}

TEST(MultiRateReconstruct, ARateThatSawAnotherToneIsLeftOutOfTheFolding) {
  // Rate 4 sees a weaker 50 MHz tone, which matches rate 1's alias of 250 MHz at fold 0 only;
  // folded in with the others, it would flatten the period.
  Frame fr;
  fr.Tone(Channel::A1, 250e6);
  for (int i = 0; i < fr.N; ++i) {
    const double v = 32768 + 0.3 * Frame::A * std::sin(2 * Pi * 50e6 * i / Multi_Rate_Fs[3]);
    (*fr.raw)[Channel::A1][static_cast<size_t>(3) * fr.N + i] = static_cast<int32_t>(std::lround(v / 256)) * 256;
  }
  Multi_Rate_State state;
  fr.Run(state);
  ASSERT_EQ(fr.info.Recon_State(), 2);
  EXPECT_NEAR(fr.info.Recon_Freq_Hz(), 250e6, 250e6 * 2e-5);
  EXPECT_EQ(fr.info.Rate_Fold(4), 0);
  EXPECT_EQ(fr.info.Rate_Valid(4), 0);
  EXPECT_LT(Worst_Deviation(fr, 250e6, 0x90 * 256), 1600);
}

TEST(MultiRateReconstruct, TheMergedSpectrumShowsTheToneNotItsAliases) {
  Frame fr;
  fr.Tone(Channel::A1, 250e6);
  Multi_Rate_State state;
  fr.Run(state);
  const int M = 4096;
  const auto peak = std::max_element(fr.spectrum.begin(), fr.spectrum.begin() + 5 * M);
  EXPECT_NEAR(peak - fr.spectrum.begin(), 1.25 * M, 3);
  // Where each rate sees its alias (50, 55.6, 62.9 and 68.75 MHz) the others see nothing.
  for (double alias_hz : {50e6, 55.56e6, 62.9e6, 68.75e6}) {
    const int j = static_cast<int>(std::lround(alias_hz / 200e6 * M));
    EXPECT_LT(fr.spectrum[static_cast<size_t>(j)], *peak * 1e-4) << alias_hz;
  }
  EXPECT_EQ(fr.spectrum[5 * M], -1);  // past 5M bins nothing is written
}

TEST(MultiRateReconstruct, BelowThreeMegahertzOnlyTheSpectrumIsMade) {
  Frame fr;
  fr.Tone(Channel::A1, 1e6);
  const std::vector<int32_t> before(fr.raw->operator[](Channel::A1).begin(),
                                    fr.raw->operator[](Channel::A1).begin() + 4 * fr.N);
  Multi_Rate_State state;
  fr.Run(state);
  EXPECT_EQ(fr.info.Recon_State(), 1);
  EXPECT_EQ(fr.info.Thread_FFT_Channel(), 1);
  const int M = 4096;
  const auto peak = std::max_element(fr.spectrum.begin(), fr.spectrum.begin() + 5 * M);
  EXPECT_NEAR(peak - fr.spectrum.begin(), 1e6 / 200e6 * M, 2);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fr.raw->operator[](Channel::A1).begin()));
  EXPECT_EQ(fr.trailer[0] & 0x04, 0x04);
}

TEST(MultiRateReconstruct, APeriodCappedAtHalfTheRecordSmoothsLess) {
  Frame fr;
  fr.N = 256;
  fr.Tone(Channel::A1, 37.3e6);
  Multi_Rate_State state;
  fr.Run(state);
  ASSERT_EQ(fr.info.Recon_State(), 2);
  EXPECT_EQ(fr.info.Recon_Period(), 128);
  EXPECT_EQ(fr.info.Recon_Smooth(), 3);  // 6e-10 x 128 x 37.3 MHz
}

TEST(MultiRateReconstruct, SynchronousRatesAreDroppedOncePerPassForTheTriggerSource) {
  // At 50 MHz rate 1 takes 4 samples a period, rate 2 35 in 9 periods, rate 3 116 in 31,
  // rate 4 29 in 8: rate 1 has the smallest count before every later rate, and rate 4 after it.
  struct Case {
    int trigger_source;
    std::array<int32_t, 4> valid;
  };
  for (const Case c : {Case{0, {0, 1, 1, 1}}, Case{2, {0, 1, 1, 0}}}) {
    Frame fr;
    fr.trailer[32] |= 0x04;  // D1 and D2 present as well
    fr.trailer[1] = static_cast<uint8_t>(c.trigger_source);
    fr.settings.Menu_FFT_A1 = true;  // the spectrum of A1, whatever the trigger source
    fr.Tone(Channel::A1, 50e6);
    Multi_Rate_State state;
    fr.Run(state);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(fr.info.Rate_Valid(k), c.valid[k - 1]) << c.trigger_source << " " << k;
    EXPECT_EQ(fr.info.Rate_Sync_Samples(2), 35);
    EXPECT_EQ(fr.info.Rate_Sync_Periods(2), 9);
    EXPECT_EQ(fr.info.Rate_Sync_Samples(3), 116);
    EXPECT_EQ(fr.info.Rate_Sync_Samples(1), 0);  // dropped
    EXPECT_EQ(fr.info.Recon_State(), 2);
  }
}

TEST(MultiRateReconstruct, EveryPresentChannelIsResampledAlike) {
  Frame fr;
  fr.trailer[32] |= 0x02 | 0x04;  // A2, D1 and D2 too
  fr.Tone(Channel::A1, 37.3e6);
  fr.Tone(Channel::A2, 37.3e6, 0.4 + Pi);  // the same tone upside down
  for (int i = 0; i < 4 * fr.N; ++i) {
    (*fr.raw)[Channel::D1][static_cast<size_t>(i)] = (*fr.raw)[Channel::A1][static_cast<size_t>(i)] >= 32768 ? 256 : 0;
    (*fr.raw)[Channel::D2][static_cast<size_t>(i)] = 0;
  }
  Multi_Rate_State state;
  fr.Run(state);
  ASSERT_EQ(fr.info.Recon_State(), 2);
  for (int i = 0; i < fr.N; ++i) {
    EXPECT_NEAR(fr.Sample(Channel::A1, i) + fr.Sample(Channel::A2, i), 65536, 1200) << i;
    EXPECT_EQ(fr.Sample(Channel::D2, i), 0);
    EXPECT_GE(fr.Sample(Channel::D1, i), 0);
    EXPECT_LE(fr.Sample(Channel::D1, i), 256);
  }
  EXPECT_EQ(fr.Sample(Channel::D3, 0), No_Sample);  // absent channels stay empty
}

TEST(MultiRateReconstruct, TheAveragingOfAMenuChannelRunsOnUntilRestarted) {
  Frame fr;
  fr.Tone(Channel::A1, 37.3e6);
  fr.settings.FFT_Ave_On = true;
  fr.settings.FFT_Ave = 1;  // depth 4
  Multi_Rate_State state;
  std::vector<int32_t> counts;
  auto frame = [&] {
    Frame copy;
    copy.settings = fr.settings;
    copy.Tone(Channel::A1, 37.3e6);
    copy.Run(state);
    counts.push_back(copy.info.FFT_Avg_Count_A1());
  };
  fr.settings.Menu_FFT_A1 = true;
  for (int i = 0; i < 6; ++i) frame();
  state.Raise_Restart();  // a frame of another kind came between
  frame();
  fr.settings.Menu_FFT_A1 = false;  // not the menu's channel: every frame starts afresh
  frame();
  frame();
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3, 4, 4, 4, 1, 1, 1}));
}

TEST(MultiRateReconstruct, BadFramesGiveUpWithoutTouchingTheSamples) {
  struct Case {
    std::string name;
    int N;
    uint8_t mask;
    int64_t time_per_div;
    int thread_channel;  // what the spectrum part still makes of it
  };
  const Case cases[] = {
      {"one sample", 1, 0x21, 50, 0},
      {"longer than the sample arrays", 40001, 0x21, 50, 0},
      {"negative N", -4096, 0x21, 50, 0},
      {"no channel", 4096, 0x20, 50, 0},
      {"no time base", 4096, 0x21, 0, 1},
      {"negative time base", 4096, 0x21, -50, 1},
  };
  for (const Case& c : cases) {
    Frame fr;
    fr.Tone(Channel::A1, 37.3e6);
    fr.trailer[32] = c.mask;
    fr.settings.Time_Per_Div = c.time_per_div;
    const int32_t first = fr.Sample(Channel::A1, 0);
    Multi_Rate_State state;
    Multi_Rate_Reconstruct(state, fr.settings, fr.trailer, c.N, *fr.raw, fr.info, fr.spectrum, nullptr);
    EXPECT_EQ(fr.info.Recon_State(), 1) << c.name;
    EXPECT_EQ(fr.info.Thread_FFT_Channel(), c.thread_channel) << c.name;
    EXPECT_EQ(fr.Sample(Channel::A1, 0), first) << c.name;
    EXPECT_TRUE(state.Restart_Raised() == (c.thread_channel == 0)) << c.name;
  }
  // A spectrum array shorter than 5M takes what fits.
  Frame fr;
  fr.Tone(Channel::A1, 37.3e6);
  std::vector<double> short_spectrum(100);
  Multi_Rate_State state;
  Multi_Rate_Reconstruct(state, fr.settings, fr.trailer, fr.N, *fr.raw, fr.info, short_spectrum, nullptr);
  EXPECT_EQ(fr.info.Recon_State(), 2);
}

}  // namespace
