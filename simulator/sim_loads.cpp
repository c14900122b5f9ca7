#include "sim_loads.h"

#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace sim {
namespace {

std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    fields.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace

bool Parse_Load(std::string_view text, Load_Model& model) {
  const std::vector<std::string> f = Fields(text);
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
  } else if (f[0] == "open") {
    m.kind = Load_Model::Kind::Open;
  } else if (f[0] == "short") {
    m.kind = Load_Model::Kind::Short;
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
  if (!(f > 0)) {
    h = 0;
    return true;
  }
  h = m.gain / std::complex<double>(1, m.q * (f / m.centre_hz - m.centre_hz / f));
  return true;
}

bool Load_Reflection(const Load_Model& m, double f, std::complex<double>& gamma) {
  using C = std::complex<double>;
  switch (m.kind) {
    case Load_Model::Kind::Open: gamma = 1; return true;
    case Load_Model::Kind::Short: gamma = -1; return true;
    case Load_Model::Kind::Series_RLC: {
      const double w = 2 * std::numbers::pi * f;
      if (m.farads > 0 && !(w > 0)) {  // a capacitor at DC: open
        gamma = 1;
        return true;
      }
      C z(m.ohms, w * m.henries);
      if (m.farads > 0) z += 1.0 / C(0, w * m.farads);
      gamma = (z - 50.0) / (z + 50.0);
      return true;
    }
    default: return false;
  }
}

}  // namespace sim
