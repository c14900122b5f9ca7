// The simulated instrument's inputs and the data frames it captures from them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

// What is connected to the inputs (documented in README.md).
constexpr double A1_Freq_Hz = 1000.0;
constexpr double A1_Ampl_uV = 1000000.0;  // 1 V amplitude (2 Vpp)
constexpr double A2_Freq_Hz = 1000.0;
constexpr double A2_Ampl_uV = 500000.0;   // 0.5 V amplitude, a quarter turn behind A1
constexpr double Logic_Count_Hz = 16000.0;  // D4..D1 count up at this rate: D1 8 kHz ... D4 1 kHz
// The count starts this long after time 0, so that no logic edge falls on a sampling instant.
constexpr double Logic_Phase_Seconds = 14.8187655e-6;

// Register space 0xFF00..0xFF9F as the last settings packets left it.
using Register_Space = std::array<uint8_t, 160>;

// The capture of one frame.
struct Capture {
  const Register_Space* regs = nullptr;
  uint16_t device_type = 0;
  double nominal_time = 0;  // seconds since the instrument started: when capture may begin
  double run_start = 0;     // when the current settings took effect (roll records start there)
};

// Builds the frame the registers ask for, preamble and start byte included, captured at or
// after `nominal_time`. Empty when nothing is to be sent: the record length is 0 or beyond the
// instrument's memory, or the trigger found no event and auto trigger is off.
std::vector<uint8_t> Build_Data_Frame(const Capture& c);

// Seconds one frame of these settings takes to capture (at least the record's length in time).
double Record_Seconds(const Register_Space& regs);

// Frequency of the signal on a frequency-meter source (0xFF30 bits 0-3); 0 when none.
double Source_Freq_Hz(const Register_Space& regs, int source);

}  // namespace sim
