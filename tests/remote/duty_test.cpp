// The duty cycle of a record, over its whole periods.
#include "remote/duty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A pulse train: `period` samples, `high` of them high, starting `phase` samples into a period;
// low and high codes, with noise of +-`noise` codes.
std::vector<int32_t> Pulses(int n, int period, int high, int phase, int32_t low_code, int32_t high_code, int noise) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) {
    const bool on = (i + phase) % period < high;
    v.push_back((on ? high_code : low_code) + ((i * 7919) % (2 * noise + 1)) - noise);
  }
  return v;
}

TEST(Duty, IsTheHighShareOfWholePeriods) {
  // A quarter duty, whatever phase the record starts at, noise within the hysteresis.
  for (int phase : {0, 13, 60, 99}) {
    EXPECT_NEAR(Duty_Cycle(Pulses(5000, 100, 25, phase, 10000, 50000, 1500), false), 0.25, 1e-9) << phase;
  }
  // A sine: half.
  std::vector<int32_t> sine;
  for (int i = 0; i < 10000; ++i) sine.push_back(32768 + static_cast<int32_t>(20000 * std::sin(2 * std::numbers::pi * i / 1000.0)));
  EXPECT_NEAR(Duty_Cycle(sine, false), 0.5, 0.002);
  // Logic levels: high from 128.
  EXPECT_NEAR(Duty_Cycle(Pulses(3000, 30, 21, 5, 0, 255, 0), true), 0.7, 1e-9);
}

TEST(Duty, SkipsMissingSamplesAndNeedsAWholePeriodAndASpan) {
  std::vector<int32_t> v = Pulses(1000, 100, 50, 0, 1000, 9000, 0);
  for (size_t i = 0; i < v.size(); i += 3) v[i] = 0x7FFFFFFF;  // no sample
  EXPECT_NEAR(Duty_Cycle(v, false), 0.5, 0.02);
  EXPECT_TRUE(std::isnan(Duty_Cycle(Pulses(150, 100, 50, 30, 1000, 9000, 0), false)));  // one rising edge
  EXPECT_TRUE(std::isnan(Duty_Cycle(Pulses(1000, 100, 50, 0, 1000, 1010, 0), false)));  // flat
  EXPECT_TRUE(std::isnan(Duty_Cycle({}, false)));
  EXPECT_TRUE(std::isnan(Duty_Cycle(std::vector<int32_t>(100, 0x7FFFFFFF), false)));
}

}  // namespace
