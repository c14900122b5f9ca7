#include "sim_frontend.h"

#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "sim_frames.h"

namespace sim {
namespace {

using C = std::complex<double>;
constexpr double Two_Pi = 2 * std::numbers::pi;

// A delay of `seconds` at f.
C Delay(double f_hz, double seconds) { return std::polar(1.0, -Two_Pi * f_hz * seconds); }

// The comma-separated fields of a connection's text.
std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  if (fields.empty()) fields.emplace_back();
  return fields;
}

}  // namespace

Reflection_Terms Front_End_Reflection_Terms(double f_hz) {
  Reflection_Terms t;
  t.e00 = 0.08 * (1 + f_hz / 50e6) * std::conj(Delay(f_hz, 1.2e-9));
  t.e11 = 0.10 * (1 + f_hz / 200e6) * Delay(f_hz, 2e-9);
  t.e01 = 0.85 / C(1, f_hz / 250e6) * Delay(f_hz, 3e-9);
  return t;
}

C Front_End_Response(double f_hz) { return 0.8 / C(1, f_hz / 80e6) * Delay(f_hz, 4e-9); }

C Front_End_Reflection(bool real, C gamma, double f_hz) {
  if (!real) return gamma;
  const Reflection_Terms t = Front_End_Reflection_Terms(f_hz);
  return t.e00 + t.e01 * gamma / (1.0 - t.e11 * gamma);
}

C Front_End_Transfer(bool real, C h, double f_hz) { return real ? h * Front_End_Response(f_hz) : h; }

bool Parse_Analyser(const std::string& text, Analyser_Response& out) {
  const std::vector<std::string> parts = Fields(text);
  const auto number = [&](size_t i, double fallback) {
    if (i >= parts.size()) return fallback;
    char* end = nullptr;
    const double x = std::strtod(parts[i].c_str(), &end);
    return *end || !(x >= 0) ? fallback : x;
  };
  Analyser_Response a;
  const std::string& kind = parts[0];
  if (kind == "through") {
    a.kind = Analyser_Response::Kind::Through;
  } else if (kind == "lowpass") {
    a.kind = Analyser_Response::Kind::Low_Pass;
    a.corner_hz = number(1, 1e6);
    if (!(a.corner_hz > 0)) a.corner_hz = 1e6;
  } else if (kind == "open") {
    a.kind = Analyser_Response::Kind::Open;
  } else if (kind == "short") {
    a.kind = Analyser_Response::Kind::Short;
  } else if (Parse_Load(parts, a.model)) {  // the known loads and networks of sim_loads.h
    a.kind = Analyser_Response::Kind::Model;
  } else {
    return false;
  }
  a.front_end = out.front_end;
  out = a;
  return true;
}

Analyser_Response Connected_Analyser(const Analyser_Response& fixed, const std::string& file) {
  if (file.empty()) return fixed;
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return fixed;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  Analyser_Response a = fixed;
  return Parse_Analyser(line, a) ? a : fixed;
}

}  // namespace sim
