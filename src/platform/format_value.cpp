#include <algorithm>
#include <array>
#include <cmath>

#include "platform/format_value.h"
#include "platform/numbers.h"

namespace {

constexpr int Unit_Time = 0, Unit_Voltage = 1, Unit_Power = 6;

// One row per group of three decades, one column per unit code (S, V, Hz, F, H, Ohm, W).
constexpr int Prefix_Rows = 8;
constexpr std::array<std::array<const char*, 7>, Prefix_Rows> Unit_Prefix_Table{{
    {"", "", "", "", "", "", "aW"},
    {"", "", "", "", "", "", "fW"},
    {"", "", "", "", "", "", "pW"},
    {"", "", "mHz", "fF", "pH", "mOhm", "nW"},
    {"nS", "uV", "Hz", "pF", "nH", "Ohm", "uW"},
    {"uS", "mV", "kHz", "nF", "uH", "kOhm", "mW"},
    {"mS", "V", "MHz", "uF", "mH", "MOhm", "W"},
    {"S", "kV", "GHz", "mF", "H", "GOhm", "kW"},
}};

// The first row of each kind of unit: power from atto, frequency and the other codes from the
// milli row, time and voltage from the nano/micro row.
int First_Row(int32_t unit) {
  if (unit == Unit_Power) return 0;
  return unit >= 2 ? 3 : 4;
}

struct Row_Choice {
  double scaled;
  int digits;  // integer digits D of the scaled value
  int row;
};

// "Below t" is written as "not at or above t" so that a NaN takes the first row of its unit.
bool Below(double a, double t) { return !(a >= t); }

double Scale(double value, int row) {
  switch (row) {
    case 0: return value * 1e12;
    case 1: return value * 1e9;
    case 2: return value * 1e6;
    case 3: return value * 1000;
    case 4: return value;
    // The down-scaling products are formed in extended precision, then stored as a double.
    case 5: return static_cast<double>(static_cast<long double>(value) * 1e-3L);
    case 6: return static_cast<double>(static_cast<long double>(value) * 1e-6L);
    default: return static_cast<double>(static_cast<long double>(value) * 1e-9L);
  }
}

// The upper bound of each decade: row r spans 1e(3r - 12) .. 1e(3r - 9) base units, and the
// decades of a row have 1, 2 and 3 integer digits.
constexpr std::array<double, 3 * Prefix_Rows> Decade_Limits{
    1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
    1e1,   1e2,   1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12};

Row_Choice Choose_Row(double value, int32_t unit) {
  const double a = std::fabs(value);
  for (int i = 3 * First_Row(unit); i < 3 * Prefix_Rows; ++i) {
    if (Below(a, Decade_Limits[i])) return {Scale(value, i / 3), i % 3 + 1, i / 3};
  }
  return {Scale(value, Prefix_Rows - 1), 3, Prefix_Rows - 1};  // 1e12 and up: the top row
}

// The power of ten K that a positive Resolution counts down from: the resolution is
// 10^(Resolution - 4) base units and the decimals K - Resolution. Chosen from the unscaled
// magnitude; 1e12 and up keeps counting although the row does not change.
int Resolution_Base(double value, int32_t unit) {
  const double a = std::fabs(value);
  if (Below(a, 1)) return unit > Unit_Voltage ? 1 : 4;
  if (Below(a, 1e3)) return 4;
  if (Below(a, 1e6)) return 7;
  if (Below(a, 1e9)) return 10;
  if (Below(a, 1e12)) return 13;
  return 16;
}

int Decimals(double value, int32_t unit, int32_t resolution, int digits) {
  const int64_t wanted = resolution <= 0 ? -static_cast<int64_t>(resolution) - digits
                                         : Resolution_Base(value, unit) - int64_t{resolution};
  return static_cast<int>(std::clamp<int64_t>(wanted, 0, Max_Fixed_Decimals));
}

// One blank after the third decimal when more than five characters follow the separator.
void Group_Fraction(std::string& text) {
  size_t sep = text.find(',');
  if (sep == std::string::npos) sep = text.find('.');
  if (sep != std::string::npos && text.size() - sep - 1 > 5) text.insert(sep + 4, 1, ' ');
}

}  // namespace

std::string Format_Value_Unit(double Value, int32_t Unit, int32_t Resolution, bool Compact) {
  const Row_Choice c = Choose_Row(Value, Unit);
  std::string text = Format_Fixed(c.scaled, Decimals(Value, Unit, Resolution, c.digits));
  Group_Fraction(text);
  if (Unit < Unit_Time || Unit > Unit_Power) return text;
  const std::string unit_text = Unit_Prefix_Table[c.row][Unit];
  if (!Compact) return text + " " + unit_text;
  return text + (Unit == Unit_Voltage ? unit_text.substr(0, 1) : unit_text);
}

std::string Format_Short_Number(double value) {
  return Format_Fixed(value, std::fabs(value - std::trunc(value)) < 0.01 ? 0 : 1);
}
