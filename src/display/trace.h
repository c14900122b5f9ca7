// One curve from arrays of sample codes: every live and background channel trace, every
// analyser curve and the spectrum.
//
// However many samples fall into one pixel column, the column is one vertical stroke from its
// lowest to its highest value, and consecutive columns are joined, so the cost of a curve
// follows the plot width, not the record length. Codes run from 0 at the bottom of the plot to
// 65536 at its top (Plot_Y_Scale pixels per code); nothing clips at the top or the bottom, the
// border painted later covers the margins.
#pragma once

#include <cstdint>
#include <span>

#include "acquisition/frame_record.h"

class Canvas;

// Set by Draw_Trace when it interpolated with sin(x)/x; the frame painter clears it before the
// traces of a frame (the readouts show it).
extern uint8_t Sinc_Used;

enum Trace_Mode : int { Trace_Dots = 0, Trace_Vectors = 1, Trace_Sinc = 2 };

// Draws `count` entries of the min and max arrays (the same array for plain data; 0x7FFFFFFF =
// no sample) at (x0, y0), the top-left corner of the plot on this canvas:
//   mode:          0 strokes only, 1 strokes joined by vectors, 2 as 1 with sin(x)/x at tenths
//                  of a sample (only when the record's period is at most 5000 ps and there are
//                  at least 0.9 pixels per sample)
//   gain, frame_zero, shown_zero: the screen code of v is (v - frame_zero) x gain + shown_zero
//   px_per_sample: horizontal pixels per entry; first_index: the entry drawn at x0 (negative:
//                  the curve starts to the right); shift: samples the curve moves left
//   flag:          1 dims the seam of a ring record (Ring_Record, Ring_Write_Pos of `record`)
//   cursor1/2:     entries marked with an octagon, -1 none
// Columns 0 .. 2 x Plot_Width are filled, so the curve runs past the right edge into the margin.
// A count beyond the arrays is cut to them; a px_per_sample that is not a positive number draws
// nothing.
void Draw_Trace(Canvas& canvas, int mode, int x0, int y0, std::span<const int32_t> min_array,
                std::span<const int32_t> max_array, int count, int32_t color, double gain,
                int frame_zero, int shown_zero, double px_per_sample, int first_index,
                double shift, uint8_t flag, int cursor1, int cursor2, const Frame_Record& record);
