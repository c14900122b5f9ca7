#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/sinc.h"

namespace {

TEST(SincTable, EveryColumnSumsToTheUnnormalisedGain) {
  for (int c = 0; c < Sinc_Phases; ++c) {
    int sum = 0;
    for (int t = 0; t < Sinc_Taps; ++t) sum += Sinc_Table[t][c];
    EXPECT_TRUE(sum == 6552 || sum == 6553 || (c == 0 && sum == 6554)) << c << ": " << sum;
  }
  // Column 0 is the sample itself; the kernel is symmetric about the point.
  for (int t = 0; t < Sinc_Taps; ++t) EXPECT_EQ(Sinc_Table[t][0], t == 9 ? 6554 : 0);
  for (int t = 1; t < Sinc_Taps - 1; ++t)
    for (int c = 1; c < Sinc_Phases; ++c)
      EXPECT_EQ(Sinc_Table[t][c], Sinc_Table[Sinc_Taps - 1 - t][Sinc_Phases - c]) << t << "," << c;
}

std::vector<int32_t> Sine_Trace(int n, double cycles_per_sample, double a = 20000) {
  std::vector<int32_t> trace(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    trace[i] = static_cast<int32_t>(
        std::lround(32768 + a * std::sin(2 * std::numbers::pi * cycles_per_sample * i + 0.3)));
  return trace;
}

TEST(SincInterpolate, FollowsABandLimitedSineBetweenItsSamples) {
  constexpr int n = 200;
  constexpr double f = 0.11;  // cycles per sample, well below half the rate
  const std::vector<int32_t> trace = Sine_Trace(n, f);
  // Inside, the 18 taps see real samples; near the ends the missing ones are extrapolated,
  // which costs accuracy but keeps the curve near the signal.
  double worst_inside = 0, worst_at_ends = 0;
  for (int i = 0; i < n - 1; ++i)
    for (int s = 1; s < 10; ++s) {
      const double want = 32768 + 20000 * std::sin(2 * std::numbers::pi * f * (i + s / 10.0) + 0.3);
      const int32_t got = Sinc_Interpolate(trace, i, s, n);
      ASSERT_NE(got, No_Sample) << i << "+" << s;
      double& worst = i >= 8 && i < n - 9 ? worst_inside : worst_at_ends;
      worst = std::max(worst, std::fabs(got - want));
    }
  // The kernel's gain of 0.9998 alone is up to 10 codes at the crest.
  EXPECT_LT(worst_inside, 40);
  EXPECT_LT(worst_at_ends, 2000);
}

TEST(SincInterpolate, ConstantAndRampTraces) {
  const std::vector<int32_t> flat(100, 32768);
  EXPECT_EQ(Sinc_Interpolate(flat, 50, 5, 100), 32760);  // 32768 * 6552 * 10 / 65536
  // A straight ramp stays straight near the start: the taps before sample 0 continue it.
  std::vector<int32_t> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = 1000 + 100 * i;
  for (int i : {0, 3, 7, 50}) {
    const int32_t got = Sinc_Interpolate(ramp, i, 5, 100);
    EXPECT_NEAR(got, (1000 + 100 * (i + 0.5)) * 6552 * 10 / 65536, 1) << i;
  }
}

TEST(SincInterpolate, EdgesAndMissingSamples) {
  std::vector<int32_t> trace = Sine_Trace(50, 0.05);
  trace[20] = No_Sample;
  struct Case {
    int i, s, n;
    int32_t want;  // No_Sample, or the sample itself (kSame)
  };
  constexpr int32_t kSame = -1;
  const Case cases[] = {
      {-1, 3, 50, No_Sample},  {50, 0, 50, No_Sample},  {49, 0, 50, kSame},
      {49, 1, 50, No_Sample},  {20, 0, 50, No_Sample},  {10, 10, 50, No_Sample},
      {10, -1, 50, No_Sample}, {10, 0, 50, kSame},      {3, 4, 3, No_Sample},
      {0, 4, -5, No_Sample},   {10, 2, 0, No_Sample},   {60, 0, 1 << 30, No_Sample},
  };
  for (const Case& c : cases) {
    const int32_t got = Sinc_Interpolate(trace, c.i, c.s, c.n);
    const int32_t want = c.want == kSame ? trace[c.i] : c.want;
    EXPECT_EQ(got, want) << c.i << "+" << c.s << "/" << c.n;
  }
  // A missing sample among the taps is bridged, not taken as a code.
  const int32_t bridged = Sinc_Interpolate(trace, 19, 5, 50);
  const double want = 32768 + 20000 * std::sin(2 * std::numbers::pi * 0.05 * 19.5 + 0.3);
  EXPECT_NEAR(bridged, want, 1000);  // a code taken as a sample would be off by 2^31
  // n beyond the trace is capped at its end.
  EXPECT_EQ(Sinc_Interpolate(trace, 49, 5, 1000), No_Sample);
}

TEST(SincInterpolate, ExtremeCodesStayWithinTheCodeRange) {
  // Alternating extremes with gaps extrapolate far beyond 32 bits before the sum.
  std::vector<int32_t> wild(30);
  for (int i = 0; i < 30; ++i)
    wild[i] = i % 5 == 4 ? No_Sample
                         : (i % 2 ? std::numeric_limits<int32_t>::min() : No_Sample - 1);
  for (int i = 0; i < 29; ++i)
    for (int s = 1; s < 10; ++s) {
      const int32_t v = Sinc_Interpolate(wild, i, s, 30);
      EXPECT_NE(v, No_Sample) << i << "+" << s;
    }
  const std::vector<int32_t> empty(40, No_Sample);
  EXPECT_EQ(Sinc_Interpolate(empty, 10, 5, 40), 0);  // nothing to extrapolate from
}

}  // namespace
