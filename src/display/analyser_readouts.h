// The analyser markers' readouts: what the network analyser reads under its markers (ratio,
// level, power, phase), what the antenna analyser reads (SWR, return loss, Q, Rs, Xs, |Z|, Rp,
// Xp, the equivalent capacitance or inductance, phase) and the Smith chart's table of the point
// picked by the scroll bar. The texts are computed here, in grid cells of the screen text; the
// screen text's layout draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TMFrm;

// Where a readout stands: a column of the text grid (Col_L, then Col_0 .. Col_2 at 2.5, 5 and
// 7.5 divisions), moved right by `shift` steps of 2.5 divisions (truncated each step), on Row_2
// or Row_3.
enum class Readout_Column { L, C0, C1, C2 };

struct Analyser_Readout {
  Readout_Column column = Readout_Column::L;
  int shift = 0;
  int row = 3;
  std::string label;  // drawn again in label_color over the whole text
  std::string value;  // follows the label; "..." when the value cannot be shown
  int32_t color = 0;  // the whole text
  int32_t label_color = 0;
};

// The sweep mapping of the frame on show (the screen text's values): the frequency at the left
// edge of the plot and the swept span, in Hz.
struct Analyser_Sweep {
  double f_left_hz = 0;
  double span_hz = 0;
};

// Fills `out` (cleared first) with the readouts of the analyser markers for the view on show:
// the network analyser (Menu_NA), the antenna analyser's graphs, or its Smith chart. Nothing
// without a marker (Menu_Markers_1 or Menu_Markers_2) or outside the analyser modes.
void Analyser_Marker_Readouts(TMFrm& form, const Analyser_Sweep& sweep, std::vector<Analyser_Readout>& out);
