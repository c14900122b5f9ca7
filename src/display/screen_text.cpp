#include "display/screen_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "acquisition/controls_to_settings.h"
#include "acquisition/fft.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "display/measurements.h"
#include "display/painter_state.h"
#include "display/services.h"
#include "display/trace.h"
#include "platform/canvas/canvas.h"
#include "platform/int_convert.h"
#include "platform/language.h"
#include "platform/numbers.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

constexpr int Unit_S = 0, Unit_V = 1, Unit_Hz = 2, Unit_W = 6;

// Values from 1e15 base units up would print as long rows of digits: not shown.
constexpr double Largest_Shown = 1e15;

bool Showable(double v) { return std::isfinite(v) && std::fabs(v) < Largest_Shown; }

// The analysers' words in the window's language (their symbols and units stay as they are).
const char* Analyser_Word(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// A digit count from a decimal logarithm: Round_To_Int(log10(x)) + 1, limited to lo..hi (a
// logarithm that is not a number gives lo).
int Digits_Of(double x, int lo, int hi) {
  const double l = std::log10(x);
  if (!std::isfinite(l)) return lo;
  return static_cast<int>(std::clamp<int64_t>(Round_Clamp(l, -1000, 1000, 0) + 1, lo, hi));
}

}  // namespace

// ---- Text pieces --------------------------------------------------------------------------------

void Append_Value(std::string& s, double value, int32_t unit, int32_t resolution) {
  if (!Showable(value)) {
    s += "...";
    return;
  }
  s += Format_Value_Unit(value, unit, resolution, false);
}

void Append_Fixed(std::string& s, double value, int decimals) {
  if (!Showable(value)) {
    s += "...";
    return;
  }
  s += Format_Fixed(value, decimals);
}

void Append_Sample_Counts(std::string& s, const Frame_Record& r, const char* hr_gap) {
  if (r.Peak_Det_Frame() != 0) {
    s += "2x";
    Append_Int(s, r.Analog_Count());
    s += " PD";
  } else if (r.HR_Factor() > 1) {
    Append_Int(s, r.Analog_Count());
    s += " HR";
    s += hr_gap;
    s += "2^";
    Append_Int(s, Round_Clamp(std::log(static_cast<double>(r.HR_Factor())) / std::log(2.0), -99, 99, 0));
  } else {
    Append_Int(s, r.Analog_Count());
  }
  if (r.Analog_Count() != r.Digital_Count()) {
    s += " (";
    Append_Int(s, r.Digital_Count());
    s += ')';
  }
  if (r.Recon_State() == 2) s += "  ETS";
  else if (Sinc_Used) s += "  sin(x)/x";
}

std::string_view File_Name_Part(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

void Append_Int(std::string& s, int64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  s.append(text, end);
}

// ---- The writer ---------------------------------------------------------------------------------

namespace {
std::string& Kept_Text_Buffer() {
  thread_local std::string buffer;
  return buffer;
}
}  // namespace

Screen_Text_Writer::Screen_Text_Writer(Canvas& canvas, const Screen_Text_Layout& layout)
    : canvas_(canvas), buffer_(Kept_Text_Buffer()) {
  canvas_.Font.Name = "Tahoma";
  canvas_.Font.Height = -layout.Text_Height;
  canvas_.Font.Bold = false;
  canvas_.Brush.Style = Brush_Style::Solid;
  canvas_.Brush.Color = Color_Border;
  buffer_.reserve(128);
}

void Screen_Text_Writer::Text(int x, int y, int32_t color, std::string_view text) {
  canvas_.Font.Color = color;
  canvas_.TextOut(x, y, text);
}

void Screen_Text_Writer::Readout(int x, int y, std::string_view text, std::string_view label, int32_t label_color) {
  Text(x, y, Color_Markers, text);
  Text(x, y, label_color, label);
}

// ---- The grid and the shared values -------------------------------------------------------------

Screen_Text_Layout Make_Screen_Text_Layout(TMFrm& form) {
  const Frame_Record& r = Acq_Frame_Info;
  Screen_Text_Layout g;
  g.Row_Top = (Plot_Top - 14) / 2;
  g.Row_1 = Plot_Top + Plot_Height + g.Row_Top + 1;
  g.Row_2 = g.Row_Top + g.Row_1 + 11;
  g.Row_3 = g.Row_Top + g.Row_2 + 11;
  g.Row_4 = g.Row_Top + g.Row_3 + 11;
  g.Col_L = Plot_Left;
  for (size_t i = 0; i < g.Col.size(); ++i)
    g.Col[i] = Plot_Left + static_cast<int>(Plot_Div_X * Text_Column_Divs[i]);
  g.Text_Height = Font_Large ? 15 : Font_Small ? 11 : 13;

  g.Markers_On = form.Menu_Markers_1.Checked() || form.Menu_Markers_2.Checked();
  g.Spectrum_On = r.FFT_Status_A1() == 1 || r.FFT_Status_A2() == 1;

  const int64_t period = r.Sample_Period_Ps();
  g.Bin_Hz = Spectrum_Bin_Hz(r);
  if (g.Bin_Hz > 0) g.Span_Hz = g.Bin_Hz * r.FFT_Points() * 0.5;
  g.Bin_Pixels = Spectrum_Pixels_Per_Bin(r, FFT_Zoom_Value);
  g.Fft_Digits = Digits_Of(static_cast<double>(FFT_Zoom_Value) * Plot_Width, 3, 8);

  const int64_t span_mhz = r.Sweep_Span_mHz(), start_mhz = r.Sweep_Start_mHz();
  g.Sweep_Span_Hz = static_cast<double>(span_mhz) * 0.001;
  g.Sweep_Start_Hz = static_cast<double>(start_mhz) * 0.001;
  const int64_t swept = int64_t{r.Acq_Frame_Points()} - r.Trig_Index();  // points after the trigger
  if (swept != 0 && span_mhz > 0) {
    g.Sweep_Rate = g.Sweep_Span_Hz / static_cast<double>(swept) / (static_cast<double>(period) * 0.001);
    if (!std::isfinite(g.Sweep_Rate)) g.Sweep_Rate = -1;
    const double ratio = (static_cast<double>(start_mhz) + static_cast<double>(span_mhz)) / static_cast<double>(span_mhz);
    g.Left_Digits = Digits_Of(static_cast<double>(swept) * ratio, 1, 8);
    const double view = r.Analyser_Kind() != 0 && IQ_Zoom_Value > 1
                            ? ratio * IQ_Zoom_Value
                            : ratio * Plot_Div_X * 0.001 * static_cast<double>(period) / static_cast<double>(Time_Per_Div);
    g.View_Digits = Digits_Of(Plot_Width * view, 3, 8);
  }
  g.T_Left = static_cast<double>(int64_t{View_Start} - r.Trig_Index()) * 0.001 * static_cast<double>(period);
  g.F_Left = g.T_Left > 0 ? g.Sweep_Start_Hz + g.T_Left * g.Sweep_Rate : g.Sweep_Start_Hz;
  g.F_View_Left = g.Bin_Hz > 0 ? FFT_View_Start * g.Bin_Hz : std::nan("");
  return g;
}

namespace {

// What every block reads: the form, the writer, the grid and the frame on show.
struct Blocks {
  TMFrm& f;
  Screen_Text_Writer& w;
  const Screen_Text_Layout& g;
  const Frame_Record& r;
};

bool Sweep_Case(const Blocks& b) {
  return (b.f.SpeedButton_GenOn.Down() || NA_AA_Mode) && b.f.SpeedButton_Sweep.Down();
}

// ---- 1. The top line --------------------------------------------------------------------------

const char* FFT_Scale_Unit() {
  switch (FFT_Scale) {
    case 0: return " dBV";
    case 1: return " dBm";
    case 2: return " dBm (75 ohm)";
    default: return " dBm (600 ohm)";
  }
}

void Spectrum_Header(Blocks& b) {
  const int y = b.g.Row_Top;
  const bool a1 = b.f.Menu_FFT_A1.Checked(), a2 = b.f.Menu_FFT_A2.Checked();
  if (a1) b.w.Text(b.g.Col[0], y, Color_CH_A1, "  A1");
  if (a2) b.w.Text(b.g.Col[0], y, Color_CH_A2, "  A2");
  std::string& s = b.w.Start();
  s += "N ";
  Append_Int(s, b.r.FFT_Points());
  b.w.Text(b.g.Col[4], y, Color_FFT, s);
  for (const auto& [on, level] : {std::pair{a1, FFT_Top_Level_A1}, std::pair{a2, FFT_Top_Level_A2}}) {
    if (!on) continue;
    std::string& t = b.w.Start();
    Append_Int(t, level);
    t += FFT_Scale_Unit();
    b.w.Text(b.g.Col_L, y, Color_FFT, t);
  }
  std::string& span = b.w.Start();
  span += "span ";
  if (b.g.Span_Hz > 0) {
    Append_Value(span, b.g.Span_Hz, Unit_Hz, -3);
    if (FFT_Zoom_Value != 1) {
      span += ':';
      Append_Int(span, FFT_Zoom_Value);
    }
  } else {
    span += "...";
  }
  b.w.Text(b.g.Col[1], y, Color_FFT, span);
  b.w.Text(b.g.Col[2], y, Color_FFT, FFT_15dB_div ? "15 dB/Div" : "10 dB/Div");
}

void Analyser_Header(Blocks& b) {
  const int y = b.g.Row_Top;
  const bool na = b.f.Menu_NA.Checked(), aa = b.f.Menu_AA.Checked();
  const int32_t color = na ? Color_NA_Ampl : aa ? Color_AA_SWR : Color_Grid_Frame;
  std::string& s = b.w.Start();
  if (na) {
    // The reference level: the full-scale rms voltage in dBm into 50 ohm.
    const double u = 8e-6 * A1_Sens_uV * 0.790625 / (2 * std::sqrt(2.0));
    s += Analyser_Word("Ref  ", "Опорн. ");
    const double p = 10 * std::log10(u * u * 0.02) + 30;
    if (Showable(p)) {
      Append_Fixed(s, p, 2);
      s += " dBm";
    } else {
      s += "...";
    }
  } else {
    Append_Value(s, 8 * A1_Sens_uV, Unit_V, -2);
    s += Analyser_Word("pp max", " п-п макс.");
  }
  b.w.Text(b.g.Col_L, y, color, s);
  if (na) b.w.Text(b.g.Col[6], y, color, Analyser_Word("Frequency Response Analyzer", "Измеритель АЧХ, ФЧХ"));
  if (aa) {
    std::string& t = b.w.Start();
    t += Analyser_Word("Antenna Analyzer - ", "Антенный анализатор - ");
    if (Showable(AA_R0)) t += Format_Short_Number(AA_R0);
    else t += "...";
    t += Analyser_Word(" Ohm", " Ом");
    b.w.Text(b.g.Col[6], y, color, t);
  }
  std::string& span = b.w.Start();
  span += Analyser_Word("span ", "полоса ");
  Append_Value(span, b.r.Sweep_Span_mHz() > 0 ? b.g.Sweep_Span_Hz : static_cast<double>(Gen_Sweep_Span) * 0.001,
               Unit_Hz, -5);
  if (IQ_Zoom_Value != 1) {
    span += ':';
    Append_Int(span, IQ_Zoom_Value);
  }
  b.w.Text(b.g.Col[5], y, color, span);
}

void Scope_Header(Blocks& b) {
  const int y = b.g.Row_Top;
  if (b.f.Menu_CH_A1.Checked()) {
    std::string& s = b.w.Start();
    Append_Value(s, A1_Sens_uV, Unit_V, -3);
    b.w.Text(b.g.Col_L, y, Color_CH_A1, s);
  }
  if (b.f.Menu_CH_A2.Checked()) {
    std::string& s = b.w.Start();
    Append_Value(s, A2_Sens_uV, Unit_V, -3);
    b.w.Text(b.g.Col[3], y, Color_CH_A2, s);
  }
  std::string& s = b.w.Start();
  Append_Value(s, static_cast<double>(Time_Per_Div), Unit_S, -3);
  if (b.r.Peak_Det_Frame() != 0) s += "  PD";
  if (b.r.HR_Factor() > 1) {
    s += "  HR  ";
    Append_Int(s, b.r.HR_Factor());
  }
  if (b.r.Recon_State() == 2) s += "  ETS";
  else if (Sinc_Used) s += "  sin(x)/x";
  int32_t color = Color_Grid_Frame;
  b.w.Text(b.g.Col[0], y, color, s);

  if (b.f.SpeedButton_Sweep.Down() && b.f.SpeedButton_GenOn.Down()) {
    b.w.Text(b.g.Col[7], y, Color_Grid_Frame, "Sweep Mode");
    return;
  }
  if (!b.f.SpeedButton_Trig_On.Down()) return;
  std::string& t = b.w.Start();
  t += "Trig. ";
  auto analog_level = [&t](double level, int32_t zero, double sens) {
    const double l = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 65536.0);
    Append_Value(t, (l - zero) * sens * 8 / 65536, Unit_V, -4);
  };
  switch (Trig_Src) {
    case 0:
      t += "A1  ";
      color = Color_CH_A1;
      analog_level(Trig_Lev_A1, A1_Zero, A1_Sens_uV);
      break;
    case 1:
      t += "A2  ";
      color = Color_CH_A2;
      analog_level(Trig_Lev_A2, A2_Zero, A2_Sens_uV);
      break;
    case 2: case 3: case 4: case 5: {
      const char name[5] = {'D', static_cast<char>('1' + Trig_Src - 2), ' ', ' ', 0};
      t += name;
      color = Screen_Colors[Color_Index::CH_D1 + Trig_Src - 2];
      Append_Value(t, static_cast<double>(Trig_Src == 5 ? Dig_Thresh_D4 : Dig_Thresh_D1_D3), Unit_V, -3);
      break;
    }
    default: break;  // no source: "Trig. " alone, in the colour before
  }
  if (b.f.SpeedButton_TPLUS.Down() && b.f.SpeedButton_TPLUS.Enabled()) t += "    T+";
  b.w.Text(b.g.Col[7], y, color, t);
}

// ---- 2. Row_1 -----------------------------------------------------------------------------------

struct Counter_Source {
  const char* text;
  int32_t color;
};

Counter_Source Counter_Source_Of(uint32_t code) {
  static constexpr const char* names[14] = {"",     "(A1)", "(A2)", "(D1)", "(D2)", "(D3)", "(D4)",
                                            "(H)",  "(T)",  "(T)",  "(T)",  "(T)",  "(T)",  "(T)"};
  // Screen_Colors entries of the sources: the channels, the pair with hysteresis in D3's colour,
  // the trigger conditions in their channel's colour.
  static constexpr int colors[14] = {Color_Index::Extra_Info, 0, 1, 2, 3, 4, 5, 4, 0, 1, 2, 3, 4, 5};
  if (code > 13) return {"", Color_Extra_Info};
  return {names[code], Screen_Colors[static_cast<size_t>(colors[code])]};
}

void Row_1(Blocks& b) {
  const Frame_Record& r = b.r;
  const int y = b.g.Row_1;
  std::string& s = b.w.Start();
  if (b.g.Spectrum_On) {
    Append_Value(s, b.g.F_View_Left, Unit_Hz, -5);
  } else if (Sweep_Case(b)) {
    if (b.g.Sweep_Rate > 0) Append_Value(s, b.g.F_Left, Unit_Hz, -b.g.Left_Digits);
    else s += "...";
  } else {
    Append_Value(s, b.g.T_Left, Unit_S, -5);
  }
  b.w.Text(b.g.Col_L, y, Color_Grid_Frame, s);

  const bool fm_off = b.f.Menu_FM_Off.Checked(), fm_period = b.f.Menu_FM_Period.Checked();
  const bool aa = b.f.Menu_AA.Checked();
  if (b.f.Menu_Smpl_Info.Checked()) {
    if (fm_off || !fm_period) {
      std::string& fs = b.w.Start();
      fs += "Fs = ";
      int64_t p = r.Sample_Period_Ps();
      if (r.Digital_Period_Ps() > 0 && r.Digital_Period_Ps() < p) p = r.Digital_Period_Ps();
      if (r.Sample_Period_Ps() > 0) Append_Value(fs, 1e12 / static_cast<double>(p), Unit_Hz, -3);
      else fs += "...";
      b.w.Text(b.g.Col[0], y, Color_Extra_Info, fs);

      double d;
      if (r.Analyser_Kind() == 0)
        d = r.Analog_Count() * 0.001 * static_cast<double>(r.Sample_Period_Ps()) / static_cast<double>(Time_Per_Div);
      else
        d = r.Acq_Frame_Points() != 0 ? static_cast<double>(r.Analog_Count()) / r.Acq_Frame_Points() * 10 * IQ_Zoom_Value : 0;
      std::string& div = b.w.Start();
      if (aa && b.f.Menu_Smith_Chart.Checked()) {
        div += "Smpl = ";
        Append_Fixed(div, d * 10, 1);
        div += " %";
      } else {
        div += "Div = ";
        Append_Fixed(div, d, 2);
      }
      b.w.Text(b.g.Col[1], y, Color_Extra_Info, div);
    }
    if (fm_off || aa) {
      std::string& smpl = b.w.Start();
      smpl += "Smpl = ";
      Append_Sample_Counts(smpl, r, "  ");
      b.w.Text(b.g.Col[2], y, Color_Extra_Info, smpl);
    }
  }

  if (fm_off || aa) return;
  // The frequency counter.
  const Counter_Reading counter = Read_Counter(r);
  const Counter_Source src = Counter_Source_Of(counter.source);
  // A reading as the counter's texts show it.
  auto append = [](std::string& t, Counter_State state, auto&& value) {
    if (state == Counter_State::None) t += "...";
    else if (state == Counter_State::Overflow) t += "ovf";
    else value(t);
  };
  if (fm_period) {
    std::string& t = b.w.Start();
    t += 'T';
    t += src.text;
    t += " = ";
    append(t, counter.period_state, [&](std::string& u) { Append_Value(u, counter.period_ns, Unit_S, 4); });
    b.w.Text(b.g.Col[0], y, src.color, t);
    std::string& n = b.w.Start();
    n += 'N';
    n += src.text;
    n += " = ";
    append(n, counter.count_state, [&](std::string& u) { u += Format_Number(counter.count, 15, 0); });
    b.w.Text(b.g.Col[2], y, src.color, n);
    return;
  }
  std::string& fq = b.w.Start();
  int32_t color = src.color;
  if (counter.frequency_state == Counter_State::Valid && !counter.ets) {
    fq += 'F';
    fq += src.text;
    fq += " = ";
    Append_Value(fq, counter.frequency_hz, Unit_Hz, -8);
  } else if (counter.ets) {
    fq += "F(ETS) = ";
    Append_Value(fq, counter.frequency_hz, Unit_Hz, -7);
    color = Color_Extra_Info;
  } else {
    fq += 'F';
    fq += src.text;
    fq += " = ...";
  }
  b.w.Text(b.g.Col[2], y, color, fq);
}

// ---- 3. Spectrum markers ------------------------------------------------------------------------

// A spectrum level L (dB of the scale in use) as rms volts and watts.
struct Level_Values {
  double vrms, power;
};
Level_Values Level_To_Values(double level) {
  const double r = FFT_Scale == 1 ? 50 : FFT_Scale == 2 ? 75 : 600;
  if (FFT_Scale == 0) {
    const double v = std::pow(10.0, 0.05 * level);
    return {v, v * v / r};
  }
  const double p = std::pow(10.0, 0.1 * level) * 0.001;
  return {std::sqrt(p * r), p};
}

// "<rms>rms", and with the power view "<rms>rms  <power>".
void Append_Rms_Power(std::string& s, double level) {
  const Level_Values v = Level_To_Values(level);
  Append_Value(s, 1e6 * v.vrms, Unit_V, -4);
  s += "rms";
  if (FFT_Power && FFT_Scale != 0) {
    s += "  ";
    Append_Value(s, 1e6 * v.power, Unit_W, -4);
  }
}

void Append_Level(std::string& s, double level, int decimals = 2) {
  Append_Fixed(s, level, decimals);
  if (Showable(level)) s += FFT_Scale == 0 ? " dBV" : " dBm";
}

void Spectrum_Markers(Blocks& b) {
  const Screen_Text_Layout& g = b.g;
  // A cursor's frequency: the bin the painter draws under it (none without a scale).
  auto freq = [&g](int32_t x) {
    return g.Bin_Hz > 0 && g.Bin_Pixels > 0 ? x * Plot_X_Scale / g.Bin_Pixels * g.Bin_Hz + g.F_View_Left
                                            : std::nan("");
  };
  double f1 = freq(Marker1_x), f2 = freq(Marker2_x);
  if (f1 > f2) std::swap(f1, f2);
  const double top = b.r.FFT_Status_A1() == 1 && b.f.Menu_FFT_A1.Checked() ? FFT_Top_Level_A1 : FFT_Top_Level_A2;
  const double span = FFT_15dB_div ? 120 : 80;
  auto level = [&](int32_t y) { return top - y / 65536.0 * span; };
  std::string& s = b.w.Start();
  if (b.f.Menu_Markers_1.Checked()) {
    s += "F = ";
    Append_Value(s, freq(Marker_x), Unit_Hz, -g.Fft_Digits);
    b.w.Readout(g.Col_L, g.Row_2, s, "F", Color_FFT);
    std::string& v = b.w.Start();
    v += "V = ";
    Append_Level(v, level(Marker_y));
    b.w.Readout(g.Col[1], g.Row_2, v, "V =", Color_FFT);
    std::string& rms = b.w.Start();
    Append_Rms_Power(rms, level(Marker_y));
    b.w.Text(g.Col[2], g.Row_2, Color_Markers, rms);
  }
  if (!b.f.Menu_Markers_2.Checked()) return;
  b.w.Start();
  s += "F1 = ";
  Append_Value(s, f1, Unit_Hz, -g.Fft_Digits);
  b.w.Readout(g.Col_L, g.Row_2, s, "F1", Color_FFT);
  b.w.Start();
  s += "F2 = ";
  Append_Value(s, f2, Unit_Hz, -g.Fft_Digits);
  b.w.Readout(g.Col[0], g.Row_2, s, "F2", Color_FFT);
  b.w.Start();
  s += "dF = ";
  Append_Value(s, std::fabs(f2 - f1), Unit_Hz, -4);
  b.w.Readout(g.Col_L, g.Row_3, s, "dF", Color_FFT);

  int32_t y1 = Marker1_y, y2 = Marker2_y;
  if (y1 > y2) std::swap(y1, y2);
  b.w.Start();
  s += "dV = ";
  Append_Fixed(s, std::fabs(static_cast<double>(Marker1_y) - Marker2_y) * span / 65536, 2);
  s += " dB";
  b.w.Readout(g.Col[0], g.Row_3, s, "dV =", Color_FFT);
  const struct {
    const char* label;
    double level;
    int row;
  } lines[2] = {{"V1", level(y1), g.Row_2}, {"V2", level(y2), g.Row_3}};
  for (const auto& l : lines) {
    b.w.Start();
    s += l.label;
    s += " = ";
    Append_Level(s, l.level);
    const std::string_view label(s.data(), 4);  // "V1 ="
    b.w.Readout(g.Col[1], l.row, s, label, Color_FFT);
    b.w.Start();
    Append_Rms_Power(s, l.level);
    b.w.Text(g.Col[2], l.row, Color_Markers, s);
  }
}

// ---- 4. Time cursors ----------------------------------------------------------------------------

void Time_Cursors(Blocks& b) {
  const Screen_Text_Layout& g = b.g;
  const int y = g.Row_2;
  auto time = [&g](int32_t x) { return x * 0.002 * static_cast<double>(Time_Per_Div) + g.T_Left; };
  const double t = time(Marker_x);
  double t1 = time(Marker1_x), t2 = time(Marker2_x);
  if (t1 > t2) std::swap(t1, t2);
  const double dt = std::fabs(t2 - t1);

  auto sweep_f = [&g](double at) { return at > 0 ? g.Sweep_Start_Hz + at * g.Sweep_Rate : g.Sweep_Start_Hz; };
  double f, f1, f2;
  if (b.r.Analyser_Kind() != 0) {
    auto at = [&g](int32_t x) { return x * 0.0002 * g.Sweep_Span_Hz / IQ_Zoom_Value + g.F_Left; };
    f = at(Marker_x), f1 = at(Marker1_x), f2 = at(Marker2_x);
  } else {
    f = sweep_f(t), f1 = sweep_f(t1), f2 = sweep_f(t2);
  }
  if (f1 > f2) std::swap(f1, f2);
  const double df = std::fabs(f2 - f1);
  const double inv_dt = Marker1_x != Marker2_x ? 1e9 / dt : -1;
  const double inv_t = std::fabs(t) > 0.01 ? 1e9 / std::fabs(t) : -1;
  const bool sweep = Sweep_Case(b);
  const int32_t m = Color_Markers;

  std::string& s = b.w.Start();
  if (b.f.Menu_Markers_1.Checked()) {
    if (sweep) {
      s += "F = ";
      if (g.Sweep_Rate >= 0) Append_Value(s, f, Unit_Hz, -g.View_Digits);
      else s += "...";
      b.w.Text(g.Col_L, y, m, s);
    } else {
      s += "T = ";
      Append_Value(s, t, Unit_S, -5);
      b.w.Text(g.Col_L, y, m, s);
      b.w.Start();
      s += "1/T = ";
      if (inv_t >= 0) Append_Value(s, inv_t, Unit_Hz, -5);
      else s += "...";
      b.w.Text(g.Col[2], y, m, s);
    }
  }
  if (!b.f.Menu_Markers_2.Checked()) return;
  auto text = [&](int x, const char* label, auto&& append) {
    std::string& u = b.w.Start();
    u += label;
    append(u);
    b.w.Text(x, y, m, u);
  };
  if (sweep) {
    const bool known = g.Sweep_Rate >= 0;
    auto value = [&](double v, int res) {
      return [v, res, known](std::string& u) {
        if (known) Append_Value(u, v, Unit_Hz, res);
        else u += "...";
      };
    };
    text(g.Col_L, "F1 = ", value(f1, -g.View_Digits));
    text(g.Col[0], "F2 = ", value(f2, -g.View_Digits));
    text(g.Col[1], "dF = ", value(df, -4));
    text(g.Col[2], "F/dF = ", [&](std::string& u) {
      if (known && df > 1e-9) Append_Fixed(u, (f1 + f2) / (2 * df), 2);
      else u += "...";
    });
  } else if (!Refl_Cursors) {
    text(g.Col_L, "T1 = ", [&](std::string& u) { Append_Value(u, t1, Unit_S, -5); });
    text(g.Col[0], "T2 = ", [&](std::string& u) { Append_Value(u, t2, Unit_S, -5); });
    text(g.Col[1], "dT = ", [&](std::string& u) { Append_Value(u, dt, Unit_S, -4); });
    text(g.Col[2], "1/dT = ", [&](std::string& u) {
      if (inv_dt >= 0) Append_Value(u, inv_dt, Unit_Hz, -4);
      else u += "...";
    });
  } else {
    // Reflectometer: the distance the cursors' time span covers at the cable's velocity factor.
    const double dl = 299792458.0 * dt * 1e-9 * Vel_Factor * 0.001;
    auto metres = [](double v) {
      return [v](std::string& u) {
        if (!Showable(v)) {
          u += "...";
          return;
        }
        u += Format_Number(v, 5, 2);
        u += " m";
      };
    };
    text(g.Col_L, "dT = ", [&](std::string& u) { Append_Value(u, dt, Unit_S, -4); });
    text(g.Col[0], "VF = ", [&](std::string& u) {
      u += Format_Number(Vel_Factor * 0.1, 15, 1);
      u += " %";
    });
    text(g.Col[1], "dL = ", metres(dl));
    text(g.Col[2], "dL(refl.) = ", metres(dl / 2));
  }
}

// ---- 5, 7. Channel measurements and cursor levels ----------------------------------------------

struct Channel_Fields {
  Channel ch;
  bool shown;
  int32_t color;
  int tv_channel;
  double sens;
  int32_t zero;
  int row;
};

Channel_Fields Channel_Of(const Blocks& b, bool a1) {
  return {a1 ? Channel::A1 : Channel::A2,
          a1 ? b.f.Menu_CH_A1.Checked() : b.f.Menu_CH_A2.Checked(),
          a1 ? Color_CH_A1 : Color_CH_A2,
          a1 ? 1 : 2,
          a1 ? A1_Sens_uV : A2_Sens_uV,
          a1 ? A1_Zero : A2_Zero,
          a1 ? b.g.Row_3 : b.g.Row_4};
}

void Measurements(Blocks& b, const Channel_Fields& c) {
  if (!b.f.Menu_Measure.Checked() || !c.shown || NA_AA_Mode || b.g.Spectrum_On) return;
  const Frame_Record& r = b.r;
  const Channel_Measurements m = Measure_Channel(r, c.ch);
  std::string& s = b.w.Start();
  s += "Vpp = ";
  Append_Value(s, m.vpp_uv, Unit_V, -4);
  b.w.Text(b.g.Col_L, c.row, c.color, s);
  b.w.Start();
  s += "Vdc = ";
  Append_Value(s, m.vdc_uv, Unit_V, -4);
  b.w.Text(b.g.Col[0], c.row, c.color, s);

  b.w.Start();
  const int32_t tv = r.TV_Standard();
  if (tv >= 1 && tv <= 3 && r.TV_Channel() == c.tv_channel) {
    s += tv == 1 ? "PAL/SECAM " : tv == 2 ? "NTSC " : "N = ";
    if (r.TV_Line() != 0) Append_Int(s, r.TV_Line());
  } else {
    s += "Vrms = ";
    Append_Value(s, m.vrms_uv, Unit_V, -4);
  }
  b.w.Text(b.g.Col[1], c.row, c.color, s);
}

void Cursor_Levels(Blocks& b, const Channel_Fields& c) {
  if (!b.g.Markers_On || !c.shown || NA_AA_Mode || b.g.Spectrum_On) return;
  std::string& s = b.w.Start();
  if (b.f.Menu_Markers_1.Checked()) {
    s += "V = ";
    Append_Value(s, 8 * c.sens * (65536.0 - Marker_y - c.zero) / 65536, Unit_V, -4);
    b.w.Readout(b.g.Col[2], c.row, s, "V = ", c.color);
  }
  if (b.f.Menu_Markers_2.Checked()) {
    b.w.Start();
    s += "dV = ";
    Append_Value(s, 8 * c.sens * std::fabs(static_cast<double>(Marker1_y) - Marker2_y) / 65536, Unit_V, -4);
    b.w.Readout(b.g.Col[2], c.row, s, "dV = ", c.color);
  }
}

void Spectral_Peak(Blocks& b) {
  if (!b.f.Menu_Measure.Checked() || NA_AA_Mode) return;
  const Frame_Record& r = b.r;
  bool a1;
  if (r.FFT_Status_A1() == 1 && b.f.Menu_FFT_A1.Checked() && b.f.Menu_CH_A1.Checked()) a1 = true;
  else if (r.FFT_Status_A2() == 1 && b.f.Menu_FFT_A2.Checked() && b.f.Menu_CH_A2.Checked()) a1 = false;
  else return;
  const int y = b.g.Row_4;
  const int32_t color = a1 ? Color_CH_A1 : Color_CH_A2;
  const Peak_Reading peak = Read_Spectral_Peak(r, a1 ? Channel::A1 : Channel::A2, FFT_Scale);
  std::string& s = b.w.Start();
  if (peak.valid) {
    s += "Fp = ";
    Append_Value(s, peak.frequency_hz, Unit_Hz, -7);
    b.w.Text(b.g.Col_L, y, color, s);
    b.w.Start();
    s += "Vp = ";
    Append_Level(s, peak.level_db, 3);
    b.w.Text(b.g.Col[1], y, color, s);
    b.w.Start();
    Append_Rms_Power(s, peak.level_db);
    b.w.Text(b.g.Col[2], y, color, s);
  } else {
    b.w.Text(b.g.Col_L, y, color, "Fp = ...");
    b.w.Text(b.g.Col[1], y, color, "Vp = ...");
  }

  const int32_t avg = a1 ? r.FFT_Avg_Count_A1() : r.FFT_Avg_Count_A2();
  b.w.Start();
  if (r.FFT_Status_A1() == 1 && r.FFT_Status_A2() == 1 && r.FFT_Avg_Count_A1() == 1 && r.FFT_Avg_Count_A2() == 1) {
    s += "dPh = ";
    if (a1 ? Phase_Diff_1_Ok : Phase_Diff_2_Ok) {
      Append_Fixed(s, a1 ? Phase_Diff_1 : Phase_Diff_2, 2);
      s += " Deg";
    } else {
      s += "...";
    }
    b.w.Text(b.g.Col[0], y, color, s);
    b.w.Text(b.g.Col[0], y, Color_FFT, "dPh = ");
  } else if (avg > 1) {
    if (FFT_Ave < 6) {
      s += "Av";
      Append_Int(s, int64_t{1} << std::clamp(FFT_Ave + 1, 0, 62));
      s += " = ";
    } else {
      s += "Av Inf = ";
    }
    const size_t prefix = s.size();
    Append_Int(s, avg);
    b.w.Text(b.g.Col[0], y, color, s);
    b.w.Text(b.g.Col[0], y, Color_FFT, std::string_view(s.data(), prefix));
  }
  b.w.Text(b.g.Col_L, y, Color_FFT, "Fp =");
  b.w.Text(b.g.Col[1], y, Color_FFT, "Vp =");
}

// ---- 8. Analyser sweep line ---------------------------------------------------------------------

// Whether a calibration was taken with the generator set up as now (header words 3 to 5).
bool Clbr_Matches(const Clbr_File_Header& h) {
  return h.Word[3] == static_cast<uint32_t>(Gen_Ampl_mVpp) && h.Word[4] == static_cast<uint32_t>(Gen_Sinxx_Corr) &&
         h.Word[5] == static_cast<uint32_t>(Ext_F_Mult);
}

void Analyser_Sweep_Line(Blocks& b) {
  const Frame_Record& r = b.r;
  const int y = b.g.Row_4;
  const int32_t color = Color_Extra_Info;
  std::string& s = b.w.Start();
  s += Analyser_Word("Fstep = ", "Fшаг = ");
  const int64_t steps = int64_t{r.Acq_Frame_Points()} - r.Trig_Index();
  if (steps != 0) Append_Value(s, static_cast<double>(r.Sweep_Span_mHz()) / static_cast<double>(steps) * 0.001, Unit_Hz, -4);
  else s += "...";
  b.w.Text(b.g.Col_L, y, color, s);

  b.w.Start();
  s += "RBW = ";
  if (r.HR_Factor() != 0) Append_Value(s, (r.Analyser_Wide_RBW() != 0 ? 1.87 : 0.88) * 2e8 / r.HR_Factor(), Unit_Hz, -4);
  else s += "...";
  b.w.Text(b.g.Col[0], y, color, s);

  b.w.Start();
  s += Analyser_Word("Clbr. File - ", "Файл калибр. - ");
  if (b.f.Menu_NA.Checked() && !NA_Clbr_File.empty() && NA_Use_Clbr) {
    const bool async_ok = NA_Async_Fs_En || Na_Clbr_Header.Word[6] != 1;
    if (!(Clbr_Matches(Na_Clbr_Header) && async_ok)) s += "(!) ";
    s += File_Name_Part(NA_Clbr_File);
  } else if (b.f.Menu_AA.Checked() && !AA_Clbr_File.empty() && AA_Use_Clbr) {
    if (!Clbr_Matches(Aa_Clbr_Header)) s += "(!) ";
    s += File_Name_Part(AA_Clbr_File);
  } else {
    s += "...";
  }
  b.w.Text(b.g.Col[1], y, color, s);
}

}  // namespace

void Draw_Screen_Text(TMFrm& form, Canvas& canvas) {
  const Screen_Text_Layout g = Make_Screen_Text_Layout(form);
  Screen_Text_Writer w(canvas, g);
  Blocks b{form, w, g, Acq_Frame_Info};
  if (g.Spectrum_On) Spectrum_Header(b);
  else if (NA_AA_Mode) Analyser_Header(b);
  else Scope_Header(b);
  Row_1(b);
  if (g.Markers_On && g.Spectrum_On) Spectrum_Markers(b);
  if (g.Markers_On && !g.Spectrum_On && !(form.Menu_AA.Checked() && form.Menu_Smith_Chart.Checked())) Time_Cursors(b);
  const Channel_Fields a1 = Channel_Of(b, true), a2 = Channel_Of(b, false);
  Measurements(b, a1);
  if (g.Markers_On && NA_AA_Mode && !g.Spectrum_On) Draw_Analyser_Marker_Readouts(form, w, g);
  Cursor_Levels(b, a1);
  Spectral_Peak(b);
  Measurements(b, a2);
  Cursor_Levels(b, a2);
  if (NA_AA_Mode) Analyser_Sweep_Line(b);
}
