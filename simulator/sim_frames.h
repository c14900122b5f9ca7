// The simulated instrument's inputs and the data frames it captures from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim_lcmeter.h"
#include "sim_loads.h"

namespace sim {

class Awg_Player;

// What is connected to the inputs by default (documented in README.md).
constexpr double A1_Freq_Hz = 1000.0;
constexpr double A1_Ampl_uV = 1000000.0;  // 1 V amplitude (2 Vpp)
constexpr double A2_Freq_Hz = 1000.0;
constexpr double A2_Ampl_uV = 500000.0;   // 0.5 V amplitude, a quarter turn behind A1
constexpr double Logic_Count_Hz = 16000.0;  // D4..D1 count up at this rate: D1 8 kHz ... D4 1 kHz
// The count starts this long after time 0, so that no logic edge falls on a sampling instant.
constexpr double Logic_Phase_Seconds = 14.8187655e-6;

// A serial (RS232) line on D1 in place of the counter's lowest bit: the words back to back,
// then three words' time idle (high), over and over from time Logic_Phase_Seconds.
struct Uart_Line {
  double baud = 0;  // 0: no serial line
  int data_bits = 8;
  char parity = 'N';  // 'N', 'E' or 'O'
  int stop_bits = 1;
  struct Word {
    uint32_t value = 0;
    bool bad_parity = false;  // the parity bit sent wrong
    bool low_stop = false;    // the (first) stop bit sent low
  };
  std::vector<Word> words;
  // Seconds of one word with its start, parity and stop bits.
  double Word_Seconds() const { return (1 + data_bits + (parity != 'N') + stop_bits) / baud; }
};

// What the analyser's receiver measures at the sweep frequency f (Hz): by default a 50 ohm
// termination, a passive load (the antenna analyser reads 50 ohms; the network analyser, whose
// receiver then reads the bridge, a flat line near its 0 dB with its own start settings).
struct Analyser_Response {
  enum class Kind { Through, Low_Pass, Open, Short, Model } kind = Kind::Model;
  double corner_hz = 1e6;  // Low_Pass: 1 / (1 + j f / corner)
  Load_Model model = Termination();  // Model: a known load, whose reflection against 50 ohms
                                     // the antenna analyser reads, or a network (sim_loads.h)
  bool front_end = false;  // the front end adds its own errors (sim_frontend.h)
};

struct Inputs {
  double a1_freq_hz = A1_Freq_Hz;
  bool analog_open = false;  // nothing is connected to A1 and A2: both read 0 V
  Uart_Line uart;
  Analyser_Response analyser;
  Lc_Setup lc;  // the LC meter's circuit on A1, when switched on
  std::string analyser_file;  // names what is connected to the analyser, read at each frame
  // The system calibration's test cable: the generator's output on A1, A2 and D1..D4 (sim_adc.h),
  // plugged in for good or while the file says so.
  bool test_cable = false;
  std::string test_cable_file;
};

struct Calibration_Model;  // sim_calibration.h

// Register_Space (0xFF00..0xFF9F as the last settings packets left it) comes with sim_lcmeter.h.

// The capture of one frame.
struct Capture {
  const Register_Space* regs = nullptr;
  uint16_t device_type = 0;
  double nominal_time = 0;  // seconds since the instrument started: when capture may begin
  double run_start = 0;     // when the current settings took effect (roll records start there)
  const Inputs* inputs = nullptr;  // nullptr: the defaults
  // A triggered or free-running record leaves the instrument rotated: its ring write pointer
  // moves on from frame to frame (frame_number counts the frames built).
  bool rotate = false;
  uint32_t frame_number = 0;
  // The front ends' zero relation (nullptr: the ideal instrument) and the unloaded supply word
  // it depends on.
  const Calibration_Model* calibration = nullptr;
  uint16_t vcc_raw = 49648;
  // The program generator while it runs; with 0xFF41 bit 7 its output replaces A2's input.
  const Awg_Player* awg = nullptr;
};

// Builds the frame the registers ask for, preamble and start byte included, captured at or
// after `nominal_time`. Empty when nothing is to be sent: the record length is 0 or beyond the
// instrument's memory, or the trigger found no event and auto trigger is off.
//
// An analyser frame (0xFF04 bit 2, with high-resolution pairs) carries one sweep point per pair:
// the receiver's in-phase and quadrature words, 20-bit offset binary, in A1's and A2's bytes and
// their four low bits on D1/D3 and D2/D4.
std::vector<uint8_t> Build_Data_Frame(const Capture& c);

// Seconds one frame of these settings takes to capture (at least the record's length in time).
double Record_Seconds(const Register_Space& regs);

// Frequency of the signal on a frequency-meter source (0xFF30 bits 0-3); 0 when none. `awg`: the
// program generator while it runs.
double Source_Freq_Hz(const Register_Space& regs, int source, const Inputs& inputs,
                      const Awg_Player* awg = nullptr);

// The frequency of sweep point p of an analyser frame of these settings.
double Sweep_Point_Hz(const Register_Space& regs, int64_t p);

// Makes a complete data frame (preamble to CRC) inconsistent with itself while its CRC still
// checks, in one of four ways picked by `choice`: a ring write pointer beyond the record, a
// ring position beyond it, a record length that disagrees with the frame's size, or a channel
// mask that does. `value` picks the wrong number. False when the frame is too short to hold a
// trailer or has no samples.
bool Garble_Frame(std::vector<uint8_t>& frame, uint32_t choice, uint32_t value);

}  // namespace sim
