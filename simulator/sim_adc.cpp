#include "sim_adc.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "acquisition/register_image.h"

namespace sim {
namespace {

constexpr double Two_Pi = 2 * std::numbers::pi;

uint8_t Byte(const Register_Space& r, uint16_t address) { return r[address - 0xFF00]; }

}  // namespace

Adc_Model Modelled_Adc_Errors() {
  Adc_Model m;
  m.gain_trims = true;
  m.gain_error = {{{0.015, -0.021}, {0.008, -0.012}}};
  m.offset_codes = {{{300, -250}, {-150, 190}}};
  m.dither_codes = 600;
  m.dither_amp = {152, 133};
  m.dither_phase = 169;
  m.dither_rc = {2, 2};
  m.thresh_error = {0.005, -0.01, 0, 0};
  m.thresh_offset_v = {0, 0.02, 0.03, -0.04};
  return m;
}

double Core_Gain(const Register_Space& r, const Adc_Model& m, int ch, int core) {
  if (!m.gain_trims) return 1;
  const uint8_t trim = Byte(r, static_cast<uint16_t>((ch == 0 ? 0xFF50 : 0xFF54) + core));
  return (512.0 + trim) / 640.0 * (1 + m.gain_error[static_cast<size_t>(ch)][static_cast<size_t>(core)]);
}

double Core_Offset_Codes(const Adc_Model& m, int ch, int core) {
  return m.offset_codes[static_cast<size_t>(ch)][static_cast<size_t>(core)];
}

double Dither_Residual_Codes(const Register_Space& r, const Adc_Model& m, int ch, double t) {
  if (m.dither_codes == 0 || !(Reg_Read(r.data(), Reg_Options) & 0x01)) return 0;
  const size_t c = static_cast<size_t>(ch);
  const int amp = Byte(r, ch == 0 ? 0xFF58 : 0xFF5B);
  const int rc = Byte(r, ch == 0 ? 0xFF59 : 0xFF5C) & 3;
  const int phase = ch == 0 ? Byte(r, 0xFF5A) - m.dither_phase : 0;
  const double scale = static_cast<double>(amp) / m.dither_amp[c] / (1 + std::abs(rc - m.dither_rc[c]));
  const double w = Two_Pi * Dither_Hz * t;
  return m.dither_codes * (std::sin(w) - scale * std::sin(w + Two_Pi * phase / 256));
}

double Logic_Threshold_uV(const Register_Space& r, const Adc_Model& m, int d) {
  const double code = static_cast<double>(Reg_Read(r.data(), d < 3 ? Reg_D_Thresh_1 : Reg_D_Thresh_2));
  const size_t i = static_cast<size_t>(d);
  return (code * 3.3 / 65536 * 4 * (1 + m.thresh_error[i]) + m.thresh_offset_v[i]) * 1e6;
}

double Cable_Analog_uV(const Register_Space& r, const Dds_Generator* g, double t) {
  const double level = (static_cast<double>(Reg_Read(r.data(), Reg_Gen_Level_Code)) - 32768) * 2.7e6 / 24576;
  if (!g) return level;
  return level + g->Output_uV(t) - static_cast<double>(Reg_Read(r.data(), Reg_Gen_Ampl_mV)) * 500;
}

double Cable_Logic_uV(const Register_Space& r, const Dds_Generator* g, double t) {
  return Cable_Analog_uV(r, g, t) + (g ? static_cast<double>(Reg_Read(r.data(), Reg_Gen_Ampl_mV)) * 500 : 0);
}

bool Test_Cable_Connected(bool fixed, const std::string& file) {
  if (file.empty()) return fixed;
  std::ifstream in(file);
  std::string line;
  return in && std::getline(in, line) && line.rfind('1', 0) == 0;
}

}  // namespace sim
