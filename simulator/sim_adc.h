// The converter and what the system calibration trims, as the simulated instrument models it:
// the rounding of a level to the converter's codes, the two interleaved converter cores of each analog channel with their gain and offset errors, the
// dither and its compensation, the logic inputs' thresholds, and the test cable of the system
// calibration that carries the generator's output to A1, A2 and the logic inputs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "sim_generator.h"
#include "sim_lcmeter.h"  // Register_Space

namespace sim {

struct Adc_Model {
  // The gain trims act: a core's gain is (512 + gain trim) / 640 times (1 + its error), so the
  // middle trim 128 gives the ideal gain. Off (the ideal instrument): every core's gain is 1.
  bool gain_trims = false;
  // Per channel (A1, A2) and core (0: odd samples, 1: even samples): the core's gain error
  // (relative) and its offset in sample codes.
  std::array<std::array<double, 2>, 2> gain_error{};
  std::array<std::array<double, 2>, 2> offset_codes{};
  // The dither (0xFF42 bit 0): a tone of this many codes at Dither_Hz that the instrument
  // subtracts again, scaled by its amplitude trim against the ideal one and shifted by its phase
  // trim against the ideal one (A1 only; 256 steps a turn); an RC trim other than the ideal one
  // halves the compensation per step away. 0: no dither tone.
  double dither_codes = 0;
  std::array<int, 2> dither_amp{140, 140};
  int dither_phase = 176;
  std::array<int, 2> dither_rc{2, 2};
  // The logic inputs' thresholds: a relative error and an offset in volts per input.
  std::array<double, 4> thresh_error{};
  std::array<double, 4> thresh_offset_v{};
};

constexpr double Dither_Hz = 3.125e6;

// The converter's code for a level of `code` on the 16-bit scale of the sample words: the
// nearest code of `bits` bits (8 for a plain sample, 16 for a word of high resolution), a level
// half way between two codes taking the upper one, clipped to 0 .. 2^bits - 1.
inline int Converter_Code(double code, int bits) {
  const double nearest = std::floor(code / static_cast<double>(1 << (16 - bits)) + 0.5);
  if (!(nearest > 0)) return 0;  // below the range, or not a number
  return static_cast<int>(std::min(nearest, static_cast<double>((1 << bits) - 1)));
}

// The uncalibrated instrument of KORVIX_SIM_ADC=model (values in README.md).
Adc_Model Modelled_Adc_Errors();

// The gain factor and the offset (codes, before the trim registers' own offset steps) of core
// `core` of channel ch (0 A1, 1 A2), from the gain trim registers 0xFF50/0xFF51 (A1) and
// 0xFF54/0xFF55 (A2).
double Core_Gain(const Register_Space& r, const Adc_Model& m, int ch, int core);
double Core_Offset_Codes(const Adc_Model& m, int ch, int core);

// What the dither leaves in channel ch's samples at time t, in codes (0 while 0xFF42 bit 0 is
// clear): the tone less its compensation by the dither trims (0xFF58..0xFF5C).
double Dither_Residual_Codes(const Register_Space& r, const Adc_Model& m, int ch, double t);

// Logic input d's (0..3) threshold in microvolts: the threshold DAC (0xFF48 for D1..D3, 0xFF4A for
// D4) sees a quarter of the input against its 3.3 V full scale.
double Logic_Threshold_uV(const Register_Space& r, const Adc_Model& m, int d);

// What the test cable carries to A1 and A2 at time t, in microvolts: the generator's level DAC
// (0xFF4C) on the line of the default system record (2.7 V per 24576 codes about 32768), plus
// the generator's waveform (`g`, nullptr while it is off) centred on that level. The logic
// inputs see it lifted by half the amplitude (0xFF7E), so that a sine on the middle level swings
// between 0 V and the amplitude.
double Cable_Analog_uV(const Register_Space& r, const Dds_Generator* g, double t);
double Cable_Logic_uV(const Register_Space& r, const Dds_Generator* g, double t);

// Whether the test cable is plugged in: `fixed`, or while `file` is named, whether its first
// line reads 1 (read again at every call, so that the cable can be plugged in and out while the
// instrument runs; a missing file: not plugged in).
bool Test_Cable_Connected(bool fixed, const std::string& file);

}  // namespace sim
