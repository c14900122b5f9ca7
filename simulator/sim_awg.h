// The instrument's program generator (arbitrary-waveform mode): the 2048-word program that the
// host uploads to 0xA000..0xAFFF, run from address 0 when the host starts it, stepping at the
// step time of 0xFF94. What each command does is the simulator's own reading (README.md).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim_frames.h"

namespace sim {

class Awg_Player {
 public:
  // Runs the program in `memory` (2048 little-endian words) from address 0 at instrument time
  // `start` until its output repeats, and keeps that output as runs of steps.
  void Start(const uint8_t* memory, double start);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }

  // The output level (0..4095) at instrument time t; 0 before the start.
  int Level_At(const Register_Space& regs, double t) const;
  // The output in microvolts at time t: the level scaled by the amplitude (0xFF7E) and moved by
  // the DC level (0xFF63).
  double Output_uV(const Register_Space& regs, double t) const;
  double Level_uV(const Register_Space& regs, int level) const;
  // The first time at or after `from` at which the output steps across `uv` the given way
  // (rising: from below to at or above); negative when it never does.
  double Crossing(const Register_Space& regs, double from, double uv, bool rising) const;
  // The repetition rate of the output; 0 when it does not repeat (it ends on one level).
  double Repeat_Hz(const Register_Space& regs) const;

  // Steps of one repetition of the output (0: it ends on one level).
  int64_t Cycle_Steps() const { return cycle_steps_; }

 private:
  struct Run {
    int64_t start;  // first step, counted from the part's beginning
    uint16_t level;
  };
  // The level over step s (counted from the start); -1 before the first step.
  int Level_Of_Step(int64_t s) const;

  bool running_ = false;
  double start_ = 0;
  std::vector<Run> prefix_, cycle_;
  int64_t prefix_steps_ = 0, cycle_steps_ = 0;
  uint16_t final_level_ = 0;
};

}  // namespace sim
