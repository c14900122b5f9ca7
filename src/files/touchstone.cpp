#include "files/touchstone.h"

#include <charconv>
#include <cmath>

#include "display/analyser_maths.h"

namespace {

std::string Number(double v, int precision) {
  char text[40];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, precision).ptr;
  return std::string(text, end);
}

// Only printable ASCII is allowed in the file: any other character (of UTF-8 text) becomes "?".
std::string Ascii(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) == 0x80) continue;  // the rest of a character already written
    out += b < 0x20 || b > 0x7E ? '?' : c;
  }
  return out;
}

// S11 of a point against z0, from the impedance the screen shows. G = 1 has no finite impedance:
// an open reflects fully.
Complex S11(Complex g, double z0) {
  if (g.re == 1 && g.im == 0) return Complex(1, 0);
  return AA_Point_Values(g, z0, 0).gamma;
}

}  // namespace

std::string Encode_Touchstone(const std::vector<Sweep_Row>& rows, double z0, const Export_Origin& origin,
                              const std::string& calibration) {
  const std::string z0_text = Number(z0, 12);
  std::string s;
  s += "! " + Ascii(origin.program) + ", antenna analyser sweep\r\n";
  s += "! Model: " + Ascii(origin.model) + "\r\n";
  s += "! Date: " + Ascii(origin.date) + "\r\n";
  s += "! Calibration: " + Ascii(calibration) + "\r\n";
  s += "! S11 = (Z - Z0) / (Z + Z0) of the impedance on show, Z0 = " + z0_text + " ohm\r\n";
  s += "# Hz S RI R " + z0_text + "\r\n";
  s.reserve(s.size() + rows.size() * 48);
  bool first = true;
  double last_f = 0;  // as written
  for (const Sweep_Row& row : rows) {
    const std::string f = Number(row.f_hz, 12);
    double written = 0;
    std::from_chars(f.data(), f.data() + f.size(), written);
    if (!std::isfinite(row.f_hz) || (!first && !(written > last_f))) continue;
    const Complex s11 = S11(row.value, z0);
    if (s11.Is_NaN()) continue;
    s += f + " " + Number(s11.re, 9) + " " + Number(s11.im, 9) + "\r\n";
    first = false;
    last_f = written;
  }
  return s;
}
