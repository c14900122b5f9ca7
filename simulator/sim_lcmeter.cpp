#include "sim_lcmeter.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "acquisition/register_image.h"

namespace sim {
namespace {

constexpr double Two_Pi = 2 * std::numbers::pi;
constexpr double A1_Input_Ohms = 1e6;
constexpr double Dds_Clock_Hz = 4e8;
constexpr double Dds_Turn = 281474976710656.0;  // 2^48

bool Parse_Value(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  const std::string suffix(end);
  if (end == text.c_str()) return false;
  if (suffix == "p") v *= 1e-12;
  else if (suffix == "n") v *= 1e-9;
  else if (suffix == "u") v *= 1e-6;
  else if (suffix == "m") v *= 1e-3;
  else if (suffix == "k") v *= 1e3;
  else if (suffix == "M") v *= 1e6;
  else if (!suffix.empty()) return false;
  if (!std::isfinite(v) || v < 0) return false;
  out = v;
  return true;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    const size_t a = part.find_first_not_of(" \t\r\n");
    const size_t b = part.find_last_not_of(" \t\r\n");
    parts.push_back(a == std::string::npos ? "" : part.substr(a, b - a + 1));
  }
  return parts;
}

Lc_Setup From_File(const Lc_Setup& s) {
  Lc_Setup open;
  open.part = Lc_Setup::Part::Open;
  std::ifstream in(s.file);
  std::string text;
  if (!in || !std::getline(in, text)) return open;
  Lc_Setup read;
  return Parse_Lc_Setup(text, read) ? read : open;
}

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

bool Parse_Lc_Setup(const std::string& text, Lc_Setup& out) {
  const std::vector<std::string> parts = Split(text);
  if (parts.empty()) return false;
  Lc_Setup s;
  size_t next = 1;
  const std::string& kind = parts[0];
  if (kind == "open") {
    s.part = Lc_Setup::Part::Open;
  } else if (kind == "r" || kind == "l" || kind == "c") {
    s.part = kind == "r" ? Lc_Setup::Part::R : kind == "l" ? Lc_Setup::Part::L : Lc_Setup::Part::C;
    if (parts.size() < 2 || !Parse_Value(parts[1], s.value) || s.value <= 0) return false;
    next = 2;
  } else {
    return false;
  }
  for (size_t i = next; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.rfind("rg=", 0) == 0) {
      if (!Parse_Value(p.substr(3), s.source_ohms)) return false;
    } else if (p.rfind("cin=", 0) == 0) {
      if (!Parse_Value(p.substr(4), s.input_farads)) return false;
    } else {
      return false;
    }
  }
  out = s;
  return true;
}

Lc_Setup Read_Lc_Setup(const char* env) {
  Lc_Setup s;
  if (!env || !*env) return s;
  if (env[0] == '@') {
    s.part = Lc_Setup::Part::Open;
    s.file = env + 1;
    return s;
  }
  Parse_Lc_Setup(env, s);
  return s;
}

std::complex<double> Lc_Transfer(const Lc_Setup& s, double f) {
  using C = std::complex<double>;
  const double w = Two_Pi * f;
  // A1's input: 1 MOhm with its capacitance.
  C y = 1 / A1_Input_Ohms + C(0, w * s.input_farads);
  switch (s.part) {
    case Lc_Setup::Part::R: y += 1 / s.value; break;
    case Lc_Setup::Part::L: y += w > 0 ? 1.0 / C(0, w * s.value) : C(1e30, 0); break;
    case Lc_Setup::Part::C: y += C(0, w * s.value); break;
    default: break;
  }
  const C z = 1.0 / y;
  return z / (s.source_ohms + z);
}

Lc_Signal::Lc_Signal(const Lc_Setup& setup, const Register_Space& r, double origin) {
  if (setup.part == Lc_Setup::Part::Off) return;
  const Lc_Setup s = setup.file.empty() ? setup : From_File(setup);
  active_ = true;
  dither_ = Reg_Read(r.data(), Reg_Options) & 1;
  const uint64_t word = Reg_Read(r.data(), Reg_DDS_Start);
  const bool sine = (Reg_Read(r.data(), Reg_Gen_Mode) & 7) == 0 && (Reg_Read(r.data(), Reg_Gen_Wave) & 7) == 0;
  if (!sine || word == 0) return;  // no sine on the output: A1 sees 0 V
  const double f = static_cast<double>(word) * Dds_Clock_Hz / Dds_Turn;
  const std::complex<double> h = Lc_Transfer(s, f);
  peak_uV_ = static_cast<double>(Reg_Read(r.data(), Reg_Gen_Ampl_mV)) * 500 * std::abs(h);
  omega_ = Two_Pi * f;
  // The accumulator at the frame's first sample, as the trailer reports it.
  const auto clocks = static_cast<unsigned __int128>(std::max(0.0, origin) * Dds_Clock_Hz);
  const unsigned __int128 acc = (word * clocks) & ((static_cast<unsigned __int128>(1) << 48) - 1);
  t0_ = origin;
  phase0_ = Two_Pi * static_cast<double>(acc) / Dds_Turn + std::arg(h);
}

double Lc_Signal::Dither_Codes(double t) const {
  if (!dither_) return 0;
  const uint64_t h = Mix(std::bit_cast<uint64_t>(t));
  const double a = static_cast<double>(h & 0xFFFFFFFF) / 4294967296.0;
  const double b = static_cast<double>(h >> 32) / 4294967296.0;
  return (a + b - 1) * 256;
}

double Lc_Signal::A1_uV(double t) const {
  if (peak_uV_ == 0) return 0;
  return peak_uV_ * std::sin(phase0_ + omega_ * (t - t0_));
}

}  // namespace sim
