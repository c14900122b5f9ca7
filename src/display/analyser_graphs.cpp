#include "display/analyser_graphs.h"

// The analyser graphs are not drawn yet: the view shows the grid and the readouts only.

std::array<Complex, Analyser_Points> AA_Gamma;

void Draw_Cursors(TMFrm&, Canvas&, bool, bool) {}
void Draw_Analyser_Curves(TMFrm&, Canvas&) {}
void Draw_dB_Axis(Canvas&, int32_t, bool, int32_t) {}
void Draw_Phase_Axis(Canvas&, int32_t, int) {}
void Draw_SWR_Axis(Canvas&, double, int32_t) {}
void Draw_Q_Axis(Canvas&, double, int32_t) {}
void Draw_Z_Axis(Canvas&, double, std::string_view, int32_t, int) {}
void Draw_Ohm_Axis(Canvas&, double, std::string_view, int32_t, int) {}
