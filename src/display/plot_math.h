// Doubles to pixel coordinates and screen codes. Every conversion checks NaN and range first,
// so that a value from a hostile frame record or an extreme setting never overflows an int.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/int_convert.h"

// Coordinates are kept inside +-2^30: far outside any bitmap, and sums of two of them still
// fit an int.
constexpr int Px_Limit = 1 << 30;

// A pixel coordinate: rounded half away from zero, clamped to +-Px_Limit, NaN at 0.
inline int Round_Px(double v) {
  return static_cast<int>(Round_Clamp(v, -Px_Limit, Px_Limit, 0));
}

// An int coordinate from a 64-bit sum of coordinates, clamped to +-Px_Limit.
constexpr int Clamp_Px(int64_t v) {
  return static_cast<int>(v < -Px_Limit ? -Px_Limit : v > Px_Limit ? Px_Limit : v);
}
