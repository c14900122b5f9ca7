// The instrument's signal generator as the settings registers set it up (block 4): a tone of one
// of five waveforms or noise, a sweep, a pulse train, or a tone modulated in amplitude,
// frequency or phase or summed with a second signal; scaled by the amplitude (0xFF7E) and moved
// by the DC level (0xFF63). With 0xFF41 bit 7 its output replaces A2's input. How the simulator
// reads each register is in README.md.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "sim_lcmeter.h"  // Register_Space

namespace sim {

// An input as a modulating source at time t: A1 and A2 in divisions of their range, D1..D4 as
// -1 (low) or 1 (high).
using Modulating_Input = std::function<double(double)>;

class Dds_Generator {
 public:
  // `sweep_start`: when a sweep leaves its start frequency (the record's trigger point); before
  // it the generator holds the start frequency. Infinity: the start frequency throughout.
  // `input`: the source 0xFF70 bits 3-6 name when it is one of the inputs (none: they give 0).
  explicit Dds_Generator(const Register_Space& regs,
                         double sweep_start = std::numeric_limits<double>::infinity(),
                         Modulating_Input input = {});

  // Whether the registers have the generator on: off leaves a constant waveform and modulation
  // (0xFF71 = 45) with no amplitude and no DC level.
  static bool On(const Register_Space& regs);

  // The output in microvolts at instrument time t (seconds).
  double Output_uV(double t) const;
  // The first time at or after `from` at which the output passes `uv` the given way (rising:
  // from below to at or above); negative when it does not within a few of its periods.
  double Crossing(double from, double uv, bool rising) const;
  // The frequency a counter reads on the output: the tone's (the start of a sweep), the pulse
  // train's; 0 for noise and a constant output.
  double Frequency_Hz() const;

 private:
  // The carrier's phase in turns at t (the sweep's chirp and the frequency or phase
  // modulation included), and the modulating signal at t (-1..1; 0 when nothing modulates).
  double Phase(double t) const;
  double Modulating(double t) const;
  // The output as a fraction of the amplitude (0: the bottom, 1: the top).
  double Unit(double t) const;

  // 1 when the pulse train is high at t.
  bool Pulse_High(double t) const;

  int kind_ = 0, wave_ = 5, mod_wave_ = 5, source_ = 0;
  bool inverted_ = false;
  Modulating_Input input_;
  double f0_ = 0, fm_ = 0;          // carrier and modulating frequency, Hz
  double sweep_rate_ = 0;           // Hz per second while sweeping
  double sweep_start_ = 0, sweep_seconds_ = 0;
  double depth_ = 0;                // AM depth, SUM level (fractions), FM deviation (Hz), PM index (turns)
  double period_ = 0, width_ = 0;   // pulse train, seconds
  double ampl_uV_ = 0, offset_uV_ = 0;
};

}  // namespace sim
