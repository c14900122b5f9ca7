// The antenna analyser's Smith chart: the chart itself (in place of the rectangular grid) and
// the sweep drawn as a curve of reflection coefficients.
#pragma once

#include <cstdint>
#include <span>

#include "acquisition/global.h"

class Canvas;

// The chart for the reference impedance r0 (ohms): unit circle, resistance circles, reactance
// arcs and their labels.
void Draw_Smith_Chart(Canvas& canvas, double r0);
// gamma[0 .. count - 1] as one curve, broken at break_index (the point the running sweep
// writes); the point of marker_index (-1 none) gets an octagon.
void Draw_Smith_Trace(Canvas& canvas, std::span<const Complex> gamma, int count, int break_index,
                      int32_t color, int marker_index);
