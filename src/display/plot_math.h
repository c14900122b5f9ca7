// Doubles to pixel coordinates and screen codes. Every conversion checks NaN and range first,
// so that a value from a hostile frame record or an extreme setting never overflows an int.
#pragma once

#include <cmath>
#include <cstdint>

// Coordinates are kept inside +-2^30: far outside any bitmap, and sums of two of them still
// fit an int.
constexpr int Px_Limit = 1 << 30;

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

// A pixel coordinate: rounded half away from zero, clamped to +-Px_Limit, NaN at 0.
inline int Round_Px(double v) {
  return static_cast<int>(Round_Clamp(v, -Px_Limit, Px_Limit, 0));
}

// An int coordinate from a 64-bit sum of coordinates, clamped to +-Px_Limit.
constexpr int Clamp_Px(int64_t v) {
  return static_cast<int>(v < -Px_Limit ? -Px_Limit : v > Px_Limit ? Px_Limit : v);
}
