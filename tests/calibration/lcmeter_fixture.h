// Helpers of the LC meter's tests.
#pragma once

#include <cmath>
#include <string>

namespace lc_test {

// The value a result text such as "C = 100 nF" or "L = 9.98 uH      Rs = 1.00 Ohm" shows for
// `name`, in base units; NaN when the text has no "<name> = <number> <prefix><unit>".
inline double Shown_Value(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + " = ");
  if (at == std::string::npos) return NAN;
  std::string number = text.substr(at + name.size() + 3);
  for (char& c : number)
    if (c == ',') c = '.';
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(number, &used);
  } catch (...) {
    return NAN;
  }
  const std::string rest = number.substr(used);
  if (rest.size() < 3 || rest[0] != ' ') return NAN;
  switch (rest[1]) {
    case 'p': return v * 1e-12;
    case 'n': return v * 1e-9;
    case 'u': return v * 1e-6;
    case 'm': return v * 1e-3;
    case 'k': return v * 1e3;
    case 'M': return v * 1e6;
    default: return v;
  }
}

}  // namespace lc_test
