/*
 * Each painter works out its pixel positions from the plot geometry globals on every call, so a
 * resized plot needs no notice here. The grid, frame and trigger line are strokes on the given
 * canvas. The two warning painters pick at most one text by priority, return without drawing when
 * nothing applies, and otherwise share one box painter. They leave the canvas pen, brush and font
 * changed, so a caller sets its own before drawing on.
 */
#include "display/grid.h"

#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "display/painter_state.h"
#include "display/plot_math.h"
#include "platform/canvas/canvas.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

void Line(Canvas& c, int x0, int y0, int x1, int y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

// A warning centred in the lower part of the plot: the text in a box of the background colour
// outlined in the text's colour.
void Draw_Warning_Box(Canvas& c, std::string_view text, int32_t color) {
  const int h = Font_Large ? 15 : Font_Small ? 11 : 13;
  c.Font.Name = "Tahoma";
  c.Font.Height = -h;
  c.Font.Bold = false;
  c.Font.Color = color;
  c.Pen.Color = color;
  c.Brush.Color = Color_Background;
  c.Brush.Style = Brush_Style::Solid;
  // The width is measured in the font selected on the canvas, so the font has to be set before
  // this.
  const int w = c.TextWidth(text);
  const int cx = Plot_Left + Plot_Width / 2;
  // The box centre lies 13/16 of the way down: 650 pixels below the top of an 800-pixel plot.
  const int cy = Clamp_Px(Plot_Top + int64_t{13} * Plot_Height / 16);
  c.Rectangle(cx - w / 2 - 20, cy - h, cx + w / 2 + 20, cy + h + 1);
  c.TextOut(cx - w / 2, cy - h / 2, text);
}

// Warning texts are built in one buffer that keeps its room between frames.
std::string warning_text;

const char* Text(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

}  // namespace

void Draw_Plot_Frame(Canvas& c) {
  c.Pen.Color = Color_Grid_Frame;
  const int l = Plot_Left - 1, t = Plot_Top - 1;
  const int r = Plot_Left + Plot_Width + 1, b = Plot_Top + Plot_Height + 1;
  // The first corner is repeated because a polyline is open; without it the top edge would be
  // missing.
  const Canvas_Point corners[5] = {{l, t}, {l, b}, {r, b}, {r, t}, {l, t}};
  c.Polyline(corners);
}

void Draw_Grid(Canvas& c) {
  c.Pen.Color = Color_Grid;
  const int L = Plot_Left, T = Plot_Top, W = Plot_Width, H = Plot_Height;
  const int d = W / 10, e = H / 8;
  // A plot narrower than 10 pixels gives a step of 0, and the loop would never end. With W = 1000
  // the step is 100 and eleven lines are drawn, both edges included.
  if (d > 0)
    for (int x = 0; x <= W; x += d) Line(c, L + x, T, L + x, T + H + 1);
  if (e > 0)
    for (int y = 0; y <= H; y += e) Line(c, L, T + y, L + W + 1, T + y);
  const int mid_y = T + H / 2, mid_x = L + W / 2;
  // Multiplying before dividing keeps rounding from adding up: with W = 1005 the tick for i = 49
  // is at 984, where steps of W / 50 would reach only 980. Each tick is three pixels long, since
  // the end point is not drawn.
  for (int i = 0; i < 50; ++i) {
    const int x = static_cast<int>(L + int64_t{W} * i / 50);
    Line(c, x, T, x, T + 3);
    Line(c, x, T + H - 2, x, T + H + 1);
    Line(c, x, mid_y - 1, x, mid_y + 2);
  }
  for (int i = 0; i < 40; ++i) {
    const int y = static_cast<int>(T + int64_t{H} * i / 40);
    Line(c, L, y, L + 3, y);
    Line(c, L + W - 2, y, L + W + 1, y);
    Line(c, mid_x - 1, y, mid_x + 2, y);
  }
}

void Draw_Trig_Position(Canvas& c) {
  const int64_t n = int64_t{Acq_Frame_Info.Trig_Index()} - View_Start;
  if (n < 0) return;
  // The column is not limited on the right; a line that lands past the plot is covered when the
  // overlay fills the margin.
  const int x = Round_Px(static_cast<double>(n) * Pixels_Per_Sample(Acq_Frame_Info.Sample_Period_Ps()));
  c.Pen.Color = Color_Trig_Pos;
  Line(c, Clamp_Px(int64_t{Plot_Left} + x), Plot_Top, Clamp_Px(int64_t{Plot_Left} + x), Plot_Top + Plot_Height);
}

void Draw_FFT_Warning(TMFrm& form, Canvas& c) {
  const int32_t s1 = Acq_Frame_Info.FFT_Status_A1(), s2 = Acq_Frame_Info.FFT_Status_A2();
  const char* channel = nullptr;
  int32_t status = 0;
  // A missing spectrum is reported before an overdriven input, and A1 before A2. Overdrive counts
  // only where a spectrum was computed (status 1).
  if (form.Menu_FFT_A1.Checked() && s1 >= 2) channel = " A1 ", status = s1;
  else if (form.Menu_FFT_A2.Checked() && s2 >= 2) channel = " A2 ", status = s2;
  else if (s1 == 1 && Acq_Frame_Info.A1_Overdriven()) channel = " A1 ", status = -1;
  else if (s2 == 1 && Acq_Frame_Info.A2_Overdriven()) channel = " A2 ", status = -1;
  else return;

  std::string& t = warning_text;
  t.clear();
  // The channel name carries a space on both sides, so the pieces join into "There are no A1
  // samples for FFT."
  switch (status) {
    case 2:
      t.append(Text("There are no", "Нет отсчетов канала")).append(channel).append(Text("samples for FFT.", "для БПФ"));
      break;
    case 3:
      t.append(Text("Turn off Peak Detector for FFT.", "Выключите пиковый детектор для БПФ."));
      break;
    case 4:
      t.append(Text("Unsufficient", "Недостаточно отсчетов канала")).append(channel).append(Text("samples for FFT.", "для БПФ."));
      break;
    default:  // overdriven
      t.append(Text("Input", "Вход")).append(channel).append(Text("is overdriven", "перегружен"));
      break;
  }
  Draw_Warning_Box(c, t, Color_FFT);
}

void Draw_Generator_Warning(Canvas& c, bool antenna) {
  const int32_t ampl = Acq_Frame_Info.Acq_Frame_Gen_Ampl();
  // The value is in microvolts per division, as in Measure_Channel, whatever the variable's name
  // says.
  const double a1_volts_per_div = Acq_Frame_Info.A1_Scale() + Acq_Frame_Info.A1_Scale_Micro() * 1e-6;
  const char* text = nullptr;
  // Zero is tested first because it would also pass as too low. The amplitude is low when it is
  // under a fifth of the plot's full height: at 100000 microvolts per division the height is 800
  // mV, so 159 is low and 160 is not.
  if (antenna && ampl == 0) text = Text("Generator is Off", "Генератор выключен");
  else if (antenna && ampl * 5.0 < a1_volts_per_div * 8 * 0.001) text = Text("Amplitude is low", "Амплитуда генератора мала");
  else if (Acq_Frame_Info.A1_Overdriven()) text = Text("Input is overdriven", "Вход перегружен");
  else return;
  Draw_Warning_Box(c, text, antenna ? Color_AA_SWR : Color_NA_Ampl);
}
