#include "display/painter_state.h"

#include "acquisition/controls_to_settings.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

int32_t View_Start, FFT_View_Start, BG_View_Start;
int32_t FFT_Log2_Size = 10;
int32_t FFT_Top_Level_A1, FFT_Top_Level_A2;
std::array<double, FFT_Max_Bins> Spectrum_A1, Spectrum_A2;
std::array<int32_t, Spectrum_Screen_Bins> Spectrum_Screen;

double Spectrum_Bin_Hz(const Frame_Record& r) {
  const double points = r.FFT_Points();
  if (points <= 0) return -1;
  if (r.Thread_FFT_Channel() != 0) return 2e9 / points;
  const int64_t period = r.Sample_Period_Ps();
  return period > 0 ? 1e12 / static_cast<double>(period) / points : -1;
}

double Spectrum_Pixels_Per_Bin(const Frame_Record& r, int32_t zoom) {
  const double points = r.FFT_Points();
  return points > 0 ? zoom * static_cast<double>(Plot_Width) / (points * 0.5) : 0;
}

double Pixels_Per_Sample(int64_t period_ps) {
  if (Time_Per_Div <= 0) return 0;
  return Plot_Div_X * 0.001 * static_cast<double>(period_ps) / static_cast<double>(Time_Per_Div);
}

int Digital_Live_Zero(int k, bool shared) {
  return (shared ? (bgD_Zero ? 512 : 4608) : 1024) + Digital_Division(k);
}

int Digital_BG_Zero(int k) { return (bgD_Zero ? 4608 : 512) + Digital_Division(k); }
