// The simulated instrument's generator as the settings registers set it up: the modes the end to
// end tests do not reach (pulse train, sweep, phase modulation, sum, noise), the DC level's sign
// and the trigger search over the output.
#include "sim_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "acquisition/register_image.h"

namespace {

constexpr double Words_Per_Hz = 703687.44177664;

struct Gen_Setup {
  int kind = 0, wave = 0, mod_wave = 0, source = 0;
  bool inverted = false;
  double f0 = 0, fm = 0, step_words = 0;
  int ampl_mv = 1000, offset_mv = 0;
  uint32_t period_ticks = 0, width_ticks = 0;
  uint32_t post = 1000, timebase = 1;
  int acq_mode = 0;  // peak detection (0x80) or high resolution (0x40) take samples in pairs
  int ext_mult = 0;
};

sim::Register_Space Regs(const Gen_Setup& s) {
  sim::Register_Space r{};
  const auto put = [&r](Reg_Field f, int64_t v) { Reg_Write(r.data(), f, v); };
  put(Reg_Gen_Mode, s.kind | s.source << 3 | (s.inverted ? 0x80 : 0));
  put(Reg_Gen_Wave, s.wave | s.mod_wave << 3);
  put(Reg_DDS_Start, std::llround(s.f0 * Words_Per_Hz));
  put(Reg_Rx_DDS_Start, std::llround(s.fm * Words_Per_Hz));
  put(Reg_DDS_Step, std::llround(s.step_words));
  put(Reg_Gen_Ampl_mV, s.ampl_mv);
  put(Reg_Gen_Offset, -s.offset_mv * 8);
  put(Reg_Pulse_Period, s.period_ticks == 0 ? 0 : s.period_ticks - 1);
  put(Reg_Pulse_Width, s.width_ticks);
  put(Reg_Post_Trig_Count, s.post);
  put(Reg_Timebase, s.timebase);
  put(Reg_Acq_Mode, s.acq_mode);
  put(Reg_Ext_F_Mult, s.ext_mult);
  return r;
}

// Times between the output's rising passes through `mv` in [from, to).
std::vector<double> Periods(const sim::Dds_Generator& g, double mv, double from, double to) {
  std::vector<double> out;
  double t = g.Crossing(from, mv * 1000, true);
  while (t >= 0 && t < to) {
    const double next = g.Crossing(t + 1e-9, mv * 1000, true);
    if (next < 0 || next >= to) break;
    out.push_back(next - t);
    t = next;
  }
  return out;
}

TEST(SimGenerator, PulseTrainAndDcLevel) {
  // 10 us period, 2.5 us high, 1 V from +0.5 V up.
  const sim::Register_Space r = Regs({.kind = 7, .offset_mv = 500, .period_ticks = 2000, .width_ticks = 500});
  const sim::Dds_Generator g(r);
  int high = 0;
  for (int i = 0; i < 1000; ++i) {
    const double v = g.Output_uV((i + 0.5) * 1e-8);
    EXPECT_TRUE(v == 500000 || v == 1500000) << v;
    high += v > 1000000;
  }
  EXPECT_EQ(high, 250);
  EXPECT_DOUBLE_EQ(g.Frequency_Hz(), 100e3);
  EXPECT_NEAR(g.Crossing(1e-6, 1000000, true), 10e-6, 1e-12);
  EXPECT_NEAR(g.Crossing(1e-6, 1000000, false), 2.5e-6, 1e-12);
  EXPECT_LT(g.Crossing(0, 2000000, true), 0) << "above the output: never";
  // A width of 0 or of the whole period is a constant output: no trigger, no frequency.
  const sim::Dds_Generator flat(Regs({.kind = 7, .period_ticks = 2000, .width_ticks = 0}));
  EXPECT_LT(flat.Crossing(0, 500000, true), 0);
  EXPECT_EQ(flat.Frequency_Hz(), 0);
}

TEST(SimGenerator, SweepLeavesItsStartAtTheGivenTimeAndEndsAtTheRecordsEnd) {
  // 100 kHz up by 900 kHz over 1000 points of 1 us (the word is per point after the trigger).
  const sim::Register_Space r =
      Regs({.kind = 1, .f0 = 100e3, .step_words = 900e3 / 1000 * Words_Per_Hz, .timebase = 200});
  const double start = 0.01;
  const sim::Dds_Generator g(r, start);
  const auto before = Periods(g, 500, start - 100e-6, start);
  ASSERT_FALSE(before.empty());
  for (double p : before) EXPECT_NEAR(p, 10e-6, 1e-9);
  // Within the sweep each period is that of the frequency reached half way through it.
  for (const double at : {start, start + 0.25e-3, start + 0.99e-3}) {
    const double t = g.Crossing(at, 500000, true);
    const double next = g.Crossing(t + 1e-9, 500000, true);
    const double hz = 100e3 + 900e3 * ((t + next) / 2 - start) / 1e-3;
    EXPECT_NEAR((next - t) * hz, 1, 0.01) << at;
  }
  // Past the end it stays at the stop frequency.
  for (double p : Periods(g, 500, start + 2e-3, start + 2e-3 + 10e-6)) EXPECT_NEAR(p, 1e-6, 1e-9);

  // With samples in pairs the word is per pair (twice as large) and the sweep covers the same
  // span over the record's 500 pairs: 1 MHz at its end, not four times the span.
  const sim::Dds_Generator paired(
      Regs({.kind = 1, .f0 = 100e3, .step_words = 2 * 900e3 / 1000 * Words_Per_Hz, .timebase = 200,
            .acq_mode = 0x80}),
      start);
  for (double p : Periods(paired, 500, start + 1e-3, start + 1e-3 + 10e-6)) EXPECT_NEAR(p, 1e-6, 1e-9);
}

TEST(SimGenerator, PhaseModulationSumAndNoise) {
  // PM by a 1 kHz square of index 1 (a quarter turn): the carrier runs a quarter turn ahead
  // in the square's first half and behind in its second.
  const sim::Dds_Generator pm(Regs({.kind = 4, .mod_wave = 3, .f0 = 100e3, .fm = 1e3, .step_words = 8196}));
  const sim::Dds_Generator plain(Regs({.f0 = 100e3}));
  for (const double t : {0.1e-3, 0.3e-3, 0.6e-3, 0.9e-3}) {
    const double ahead = t < 0.5e-3 ? 0.25 : -0.25;
    const double expected = 500000 + 500000 * std::sin(2 * M_PI * (100e3 * t + ahead));
    EXPECT_NEAR(pm.Output_uV(t), expected, 50) << t;
  }
  // The external multiplier multiplies the output's frequency, not the modulating one.
  const sim::Dds_Generator pm_times_3(
      Regs({.kind = 4, .mod_wave = 3, .f0 = 100e3 / 3, .fm = 1e3, .step_words = 8196, .ext_mult = 3}));
  for (const double t : {0.1e-3, 0.3e-3, 0.6e-3, 0.9e-3}) EXPECT_NEAR(pm_times_3.Output_uV(t), pm.Output_uV(t), 50) << t;
  EXPECT_NEAR(plain.Output_uV(2.5e-6), 1000000, 1) << "a sine's top a quarter turn in";

  // FM by 10 kHz at 1 MHz: a trigger finds the next rising pass within a period of the lowest
  // frequency, and it is a pass.
  const sim::Dds_Generator fm(Regs({.kind = 3, .f0 = 100e3, .fm = 1e6, .step_words = 10e3 * 0.67141648}));
  for (const double from : {3e-6, 0.2537e-3, 0.7071e-3}) {
    const double t = fm.Crossing(from, 750000, true);
    ASSERT_GE(t, from);
    EXPECT_LT(t - from, 1 / 90e3) << from;
    EXPECT_LT(fm.Output_uV(t - 1e-10), 750000);
    EXPECT_GE(fm.Output_uV(t), 750000);
  }

  // SUM at full level of a constant carrier at its top with a 1 kHz triangle: the output follows
  // the triangle from the middle of the swing to its top.
  const sim::Dds_Generator sum(Regs({.kind = 5, .wave = 6, .mod_wave = 4, .fm = 1e3, .step_words = 32767.75}));
  EXPECT_NEAR(sum.Output_uV(0), 500000, 10);
  EXPECT_NEAR(sum.Output_uV(0.25e-3), 750000, 10);
  EXPECT_NEAR(sum.Output_uV(0.5e-3), 1000000, 10);
  EXPECT_NEAR(sum.Frequency_Hz(), 1e3, 1e-3);

  // Noise fills the swing, has no frequency, and still trips a trigger in the middle.
  const sim::Dds_Generator noise(Regs({.wave = 7}));
  double lo = 1e9, hi = -1e9, sum_uv = 0;
  for (int i = 0; i < 4000; ++i) {
    const double v = noise.Output_uV(i * 5e-9);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    sum_uv += v;
  }
  EXPECT_LT(lo, 10000);
  EXPECT_GT(hi, 990000);
  EXPECT_NEAR(sum_uv / 4000, 500000, 20000);
  EXPECT_EQ(noise.Frequency_Hz(), 0);
  EXPECT_GE(noise.Crossing(0, 500000, true), 0);
}

TEST(SimGenerator, InputsAndThePulseTrainModulate) {
  // A 100 kHz sine of 1 V: its top at 2.5 us, its bottom at 7.5 us. The inputs are in divisions
  // (A1, A2) or -1 / 1 (D1..D4); the words are the program's for the depths named.
  constexpr double Am_Full = 1000 * 32.76775 * 1000 / 4096;  // 100 % for 1000 mV
  struct Case {
    const char* name;
    Gen_Setup setup;
    double input, t, uv;
  };
  const Case cases[] = {
      {"AM by D1 high", {.kind = 2, .source = 3, .step_words = Am_Full}, 1, 2.5e-6, 1000000},
      {"AM by D1 low", {.kind = 2, .source = 3, .step_words = Am_Full}, -1, 2.5e-6, 500000},
      {"AM by D1 high, inverted", {.kind = 2, .source = 3, .inverted = true, .step_words = Am_Full}, 1, 2.5e-6, 500000},
      {"AM by A1: 25 % a division", {.kind = 2, .source = 1, .step_words = 4 * Am_Full}, 2, 2.5e-6, 875000},
      {"SUM by A2: 25 % a division", {.kind = 5, .source = 2, .step_words = 4 * 32767.75}, 2, 2.5e-6, 875000},
      {"PM by A1: a quarter turn a division", {.kind = 4, .source = 1, .step_words = 500 * 0.01 * 13107.2}, 1, 0, 1000000},
      {"PM by A1, the other way", {.kind = 4, .source = 1, .step_words = 500 * 0.01 * 13107.2}, -1, 0, 0},
      {"AM by the pulse train, high", {.kind = 2, .source = 7, .step_words = Am_Full, .period_ticks = 2000, .width_ticks = 1000}, 0, 2.5e-6, 1000000},
      {"AM by the pulse train, low", {.kind = 2, .source = 7, .step_words = Am_Full, .period_ticks = 2000, .width_ticks = 1000}, 0, 7.5e-6, 500000},
      {"FM by an input: none", {.kind = 3, .source = 1, .step_words = 6714}, 3, 2.5e-6, 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gen_Setup s = c.setup;
    s.f0 = 100e3;
    const sim::Dds_Generator g(Regs(s), std::numeric_limits<double>::infinity(),
                               [&c](double) { return c.input; });
    EXPECT_NEAR(g.Output_uV(c.t), c.uv, 100);
  }
}

}  // namespace
