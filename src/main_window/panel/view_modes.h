// What the plot shows, as the main window's menu items say it: the keys and the mouse act on it.
#pragma once

#include "window_state/mfrm.h"

// The network or the antenna analyser is on.
inline bool Analyser_On(const TMFrm& f) { return f.Menu_NA.Checked() || f.Menu_AA.Checked(); }
// The antenna analyser shows its Smith chart.
inline bool Smith_On(const TMFrm& f) { return f.Menu_AA.Checked() && f.Menu_Smith_Chart.Checked(); }
// The spectrum of A1 or A2 is on.
inline bool Spectrum_On(const TMFrm& f) { return f.Menu_FFT_A1.Checked() || f.Menu_FFT_A2.Checked(); }
