/*
 * Draws the analyser curves of the current frame, the measuring cursors and the axis labels beside
 * the plot. Draw_Analyser_Curves turns the complex points in Analyser_Re and Analyser_Im into
 * vertical codes, one array per curve, and Draw_Curve passes the arrays to Draw_Trace; the Smith
 * chart takes reflection coefficients from AA_Gamma instead. The axis functions work from the
 * scale alone and share the eight divisions of Division_Y. The code arrays are shared static
 * storage, so drawing is not reentrant.
 */
#include "display/analyser_graphs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "display/analyser_maths.h"
#include "display/plot_math.h"
#include "display/services.h"
#include "display/smith_chart.h"
#include "display/trace.h"
#include "platform/canvas/canvas.h"
#include "platform/int_convert.h"
#include "platform/numbers.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

std::array<Complex, Analyser_Points> AA_Gamma;

namespace {

// Marks a point without a value. The arrays are filled with it before each conversion, so skipped
// points do not show codes of an earlier frame.
constexpr int32_t No_Code = 0x7FFFFFFF;

// The code arrays of one frame, kept between frames so that a frame allocates nothing.
enum Curve { NA_Amp, NA_Phase, AA_SWR, AA_RL, AA_Q, AA_Rs, AA_Xs, AA_Z, AA_Ph, AA_Rp, AA_Xp, Curve_Count };
// Draw_Analyser_Curves clears the arrays from NA_Amp to NA_Phase or from AA_SWR to AA_Xp, so the
// curves of each group must stay adjacent in the enumeration, with these names at the ends.
std::array<std::array<int32_t, Analyser_Points>, Curve_Count> codes;

void Line(Canvas& c, int x0, int y0, int x1, int y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

// The sample index under a horizontal cursor position (1/5000 of the plot width), counted
// from the first point on show.
int Marker_Index(int32_t points, int32_t marker_x) {
  // With 1000 points, marker_x 2500 is half the width: index 500 at zoom 1 and 250 at zoom 2, to
  // which View_Start is added.
  return static_cast<int>(Round_Clamp(points * static_cast<double>(marker_x) * 0.0002 / IQ_Zoom_Value,
                                      -Px_Limit, Px_Limit, 0)) + View_Start;
}

void Set_Axis_Font(Canvas& c, int32_t color) {
  c.Font.Name = "Tahoma";
  c.Font.Height = -(Font_Large ? 13 : 11);
  c.Font.Bold = false;
  c.Font.Color = color;
  c.Brush.Style = Brush_Style::Clear;
}

// Has to agree with the height in Set_Axis_Font, because the label functions centre their text by
// it.
int Axis_Font_Px() { return Font_Large ? 13 : 11; }
int Division_Y(int i) { return Plot_Top + i * Plot_Height / 8; }

// A label right of the plot, centred on division line i.
void Right_Label(Canvas& c, int i, std::string_view text) {
  c.TextOut(Plot_Left + Plot_Width + 7, Division_Y(i) - Axis_Font_Px() / 2 - 2, text);
}

// A label left of the plot, ending 4 px before it: centred on division line i (position 0),
// above it (1) or below it (2), so that graphs 2 and 3 share the border.
void Left_Label(Canvas& c, int i, int position, std::string_view text) {
  const int h = Axis_Font_Px();
  int y = Division_Y(i) - h / 2 - 2;
  if (position == 1) y = Division_Y(i) - h - 3;
  else if (position == 2) y = Division_Y(i) + 1;
  c.TextOut(Plot_Left - 4 - c.TextWidth(text), y, text);
}

// Decimals for a label step: enough to tell the labels apart.
int Step_Decimals(double step) {
  // The step is judged in hundredths: 3 gives 300 and no decimals, 2.5 gives 250 and one, 0.25
  // gives 25 and two.
  const int64_t s = Round_To_Int(step * 100);
  if (s % 100 == 0) return 0;
  if (s % 10 == 0) return 1;
  return 2;
}

// The SI prefix rule of the impedance scales: the step per division (|Z|) and its prefix.
struct Ohm_Step {
  double step;
  const char* prefix;
};
Ohm_Step Ohm_Step_Of(double scale) {
  // An eighth of the full scale, with the prefix factor folded in: 8000 gives 1 "k", 400 gives 50
  // without a prefix, and 0.08 gives 10 "m". Exactly 1000 still has no prefix and gives 125.
  if (scale > 1000) return {scale * 0.000125, "k"};
  if (scale < 0.1) return {scale * 125, "m"};
  return {scale * 0.125, ""};
}

void Draw_Curve(Canvas& c, Curve k, int32_t color, int count, int m1, int m2) {
  const std::span<const int32_t> a(codes[k].data(), static_cast<size_t>(count));
  // Pixels per point: a plot 1000 wide with 500 points at zoom 2 gives 4. The count must not be 0,
  // which Draw_Analyser_Curves ensures by returning early.
  const double px = IQ_Zoom_Value * static_cast<double>(Plot_Width) / count;
  Draw_Trace(c, std::min(Draw_Mode, 1), Plot_Left, Plot_Top, a, a, count, color, 1, 0, 0, px, View_Start, 0, 1, m1,
             m2, Acq_Frame_Info);
}

}  // namespace

void Draw_Cursors(TMFrm& form, Canvas& c, bool horizontal, bool vertical) {
  c.Pen.Color = Color_Markers;
  const int right = Plot_Left + Plot_Width + 1, bottom = Plot_Top + Plot_Height + 1;
  auto h_line = [&](int32_t y) {
    // The sum is formed in 64 bits and then clamped, so a cursor far outside the plot cannot
    // overflow the coordinate.
    const int row = Clamp_Px(int64_t{Plot_Top} + Round_Px(y * Plot_Y_Scale));
    Line(c, Plot_Left, row, right, row);
  };
  auto v_line = [&](int32_t x) {
    const int col = Clamp_Px(int64_t{Plot_Left} + Round_Px(x * Plot_X_Scale));
    Line(c, col, Plot_Top, col, bottom);
  };
  // One marker mode uses Marker_x and Marker_y, the other the two numbered pairs; with neither
  // checked no line is drawn.
  if (form.Menu_Markers_1.Checked()) {
    if (horizontal) h_line(Marker_y);
    if (vertical) v_line(Marker_x);
  } else if (form.Menu_Markers_2.Checked()) {
    if (horizontal) {
      h_line(Marker1_y);
      h_line(Marker2_y);
    }
    if (vertical) {
      v_line(Marker1_x);
      v_line(Marker2_x);
    }
  }
}

void Draw_Analyser_Curves(TMFrm& form, Canvas& c) {
  const Frame_Record& fr = Acq_Frame_Info;
  // Limited to the size of the code arrays, whatever count the frame reports.
  const int count = std::clamp(fr.Acq_Frame_Points(), 0, Analyser_Points);
  const bool smith = form.Menu_AA.Checked() && form.Menu_Smith_Chart.Checked();
  const int kind = fr.Analyser_Kind();
  // The frame's kind must match the mode checked in the menu, so a frame taken in the other mode
  // is not drawn with the wrong curves.
  if (count == 0 || !((kind == 1 && form.Menu_NA.Checked()) || (kind == 2 && form.Menu_AA.Checked()))) return;

  // Marker points (the dots on the curves), -1 none.
  int m1 = -1, m2 = -1;
  if (IQ_Markers) {
    if (form.Menu_Markers_1.Checked()) {
      m1 = Marker_Index(count, Marker_x);
    } else if (form.Menu_Markers_2.Checked()) {
      m1 = Marker_Index(count, Marker1_x);
      m2 = Marker_Index(count, Marker2_x);
    }
  }
  const int first = kind == 1 ? NA_Amp : AA_SWR, last = kind == 1 ? NA_Phase : AA_Xp;
  for (int k = first; k <= last; ++k) std::fill_n(codes[k].begin(), count, No_Code);

  if (kind == 1) {
    // Corrects for a sensitivity changed since the frame was taken: a frame scale of 1000000 shown
    // at 500000 gives a gain of 2.
    const double gain = (fr.A1_Scale() + fr.A1_Scale_Micro() * 1e-6) / A1_Sens_uV;
    for (int i = 0; i < count; ++i) {
      const double re = Analyser_Re[i], im = Analyser_Im[i];
      if (!Analyser_Point_Valid(re, im)) continue;
      const NA_Values v = NA_Point_Values(Complex(re, im), gain);
      // Written as a negation so that NaN is rejected along with zero and negative amplitudes; the
      // point then keeps No_Code in both curves.
      if (!(v.a > 0)) continue;
      codes[NA_Amp][i] = NA_Amplitude_Code(v.a, NA_Amp_Div);
      codes[NA_Phase][i] = Phase_Degrees_Code(v.phase_deg);
    }
    // The phase is drawn first, so the amplitude lies over it where they cross.
    if (form.Menu_NA_Phase.Checked()) Draw_Curve(c, NA_Phase, Color_NA_Phase, count, m1, m2);
    if (form.Menu_NA_Ampl.Checked()) Draw_Curve(c, NA_Amp, Color_NA_Ampl, count, m1, m2);
    return;
  }

  if (smith) {  // the chart needs the reflection coefficients only
    for (int i = 0; i < count; ++i) {
      const double re = Analyser_Re[i], im = Analyser_Im[i];
      // No optional part is requested, as the reflection coefficient is delivered even with a
      // parts mask of 0.
      if (Analyser_Point_Valid(re, im)) AA_Gamma[i] = AA_Point_Values(Complex(re, im), AA_R0, 0).gamma;
    }
    // The chart gets a single marker, at the first point on show, in either marker mode; the
    // cursor positions play no part.
    const int marker = form.Menu_Markers_1.Checked() || form.Menu_Markers_2.Checked() ? View_Start : -1;
    Draw_Smith_Trace(c, AA_Gamma, std::min(fr.Analog_Count(), count), fr.Ring_Write_Pos(), Color_AA_SWR, marker);
    return;
  }
  // Only the curves on show are computed: the rest keep "no point".
  auto either = [](const ctl::Menu_Item& a, const ctl::Menu_Item& b) { return a.Checked() || b.Checked(); };
  const bool show_xp = either(form.Menu_AA_G2_Xp, form.Menu_AA_G3_Xp), show_rp = either(form.Menu_AA_G2_Rp, form.Menu_AA_G3_Rp);
  const bool show_ph = either(form.Menu_AA_G2_Ph, form.Menu_AA_G3_Ph), show_z = either(form.Menu_AA_G2_Z, form.Menu_AA_G3_Z);
  const bool show_xs = either(form.Menu_AA_G2_Xs, form.Menu_AA_G3_Xs), show_rs = either(form.Menu_AA_G2_Rs, form.Menu_AA_G3_Rs);
  const bool show_q = form.Menu_AA_G1_Q.Checked(), show_rl = form.Menu_AA_G1_RL.Checked();
  const bool show_swr = form.Menu_AA_G1_SWR.Checked();
  // Several curves share a part: phase and |Z| need the polar form, while Q, Rp and Xp need the
  // parallel one. Rs and Xs have no flag because they are used without asking for a part. A new
  // curve needs its part added here, or its value may not be computed.
  const unsigned parts = (show_swr ? AA_Reflection : 0u) | (show_rl ? AA_Return_Loss : 0u) |
                         (show_ph || show_z ? AA_Polar : 0u) | (show_q || show_rp || show_xp ? AA_Parallel : 0u);
  for (int i = 0; i < count; ++i) {
    const double re = Analyser_Re[i], im = Analyser_Im[i];
    if (!Analyser_Point_Valid(re, im)) continue;
    const AA_Values v = AA_Point_Values(Complex(re, im), AA_R0, parts);
    // Stored whichever curves are on show.
    AA_Gamma[i] = v.gamma;
    if (show_q) codes[AA_Q][i] = Q_Code(v.q, AA_Q_Scale);
    if (show_xp) codes[AA_Xp][i] = Ohm_Code(v.xp, AA_Imp_Scale);
    if (show_rp) codes[AA_Rp][i] = Ohm_Code(v.rp, AA_Imp_Scale);
    if (show_ph) codes[AA_Ph][i] = Phase_Degrees_Code(v.phase_deg);
    if (show_z) codes[AA_Z][i] = Abs_Z_Code(v.abs_z, AA_Imp_Scale);
    if (show_xs) codes[AA_Xs][i] = Ohm_Code(v.xs, AA_Imp_Scale);
    if (show_rs) codes[AA_Rs][i] = Ohm_Code(v.rs, AA_Imp_Scale);
    if (show_rl) codes[AA_RL][i] = RL_Code_dB(v.rl_db);
    if (show_swr) codes[AA_SWR][i] = SWR_Code(v.swr, AA_SWR_Scale);
  }
  // The drawing order decides what lies on top: the curves of graph 1 come last and cover the
  // others.
  if (show_xp) Draw_Curve(c, AA_Xp, Color_AA_Xp, count, m1, m2);
  if (show_rp) Draw_Curve(c, AA_Rp, Color_AA_Rp, count, m1, m2);
  if (show_ph) Draw_Curve(c, AA_Ph, Color_NA_Phase, count, m1, m2);
  if (show_z) Draw_Curve(c, AA_Z, Color_AA_Z, count, m1, m2);
  if (show_xs) Draw_Curve(c, AA_Xs, Color_AA_Xs, count, m1, m2);
  if (show_rs) Draw_Curve(c, AA_Rs, Color_AA_Rs, count, m1, m2);
  if (show_q) Draw_Curve(c, AA_Q, Color_AA_SWR, count, m1, m2);
  if (show_rl) Draw_Curve(c, AA_RL, Color_AA_SWR, count, m1, m2);
  if (show_swr) Draw_Curve(c, AA_SWR, Color_AA_SWR, count, m1, m2);
}

void Draw_dB_Axis(Canvas& c, int32_t db_per_div, bool return_loss, int32_t color) {
  Set_Axis_Font(c, color);
  for (int i = return_loss ? 1 : 0; i <= 8; ++i) {
    std::string text;
    if (db_per_div == 0) text = Format_Fixed(0.2 * (8 - i), 1);
    else if (return_loss) text = Int_To_Text(-int64_t{db_per_div} * i);
    else text = Int_To_Text(int64_t{db_per_div} * (1 - i));
    Right_Label(c, i, text);
  }
  if (return_loss) Right_Label(c, 0, "R.L.");
}

void Draw_Phase_Axis(Canvas& c, int32_t color, int position) {
  Set_Axis_Font(c, color);
  for (int i = 1; i <= 8; ++i) Left_Label(c, i, position, Int_To_Text((4 - i) * 45));
  Left_Label(c, 0, position, "Ph.");
}

void Draw_SWR_Axis(Canvas& c, double swr_scale, int32_t color) {
  Set_Axis_Font(c, color);
  const double step = swr_scale / 8;
  const int decimals = Step_Decimals(step);
  for (int i = 1; i <= 8; ++i) Right_Label(c, i, Format_Fixed(1 + (8 - i) * step, decimals));
  Right_Label(c, 0, "SWR");
}

void Draw_Q_Axis(Canvas& c, double q_scale, int32_t color) {
  Set_Axis_Font(c, color);
  const double step = q_scale / 8;
  for (int i = 1; i <= 8; ++i) Right_Label(c, i, Format_Fixed((8 - i) * step, q_scale >= 100 ? 0 : 1));
  Right_Label(c, 0, "Q");
}

void Draw_Z_Axis(Canvas& c, double ohm_scale, std::string_view caption, int32_t color, int position) {
  Set_Axis_Font(c, color);
  const Ohm_Step s = Ohm_Step_Of(ohm_scale);
  const int decimals = Step_Decimals(s.step);
  for (int i = 1; i <= 8; ++i) Left_Label(c, i, position, Format_Fixed((8 - i) * s.step, decimals) + s.prefix);
  Left_Label(c, 0, position, caption);
}

void Draw_Ohm_Axis(Canvas& c, double ohm_scale, std::string_view caption, int32_t color, int position) {
  Set_Axis_Font(c, color);
  const Ohm_Step s = Ohm_Step_Of(ohm_scale);
  const int decimals = Step_Decimals(2 * s.step);
  for (int i = 1; i <= 8; ++i) Left_Label(c, i, position, Format_Fixed((4 - i) * 2 * s.step, decimals) + s.prefix);
  Left_Label(c, 0, position, caption);
}
