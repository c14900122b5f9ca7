#include "sim_loads.h"

#include <cstdlib>
#include <numbers>

namespace sim {

bool Parse_Load(const std::vector<std::string>& f, Load_Model& model) {
  if (f.empty()) return false;
  const auto number = [&](size_t i, double fallback) {
    if (i >= f.size() || f[i].empty()) return fallback;
    char* end = nullptr;
    const double x = std::strtod(f[i].c_str(), &end);
    return *end || !(x >= 0) ? fallback : x;
  };
  Load_Model m;
  if (f[0] == "rlc") {
    m.kind = Load_Model::Kind::Series_RLC;
    m.ohms = number(1, 50);
    m.henries = number(2, 0);
    m.farads = number(3, 0);
  } else if (f[0] == "load") {  // a resistance with a capacitance in series: an RLC without the L
    m.kind = Load_Model::Kind::Series_RLC;
    m.ohms = number(1, 50);
    m.farads = number(2, 0);
  } else if (f[0] == "bandpass") {
    m.kind = Load_Model::Kind::Band_Pass;
    m.centre_hz = number(1, 1e6);
    if (!(m.centre_hz > 0)) m.centre_hz = 1e6;
    m.q = number(2, 1);
    m.gain = number(3, 1);
  } else {
    return false;
  }
  model = m;
  return true;
}

bool Load_Transfer(const Load_Model& m, double f, std::complex<double>& h) {
  if (m.kind != Load_Model::Kind::Band_Pass) return false;
  h = f > 0 ? m.gain / std::complex<double>(1, m.q * (f / m.centre_hz - m.centre_hz / f)) : 0;
  return true;
}

bool Load_Reflection(const Load_Model& m, double f, std::complex<double>& gamma) {
  if (m.kind != Load_Model::Kind::Series_RLC) return false;
  const double w = 2 * std::numbers::pi * f;
  if (m.farads > 0 && !(w > 0)) {  // a capacitor at DC: open
    gamma = 1;
    return true;
  }
  std::complex<double> z(m.ohms, w * m.henries);
  if (m.farads > 0) z += 1.0 / std::complex<double>(0, w * m.farads);
  gamma = (z - 50.0) / (z + 50.0);
  return true;
}

}  // namespace sim
