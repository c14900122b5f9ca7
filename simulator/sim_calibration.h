// What the instrument's calibration corrects, as the simulated instrument models it: where each
// analog channel's zero lies for an offset-DAC code, input range and supply voltage; how the
// generator's load pulls the supply down; the converter's dither; the reference oscillator's
// error, which the frequency-adjust DAC pulls; and the memory that keeps the two calibration
// records across a power cycle.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim_adc.h"
#include "sim_frames.h"

namespace sim {

// The channels' front ends and the reference oscillator. The defaults are an ideal instrument:
// its zero relation is exactly the one the default zero calibration record describes, so an
// instrument that was never calibrated shows its traces where the program puts them.
struct Calibration_Model {
  // Per channel (A1, A2): the zero's distance in sample codes from the ideal one where the
  // ideal one is 32768, the factor on the ideal codes per DAC step, and the zero's drift in
  // sample codes per raw supply unit that the supply lies above its unloaded level.
  std::array<double, 2> offset_codes{0, 0};
  std::array<double, 2> slope_factor{1, 1};
  std::array<double, 2> supply_codes_per_raw{0, 0};
  // Raw supply units the generator pulls the supply down per millivolt of its amplitude.
  double sag_raw_per_mV = 0;
  // Error of the reference oscillator in ppm at the middle adjust code (32768).
  double ref_ppm = 0;
  // The converter dithers when 0xFF42 bit 0 asks for it (the ideal instrument never does, so
  // its samples are the input's nearest codes).
  bool dither = false;
  // The converter cores, the dither tone and the logic thresholds that the system calibration
  // trims (sim_adc.h); the defaults are ideal.
  Adc_Model converters;
};

// The uncalibrated instrument of KORVIX_SIM_ZERO=model (values in README.md).
Calibration_Model Modelled_Zero_Errors();

// The raw supply word the instrument measures: the unloaded word, less the generator's load
// while the generator runs (0xFF71 not the "off" waveform and a non-zero amplitude).
uint16_t Supply_Raw(const Register_Space& r, const Calibration_Model& m, uint16_t unloaded);

// The sample code (before any digital gain) at which channel ch (0 A1, 1 A2) reads 0 V, from
// its offset-DAC code, its range code and the supply: the range's ideal line, with the
// channel's errors, the supply drift and the
// instrument's own compensation of it by the supply-correction register (0xFF24/0xFF25:
// DAC steps per 256 raw supply units below the unloaded supply).
double Zero_Code(const Register_Space& r, const Calibration_Model& m, int ch, uint16_t unloaded);

// The offset trim of converter core `core` (0 or 1) of channel ch, in sample codes: the trim
// register (0xFF52/0xFF53 for A1, 0xFF56/0xFF57 for A2, signed) times Offset_Trim_Step. The
// zero shifts of the zero record reach the instrument through these registers.
constexpr double Offset_Trim_Step = 32;
double Offset_Trim_Codes(const Register_Space& r, int ch, int core);

// The converter's dither (0xFF42 bit 0): a value uniform in [-128, 128) codes, half an 8-bit
// step either way, added before the converter rounds to its 8-bit code, so the mean of many
// samples is the input's true level. Deterministic in its arguments.
double Dither_Codes(uint32_t frame, int ch, int64_t sample);

// The reference oscillator's error in ppm: the model's own error plus the pull of the adjust
// DAC (0xFF4E), 3 ppm per 8192 codes about 32768, the curve the default system calibration
// record describes.
double Reference_Error_Ppm(const Register_Space& r, const Calibration_Model& m);

// The instrument's calibration memory: the zero and the system record (64 bytes each) kept in a
// file (KORVIX_SIM_FLASH), so that they survive the program's restart. An empty path keeps
// nothing. Load is false, with the records unchanged, when the file is missing or not 128
// bytes long; Save writes a temporary file and renames it over the old one.
bool Load_Calibration_Memory(const std::string& path, std::array<uint8_t, 64>& zero,
                             std::array<uint8_t, 64>& sys);
bool Save_Calibration_Memory(const std::string& path, const std::array<uint8_t, 64>& zero,
                             const std::array<uint8_t, 64>& sys);

}  // namespace sim
