/*
 * Defines the program-wide storage and the out-of-line helpers for it: complex division, polar
 * interpolation and the step of a ring-buffer walk.
 */
#include "acquisition/global.h"

#include <numbers>

Clbr_File_Header Na_Clbr_Header, Aa_Clbr_Header;
std::vector<Complex> Na_Clbr_Data(Clbr_Points_Max), Aa_Clbr_E1(Clbr_Points_Max),
    Aa_Clbr_E2(Clbr_Points_Max), Aa_Clbr_E3(Clbr_Points_Max);

std::string NA_Clbr_File, AA_Clbr_File, Last_Dir, Data_File_Name, BG_File_Name, AWG_File,
    Awg_Message;
int32_t Awg_Msg_Countdown;

Complex operator/(Complex a, Complex b) {
  // Dividing by the larger component keeps |r| at most 1, and no component is ever squared.
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double r = b.im / b.re, den = b.re + b.im * r;
    return {(a.re + a.im * r) / den, (a.im - a.re * r) / den};
  }
  const double r = b.re / b.im, den = b.im + b.re * r;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}

Complex Complex_Polar_Interp(Complex a, Complex b, double t) {
  constexpr double two_pi = 2 * std::numbers::pi;
  const double mag_a = a.Abs(), mag_b = b.Abs();
  const double ph_a = mag_a == 0 ? 0 : a.Arg();
  const double ph_b = mag_b == 0 ? 0 : b.Arg();
  // The added full turn keeps fmod's argument positive. From 170 to -170 degrees: -340 + 540 =
  // 200, less 180 gives +20.
  const double d = std::fmod(ph_b - ph_a + std::numbers::pi + two_pi, two_pi) - std::numbers::pi;
  const double phase = std::fmod(d * t + ph_a + two_pi, two_pi);
  const double mag = mag_a * (1 - t) + mag_b * t;
  return {mag * std::cos(phase), mag * std::sin(phase)};
}

int Ring_Next_Index(int i, int start, int length) {
  const int n = i + 1;
  // From start 0 the walk reaches `length` by itself; the wrap below would restart it. Start 3,
  // length 8 gives 3..7, 0, 1, 2, then 8.
  if (start == 0) return n;
  if (n == start) return length;
  if (n == length) return 0;
  return n;
}
