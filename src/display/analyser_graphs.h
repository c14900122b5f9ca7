// The network- and antenna-analyser views: the curves over the sweep, their axis scales in the
// border, and the cursor lines that every view uses.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"

class Canvas;
class TMFrm;

// The reflection coefficient of each antenna sweep point renormalised to AA_R0 (the Smith
// trace draws it).
extern std::array<Complex, Analyser_Points> AA_Gamma;

// The cursor lines of View > Cursors / Double Cursors, in Color_Markers: the horizontal ones,
// the vertical ones, or both.
void Draw_Cursors(TMFrm& form, Canvas& canvas, bool horizontal, bool vertical);
// The curves of the analyser on show (network-analyser amplitude and phase, antenna-analyser
// SWR, return loss, Q and impedances, or the Smith trace) with their marker dots.
void Draw_Analyser_Curves(TMFrm& form, Canvas& canvas);

// Axis scales beside the plot, in the colour of their curve. position: 0 the network analyser
// and a single graph, 1 graph 2, 2 graph 3.
void Draw_dB_Axis(Canvas& canvas, int32_t db_per_div, bool return_loss, int32_t color);
void Draw_Phase_Axis(Canvas& canvas, int32_t color, int position);
void Draw_SWR_Axis(Canvas& canvas, double swr_scale, int32_t color);
void Draw_Q_Axis(Canvas& canvas, double q_scale, int32_t color);
void Draw_Z_Axis(Canvas& canvas, double ohm_scale, std::string_view caption, int32_t color, int position);
void Draw_Ohm_Axis(Canvas& canvas, double ohm_scale, std::string_view caption, int32_t color, int position);
