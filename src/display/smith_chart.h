// The antenna analyser's Smith chart: the chart itself (in place of the rectangular grid) and
// the sweep drawn as a curve of reflection coefficients.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "acquisition/global.h"
#include "platform/canvas/raster.h"

class Canvas;

// (z - 1) / (z + 1): the reflection coefficient of a normalised impedance z.
Complex Gamma_From_Z(Complex z);
// Where a reflection coefficient lies on the chart of the current plot (the unit circle fills
// the plot's height, or 0.9 of its width when the plot is tall and narrow), each coordinate
// clamped to -16384 .. 16383.
Canvas_Point Smith_Point(Complex gamma);

// The chart for the reference impedance r0 (ohms): unit circle, resistance circles, reactance
// arcs and their labels in ohms of r0.
void Draw_Smith_Chart(Canvas& canvas, double r0);
// gamma[0 .. count - 1] as one curve, broken at break_index (the point the running sweep
// writes); the point of marker_index (-1 none) gets an octagon.
void Draw_Smith_Trace(Canvas& canvas, std::span<const Complex> gamma, int count, int break_index,
                      int32_t color, int marker_index);
