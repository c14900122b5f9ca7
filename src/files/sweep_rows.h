// The analyser sweep on show as rows for the sweep exports (the two CSVs, Touchstone): each
// point up to the first empty one, with its frequency.
#pragma once

#include <cstdint>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"

struct Sweep_Row {
  int32_t index = 0;  // the point in Analyser_Re / Analyser_Im
  double f_hz = 0;
  Complex value;      // the point as frame processing left it
};

// The points of the sweep of `r` in Analyser_Re and Analyser_Im, from the first up to the first
// empty one (a part above 5e29). The frequency starts at Sweep_Start_mHz and grows by
// Sweep_Span_mHz / (Acq_Frame_Points - Trig_Index) a point, added up row by row.
std::vector<Sweep_Row> Sweep_Rows(const Frame_Record& r);
