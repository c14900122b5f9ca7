#include "acquisition/sinc.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "acquisition/frame_record.h"
#include "platform/int_convert.h"

const int32_t Sinc_Table[Sinc_Taps][Sinc_Phases] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, -1, -1, -2, -2, -2, -2, -2, -1},
    {0, 2, 4, 6, 8, 10, 11, 11, 9, 5},
    {0, -7, -15, -23, -30, -36, -38, -36, -29, -17},
    {0, 21, 44, 67, 87, 101, 105, 98, 78, 45},
    {0, -54, -111, -167, -213, -243, -251, -231, -182, -104},
    {0, 121, 249, 370, 469, 532, 547, 502, 394, 224},
    {0, -262, -541, -808, -1034, -1185, -1233, -1152, -923, -538},
    {0, 676, 1465, 2329, 3224, 4099, 4904, 5590, 6114, 6442},
    {6554, 6442, 6114, 5590, 4904, 4099, 3224, 2329, 1465, 676},
    {0, -538, -923, -1152, -1233, -1185, -1034, -808, -541, -262},
    {0, 224, 394, 502, 547, 532, 469, 370, 249, 121},
    {0, -104, -182, -231, -251, -243, -213, -167, -111, -54},
    {0, 45, 78, 98, 105, 101, 87, 67, 44, 21},
    {0, -17, -29, -36, -38, -36, -30, -23, -15, -7},
    {0, 5, 9, 11, 11, 10, 8, 6, 4, 2},
    {0, -1, -2, -2, -2, -2, -2, -1, -1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

int32_t Sinc_Interpolate(std::span<const int32_t> trace, int i, int s, int n) {
  n = std::clamp<int64_t>(n, 0, static_cast<int64_t>(std::min<size_t>(trace.size(), INT32_MAX)));
  if (i < 0 || i >= n) return No_Sample;
  if (s == 0) return trace[i];
  if (s < 0 || s >= Sinc_Phases || i == n - 1) return No_Sample;
  const int column = Sinc_Phases - s;

  // The taps are walked away from the side that has samples (upward from i - 8, or downward
  // from i + 9 near the start), so that missing ones continue the walk's last value, slope and
  // curvature. 64-bit: extrapolating from extreme codes must not overflow.
  int64_t value = 0, slope = 0, curvature = 0, last_slope = 0;
  auto tap = [&](int k) -> int64_t {
    const int32_t x = k >= 0 && k < n ? trace[k] : No_Sample;
    if (x != No_Sample) {
      slope = x - value;
      curvature = slope - last_slope;
      last_slope = slope;
      value = x;
    } else {
      slope += curvature;
      value += slope;
    }
    return value;
  };
  int64_t acc = 0;
  if (i >= 8)
    for (int t = 0; t < Sinc_Taps; ++t) acc += tap(i - 8 + t) * Sinc_Table[t][column];
  else
    for (int t = Sinc_Taps - 1; t >= 0; --t) acc += tap(i - 8 + t) * Sinc_Table[t][column];

  // A result beyond the code range (only from extreme extrapolation) is held at its edge, short
  // of the no-sample code.
  const int64_t r = Round_To_Int(static_cast<double>(acc) * 10 / 65536);
  return static_cast<int32_t>(std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), No_Sample - 1));
}
