// Doubles to integers, checked. Every conversion of a computed value to an integer in the
// program goes through one of these, so that NaN, infinities and values beyond the integer's
// range never reach a bare cast.
#pragma once

#include <cmath>
#include <cstdint>

// Rounds half away from zero. NaN and results outside the 64-bit range give INT64_MIN.
int64_t Round_To_Int(double X);

// Absolute value in two's complement; INT32_MIN stays INT32_MIN.
int32_t Int_Abs(int32_t N);

// Rounds half away from zero (as Round_To_Int) and clamps into [lo, hi]; NaN gives nan_value.
inline int64_t Round_Clamp(double v, int64_t lo, int64_t hi, int64_t nan_value) {
  if (std::isnan(v)) return nan_value;
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  // Inside the clamp |v| < 2^62: the truncation fits, and v - t is exact.
  int64_t t = static_cast<int64_t>(v);
  const double f = v - static_cast<double>(t);
  if (f >= 0.5) ++t;
  else if (f <= -0.5) --t;
  return t < lo ? lo : t > hi ? hi : t;
}

// Truncates toward zero, saturating at the 64-bit range; NaN gives 0.
int64_t Trunc_Saturate(double value);

// Truncates toward zero; NaN or a value outside the 64-bit range gives `otherwise`.
int64_t Trunc_Or(double x, int64_t otherwise);
