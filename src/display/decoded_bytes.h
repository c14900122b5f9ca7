// The decoded serial words of one line as a row of labelled boxes above the traces.
#pragma once

#include <cstdint>
#include <span>

#include "acquisition/rs232.h"

class Canvas;

enum Decoded_Format : int32_t { Decoded_Hex = 0, Decoded_Decimal = 1, Decoded_ASCII = 2 };

// Draws the first `count` records (cut to the records' size) of a line with `sample_count`
// samples at (x0, y0), the plot's top-left corner: each word a box from its start to its end
// sample, labelled in `format` where it fits, joined by the idle line. The band covers the codes
// 256 row .. 256 (row + 12); px_per_sample, first_sample and shift (in samples) place the boxes
// as the line's trace. Words with a parity or framing error are labelled (or marked) in red.
void Draw_Decoded_Bytes(Canvas& canvas, int32_t format, int x0, int y0,
                        std::span<const Decoded_Byte> records, int count, int sample_count,
                        int32_t color, int row, double px_per_sample, int first_sample,
                        double shift);
