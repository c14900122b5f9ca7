// What the frame painter decides for every frame it draws and the other painters (grid,
// overlay, screen texts) read: the spectrum's view and levels, the painter's spectra and their
// screen codes, the horizontal scale and the digital traces' places. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "acquisition/fft.h"
#include "acquisition/frame_record.h"
#include "display/services.h"

// ---- Decided per frame by Draw_Scope_Frame ---------------------------------------------------
// View_Start and BG_View_Start: services.h.
extern int32_t FFT_View_Start;  // the spectrum bin at the plot's left edge
extern int32_t FFT_Log2_Size;   // log2 of the transform length of the painter's spectra, 1..16
// FFT_Zoom_Value and IQ_Zoom_Value (main_window/panel/scope_controls.h) are derived again here from
// FFT_Zoom and the analyser zoom items on every redraw.
extern int32_t FFT_Top_Level_A1, FFT_Top_Level_A2;  // dB at the top edge of the spectrum grid

// The painter's spectra of A1 and A2: the running sums of the averaged power spectrum, one per
// bin (FFT_Points / 2 of them in use; divide by FFT_Avg_Count_* for the average).
extern std::array<double, FFT_Max_Bins> Spectrum_A1, Spectrum_A2;
// The screen codes of the spectrum on show, one per bin (a thread spectrum has the most).
constexpr int Spectrum_Screen_Bins = Thread_Spectrum_Bins > FFT_Max_Bins ? Thread_Spectrum_Bins : FFT_Max_Bins;
extern std::array<int32_t, Spectrum_Screen_Bins> Spectrum_Screen;

// Horizontal pixels per sample of a record taken every period_ps picoseconds, at the current
// time base: Plot_Div_X x 0.001 x period / Time_Per_Div. 0 when the time base is not positive.
double Pixels_Per_Sample(int64_t period_ps);

// The digital traces' codes: each channel owns one division (8192 codes) counted from the
// bottom, D1 lowest. Alone it is drawn with gain 24 from 1024 codes above the division's bottom;
// with its background twin the two share the division at gain 12 in two slots 4096 codes apart
// (512 and 4608 above its bottom), and bgD_Zero swaps the slots. k = 1..4.
constexpr int Digital_Division(int k) { return 8192 * (k - 1); }
int Digital_Live_Zero(int k, bool shared);
int Digital_BG_Zero(int k);
