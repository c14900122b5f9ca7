#include "display/painter_state.h"

#include "acquisition/controls_to_settings.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

int32_t View_Start, FFT_View_Start, BG_View_Start;
int32_t FFT_Log2_Size = 10;
int32_t FFT_Top_Level_A1, FFT_Top_Level_A2;
std::array<double, FFT_Max_Bins> Spectrum_A1, Spectrum_A2;
std::array<int32_t, Spectrum_Screen_Bins> Spectrum_Screen;

double Pixels_Per_Sample(int64_t period_ps) {
  if (Time_Per_Div <= 0) return 0;
  return Plot_Div_X * 0.001 * static_cast<double>(period_ps) / static_cast<double>(Time_Per_Div);
}

int Digital_Live_Zero(int k, bool shared) {
  return (shared ? (bgD_Zero ? 512 : 4608) : 1024) + Digital_Division(k);
}

int Digital_BG_Zero(int k) { return (bgD_Zero ? 4608 : 512) + Digital_Division(k); }
