#include "display/analyser_maths.h"

#include <algorithm>
#include <cmath>

#include "platform/int_convert.h"

namespace {

constexpr double Input_Full_Scale = 2.5296442687747036;  // 640 / 253
constexpr double Codes_Per_Radian = 10430.378350470453;  // 32768 / pi
constexpr double Degrees_Per_Radian = 57.29577951308232;

}  // namespace

double NA_Screen_Factor(double gain) { return gain * Input_Full_Scale; }

NA_Values NA_Point_Values(Complex h, double gain) {
  NA_Values v;
  v.a = h.Abs() * NA_Screen_Factor(gain);
  v.a_db = 20 * std::log10(v.a);
  v.phase_deg = h.Arg() * Degrees_Per_Radian;
  return v;
}

AA_Values AA_Point_Values(Complex g, double r0, unsigned parts) {
  AA_Values v;
  v.z = Complex(50, 0) * (Complex(1, 0) + g) / (Complex(1, 0) - g);
  v.rs = v.z.Re();
  v.xs = v.z.Im();
  v.gamma = (v.z - Complex(r0, 0)) / (v.z + Complex(r0, 0));
  if (parts & (AA_Reflection | AA_Return_Loss)) {
    const double rho = v.gamma.Abs();
    // A NaN (an impedance that did not compute) counts as a full reflection.
    v.rho = !(rho < 0.9999) ? 0.9999 : rho < 0.0001 ? 0.0001 : rho;
    v.swr = (1 + v.rho) / (1 - v.rho);
    if (parts & AA_Return_Loss) v.rl_db = 20 * std::log10(v.rho);
  }
  if (parts & AA_Polar) {
    v.abs_z = v.z.Abs();
    v.phase_deg = v.abs_z == 0 ? 0 : v.z.Arg() * Degrees_Per_Radian;
  }
  if (parts & AA_Parallel) {
    v.xp = v.xs != 0 ? (v.rs * v.rs / (v.xs * v.xs) + 1) * v.xs : Analyser_Singular;
    v.rp = v.rs != 0 ? (v.xs * v.xs / (v.rs * v.rs) + 1) * v.rs : Analyser_Singular;
    v.q = v.rs != 0 ? std::fabs(v.xs / v.rs) : Analyser_Singular;
  }
  return v;
}

bool Reactance_Component(double x, double w, Equivalent_Component& out) {
  if (!(w != 0) || std::isnan(w) || std::isnan(x)) return false;
  out.capacitance = x < 0;
  out.value = out.capacitance ? -1e12 / (w * x) : x / w * 1e9;
  return true;
}

int32_t Code_Clamp(double v) {
  if (!(v > 0)) return 0;
  if (v >= 65536) return 65536;
  return static_cast<int32_t>(Round_To_Int(v));
}

int32_t NA_Amplitude_Code(double a, int32_t db_per_div) {
  if (!(a > 0)) return 0;
  if (db_per_div == 0) return Code_Clamp(65536 * a * 0.625);
  const double v = std::trunc(std::log10(a) * (8192.0 / db_per_div * 20) + 57344);
  return Code_Clamp(v);
}

int32_t Phase_Code(double radians) { return Code_Clamp(radians * Codes_Per_Radian + 32768); }

int32_t Phase_Degrees_Code(double degrees) { return Code_Clamp(degrees / Degrees_Per_Radian * Codes_Per_Radian + 32768); }

int32_t SWR_Code(double swr, double swr_scale) { return Code_Clamp(65536 / swr_scale * (swr - 1)); }

int32_t RL_Code(double rho) { return Code_Clamp(std::log10(rho) * 16384 + 65536); }

int32_t RL_Code_dB(double rl_db) { return Code_Clamp(rl_db * (16384.0 / 20) + 65536); }

int32_t Q_Code(double q, double q_scale) { return Code_Clamp(65536 / q_scale * q); }

int32_t Abs_Z_Code(double abs_z, double ohm_scale) { return Code_Clamp(abs_z * 65536 / ohm_scale); }

int32_t Ohm_Code(double ohms, double ohm_scale) { return Code_Clamp(65536 / (2 * ohm_scale) * ohms + 32768); }
