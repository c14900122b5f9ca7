// sin(x)/x interpolation of a sampled trace at tenths of a sample: the trace painter draws ten
// points per sample with it, and frame processing finds the trigger crossing between samples.
#pragma once

#include <cstdint>
#include <span>

#include "acquisition/services.h"

constexpr int Sinc_Taps = 18;    // samples i - 8 .. i + 9 around the point i + s/10
constexpr int Sinc_Phases = 10;  // column c serves the tenth s = 10 - c (column 0: the sample)

// The windowed sin(x)/x kernel in integers: entry (t, c) is the kernel at t - 9 + c/10 samples,
// scaled so that the centre is 6554 (65536 / 10). Every column sums to 6552 or 6553: the
// kernel is not renormalised, so a constant v interpolates to about v * 0.9998.
extern const int32_t Sinc_Table[Sinc_Taps][Sinc_Phases];

