// The system calibration's measurements: the converter-core analysis on synthetic frames with
// known core mismatches, the block rules, and the arithmetic of the automatic calibrations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "acquisition/frame_record.h"
#include "calibration/clbr_adc.h"

namespace {

// A frame of the ADC test: per channel and core a sine of `bin` periods over the record with
// its own peak-to-peak amplitude and offset (in codes), and logic inputs low for the given
// fraction of each period.
struct Core {
  double pp_codes, offset_codes;
};
struct Synthetic {
  Core a1[2], a2[2];    // [0] core 0 (odd entries), [1] core 1 (even entries)
  double low[4] = {0.5, 0.5, 0.5, 0.5};
  double phase = 0.3;
};

void Fill(Trace_Set& t, const Synthetic& s, int count, int bin) {
  const int pairs = count / 2;
  for (int i = 0; i < count; ++i) {
    const int k = i / 2;
    const int core = i % 2 ? 0 : 1;
    const double angle = 2 * std::numbers::pi * bin * k / pairs + s.phase;
    const auto code = [&](const Core& c) {
      return static_cast<int32_t>(std::lround(32768 + c.offset_codes + c.pp_codes / 2 * std::sin(angle)));
    };
    t.Min(Channel::A1)[i] = code(s.a1[core]);
    t.Min(Channel::A2)[i] = code(s.a2[core]);
    const double cycle = std::fmod(static_cast<double>(bin) * k / pairs, 1.0);
    const Channel d[4] = {Channel::D1, Channel::D2, Channel::D3, Channel::D4};
    for (int c = 0; c < 4; ++c) t.Min(d[c])[i] = cycle < s.low[c] ? 0 : 256;
  }
}

constexpr int32_t Range_uV = 500000;              // 0.5 V/div
constexpr double Code_uV = Range_uV * 8.0 / 65536;  // 61.04 uV a code

class Adc_Analysis : public ::testing::Test {
 protected:
  // Runs `frames` frames of `s`; true when the last one completed a block.
  bool Run(const Synthetic& s, int frames, int count = 10000, int bin = 25) {
    Fill(*traces, s, count, bin);
    bool done = false;
    for (int i = 0; i < frames; ++i) done = analyser.Frame(*traces, count, bin, Range_uV, results);
    return done;
  }
  std::unique_ptr<Trace_Set> traces = std::make_unique<Trace_Set>();
  Sys_Clbr_Analyser analyser;
  Sys_Clbr_Result_Array results{};
};

TEST_F(Adc_Analysis, MeasuresEachCoreAndTheirOffsetDifference) {
  // 3 Vpp is 49152 codes at 0.5 V/div; core 1 of A1 reads 1 % low and 40 codes lower; A2's
  // cores differ the other way.
  Synthetic s{{{49152, 10}, {49152 * 0.99, -30}}, {{49152 * 0.97, -50}, {49152 * 1.02, 50}}};
  s.low[0] = 0.5;
  s.low[1] = 0.25;
  s.low[2] = 0.1;
  s.low[3] = 0;
  ASSERT_FALSE(Run(s, 9));
  ASSERT_TRUE(Run(s, 1));
  EXPECT_NEAR(results[0], 3000000, 300);
  EXPECT_NEAR(results[1], 2970000, 300);
  EXPECT_NEAR(results[2], 40 * Code_uV, 2);
  EXPECT_NEAR(results[3], 2910000, 300);
  EXPECT_NEAR(results[4], 3060000, 300);
  EXPECT_NEAR(results[5], -100 * Code_uV, 2);
  EXPECT_NEAR(results[6], 0.5, 0.01);
  EXPECT_NEAR(results[7], 0.25, 0.01);
  EXPECT_NEAR(results[8], 0.1, 0.01);
  EXPECT_EQ(results[9], 0);
}

TEST_F(Adc_Analysis, ASignalAtAnotherFrequencyIsNotMeasured) {
  Synthetic s{{{49152, 0}, {49152, 0}}, {{49152, 0}, {49152, 0}}};
  Fill(*traces, s, 10000, 26);  // 26 periods, analysed at 25
  for (int i = 0; i < 10; ++i) analyser.Frame(*traces, 10000, 25, Range_uV, results);
  EXPECT_LT(results[0], 3000);
  EXPECT_LT(results[3], 3000);
}

TEST_F(Adc_Analysis, BlocksAndTheirRestart) {
  Synthetic s{{{49152, 0}, {49152, 0}}, {{49152, 0}, {49152, 0}}};
  // An odd count uses the whole pairs only: the entry past them is not read.
  Fill(*traces, s, 10000, 25);
  traces->Min(Channel::A1)[10000] = 0;
  for (int i = 0; i < 10; ++i) analyser.Frame(*traces, 10001, 25, Range_uV, results);
  EXPECT_NEAR(results[0], 3000000, 300);
  EXPECT_NEAR(results[2], 0, 1);

  // A frame without a whole pair drops the block in progress: ten more are needed.
  results = {};
  for (int count : {0, 1}) {
    EXPECT_FALSE(Run(s, 5));
    EXPECT_FALSE(analyser.Frame(*traces, count, 25, Range_uV, results));
    EXPECT_FALSE(Run(s, 9));
    EXPECT_TRUE(Run(s, 1));
  }
  // The record length may change between blocks (the twiddles follow).
  EXPECT_FALSE(Run(s, 9, 2000, 5));
  EXPECT_TRUE(Run(s, 1, 2000, 5));
  EXPECT_NEAR(results[1], 3000000, 300);
}

TEST(Adc_Auto_Calibration, GainTrims) {
  constexpr int32_t T = 3000000;
  struct Case {
    double amplitude;
    int64_t trim;
  };
  const Case cases[] = {
      {0.7 * T, 128},          // not above 0.7 T: no usable signal
      {0, 128},                // nothing at all
      {0.7 * T + 1, 219},      // the largest computed trim
      {T, 0},                  // already right at trim 0
      {T * 512.0 / 600, 88},   // 600/512 of gain wanted
      {1.01 * T, -5},          // too high even at trim 0: not limited here
  };
  for (const Case& c : cases) EXPECT_EQ(Sys_Clbr_Gain_Trim(c.amplitude, T), c.trim) << c.amplitude;
}

TEST(Adc_Auto_Calibration, OffsetBalance) {
  constexpr int32_t T = 3000000;  // the probes must differ by more than 300 uV
  struct Case {
    double probe, now;
    bool moved;
    int64_t core0, core1;
  };
  const Case cases[] = {
      {-40, 60, false, 0, 0},           // a rise of 100 uV is no rise
      {60, -40, false, 0, 0},           // nor is a fall
      {-4000, 6000, true, -10, 10},     // n = -20
      {-2900, 7100, true, -21, 21},     // n = -42
      {-5000, 5000, true, 0, 0},        // balanced in the middle
      {-3950, 6050, true, -10, 11},     // n = -21: core 0 takes the truncated half
  };
  for (const Case& c : cases) {
    const Offset_Balance b = Sys_Clbr_Offset_Balance(c.probe, c.now, T);
    EXPECT_EQ(b.moved, c.moved) << c.probe << " " << c.now;
    EXPECT_EQ(b.core0, c.core0) << c.probe << " " << c.now;
    EXPECT_EQ(b.core1, c.core1) << c.probe << " " << c.now;
  }
}

TEST(Freq_Auto_Calibration, ReadingsAndTheirTicks) {
  // Five readings, 29 ticks after the start and 30 apart.
  int points = 0, last = 0;
  for (int32_t tick = Sys_Clbr_Freq_Ticks; tick >= 1; --tick)
    if (const int k = Sys_Clbr_Freq_Point_At(tick)) {
      EXPECT_EQ(k, ++points);
      EXPECT_EQ(last == 0 ? Sys_Clbr_Freq_Ticks - tick : last - tick, last == 0 ? 29 : 30);
      last = tick;
    }
  EXPECT_EQ(points, 5);

  // 5 MHz: 500000 periods (between 500001 edges) in 0.1 s of 200 MHz ticks.
  EXPECT_NEAR(Sys_Clbr_Meter_Hz(0x01, 500001, 20000000), 5000000, 1e-6);
  EXPECT_EQ(Sys_Clbr_Meter_Hz(0x11, 500001, 20000000), -1);  // bit 4: no reading
  EXPECT_EQ(Sys_Clbr_Meter_Hz(0x21, 500001, 20000000), -1);  // bit 5
  EXPECT_EQ(Sys_Clbr_Meter_Hz(0x01, 500001, 0), -1);
  double ppm = 0;
  EXPECT_TRUE(Sys_Clbr_Reading_Ppm(4999990, 5000000, ppm));
  EXPECT_NEAR(ppm, 2.0, 1e-9);
  EXPECT_FALSE(Sys_Clbr_Reading_Ppm(-1, 5000000, ppm));
  EXPECT_FALSE(Sys_Clbr_Reading_Ppm(4999990, 0.5, ppm));    // no reference frequency
  EXPECT_FALSE(Sys_Clbr_Reading_Ppm(5001000, 5000000, ppm));  // 200 ppm off
  EXPECT_TRUE(Sys_Clbr_Reading_Ppm(5000999, 5000000, ppm));
}

}  // namespace
