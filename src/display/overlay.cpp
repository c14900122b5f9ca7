/*
 * Paints the margins around the finished plot and then the readouts, scales and handles on top, so
 * the order of calls decides what covers what. Paint_Overlay drives the rest: it fills the margins
 * first, which also trims whatever the plot painters drew past the edges, then adds the items that
 * suit the current view. Vertical positions travel as codes from 0 to 65536, and Code_Row turns
 * them into pixel rows. The busy indicator keeps its state between redraws and consumes tick
 * flags, so it should be drawn once per redraw.
 */
#include "display/overlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "display/analyser_graphs.h"
#include "display/grid.h"
#include "display/painter_state.h"
#include "display/plot_math.h"
#include "display/screen_text.h"
#include "display/services.h"
#include "platform/canvas/canvas.h"
#include "platform/numbers.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

namespace {

constexpr double Full_Scale = 65536;  // codes from the bottom to the top edge of the plot

int Text_Height() { return Font_Large ? 15 : Font_Small ? 11 : 13; }

void Set_Font(Canvas& c, int height, int32_t color) {
  c.Font.Name = "Tahoma";
  c.Font.Height = -height;
  c.Font.Bold = false;
  c.Font.Color = color;
}

void Line(Canvas& c, int x0, int y0, int x1, int y1) {
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

// The row of a code position (0 bottom .. 65536 top).
int Code_Row(double code) { return Clamp_Px(Plot_Top + int64_t{Round_Px((Full_Scale - code) * Plot_Y_Scale)}); }

// Where the trigger-source marker of a digital channel k (1..4) sits: the middle of the slot its
// trace uses (the live trace alone, the live and the background trace sharing the division).
int Digital_Marker_Code(TMFrm& form, int k, bool live) {
  // A division is 8192 codes high, so 4096 is its middle, and 2048 and 6144 are the middles of its
  // lower and upper halves. With bgD_Zero set the background trace has the upper half and the live
  // one the lower; otherwise they swap.
  int b;
  if (!live) b = bgD_Zero ? 6144 : 2048;
  else if (BG_Acq_Frame_Info.Acq_Frame_Points() == 0 || !form.Menu_BG_View.Checked()) b = 4096;
  else b = bgD_Zero ? 2048 : 6144;
  return b + Digital_Division(k);
}

// The code position of the record's trigger level on the screen now: an analog level is
// carried over to the current V/div around the shown zero c.
double Trig_Source_Code(int c, const Frame_Record& r) {
  const int32_t src = r.Trig_Source_Used();
  if (src != 1 && src != 2) return c;
  const bool a1 = src == 1;
  const double sens = a1 ? A1_Sens_uV : A2_Sens_uV;
  const double zero_level = a1 ? r.A1_Zero_Level() : r.A2_Zero_Level();
  const double scale = a1 ? r.A1_Scale() : r.A2_Scale();
  // The distance from the recorded zero is rescaled, then added to the shown zero. A level of
  // 40000 over a zero of 32768, recorded at 100000 microvolts per division and shown at 200000,
  // lies 7232 / 2 = 3616 codes above c.
  return (r.Trig_Level_Used() - zero_level) * scale / sens + c;
}

// The source channel's shown zero (analog) or marker position (digital); false when the
// record names no source.
bool Trig_Source_Position(TMFrm& form, const Frame_Record& r, bool live, int& c) {
  const int32_t src = r.Trig_Source_Used();
  // Callers index the colour tables with the source minus 1 after a true result, so this range
  // test guards them too. On false, c is left unchanged.
  if (src < 1 || src > 6) return false;
  if (src == 1) c = live ? A1_Zero : bgA1_Zero;
  else if (src == 2) c = live ? A2_Zero : bgA2_Zero;
  else c = Digital_Marker_Code(form, src - 2, live);
  return true;
}

// The event text, built in one buffer that keeps its room between frames.
std::string event_text;

// True when either channel has a computed spectrum, whatever the menu items say.
bool Spectrum_Shown() { return Acq_Frame_Info.FFT_Status_A1() == 1 || Acq_Frame_Info.FFT_Status_A2() == 1; }

// The activity indicator's state: hand and ring positions (0..9) and the status packets that
// came since the last frame.
int spinner_hand, spinner_ring, spinner_idle_status;

// A point on a circle, clockwise from the top by `turn` (1 = a whole turn).
Canvas_Point On_Circle(int cx, int cy, double r, double turn) {
  const double a = turn * 2 * std::numbers::pi;
  // Rows grow downwards, hence the minus on the cosine: a quarter turn gives the point to the
  // right of the centre.
  return {cx + Round_Px(r * std::sin(a)), cy - Round_Px(r * std::cos(a))};
}

// The sector of the circle from `from` to `to` turns, clockwise from the top.
void Sector(Canvas& c, int cx, int cy, int r, double from, double to) {
  // These points only give the directions of the two edges. A radius of 100 rather than the small
  // r keeps rounding to whole pixels from bending the angles.
  const Canvas_Point a = On_Circle(cx, cy, 100, to), b = On_Circle(cx, cy, 100, from);
  c.Pie(cx - r, cy - r, cx + r + 1, cy + r + 1, a.x, a.y, b.x, b.y);  // counter-clockwise: to .. from
}

}  // namespace

void Draw_Trig_Source_Marker(Canvas& c, int code, const Frame_Record& record, int32_t color) {
  const double p = Trig_Source_Code(code, record);
  // A NaN level fails both comparisons below and would be drawn as if it lay above the plot.
  if (std::isnan(p)) return;
  c.Pen.Color = color;
  c.Brush.Color = color;
  c.Brush.Style = Brush_Style::Solid;
  const int xr = Plot_Left + Plot_Width + 1;
  const int bottom = Plot_Top + Plot_Height;
  // A level inside the plot gets a triangle at its row, pointing left. One outside gets a small
  // triangle beyond the lower or upper right corner, pointing towards where the level lies;
  // exactly 65536 counts as above.
  if (p >= 0 && p < Full_Scale) {
    const int y = Code_Row(p);
    Line(c, xr + 1, y, xr + 2, y);
    const Canvas_Point t[3] = {{xr + 2, y}, {xr + 6, y + 4}, {xr + 6, y - 4}};
    c.Polygon(t);
  } else if (p < 0) {
    const Canvas_Point t[3] = {{xr + 1, bottom + 7}, {xr + 4, bottom + 4}, {xr - 2, bottom + 4}};
    c.Polygon(t);
  } else {
    const Canvas_Point t[3] = {{xr + 1, Plot_Top - 8}, {xr + 4, Plot_Top - 5}, {xr - 2, Plot_Top - 5}};
    c.Polygon(t);
  }
}

void Draw_Trig_Band_Marker(Canvas& c, double level, bool dragged, int32_t color, bool selected) {
  // A NaN level is shown at the bottom, and one outside the plot sits at the nearer edge, so the
  // handle stays within reach.
  const double shown = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, Full_Scale);
  const int y = Code_Row(static_cast<double>(Round_Clamp(shown, 0, 65536, 0)));
  // The band counts in steps of 256 codes to either side of the level: a band of 16 is 4096 codes,
  // which is 50 rows in a plot 800 rows high.
  const int d = Round_Px(Trig_Band * 256.0 * Plot_Y_Scale);
  const int bottom = Plot_Top + Plot_Height;
  // The margins are already painted by now, so the band's edges are held inside the plot.
  const int y_up = std::clamp(Clamp_Px(int64_t{y} - d), Plot_Top, bottom);
  const int y_down = std::clamp(Clamp_Px(int64_t{y} + d), Plot_Top, bottom);
  const int x1 = Plot_Left + 1, W = Plot_Width;

  c.Pen.Color = color;
  c.Brush.Color = Color_Background;
  c.Brush.Style = Brush_Style::Solid;
  const Canvas_Point pentagon[5] = {{W + x1 + 1, y}, {W + x1 + 8, y + 7}, {W + x1 + 18, y + 7},
                                    {W + x1 + 18, y - 7}, {W + x1 + 8, y - 7}};
  c.Polygon(pentagon);
  if (selected) {  // a "T": this channel is the trigger source
    Line(c, W + x1 + 12, y + 3, W + x1 + 12, y - 3);
    Line(c, W + x1 + 15, y - 3, W + x1 + 8, y - 3);
  }
  if (dragged) {
    const int32_t dim = Blend_Color(Color_Trig_Pos, Color_Background, 1.5);
    // In a narrow band the three lines nearly meet, so the level itself gets the bright colour; in
    // a wider one the edges do. The level is drawn last and stays visible where rows coincide.
    const bool narrow = Trig_Band <= 3;
    c.Pen.Color = narrow ? dim : Color_Trig_Pos;
    Line(c, Plot_Left, y_up, Plot_Left + W + 1, y_up);
    Line(c, Plot_Left, y_down, Plot_Left + W + 1, y_down);
    c.Pen.Color = narrow ? Color_Trig_Pos : dim;
    Line(c, Plot_Left, y, Plot_Left + W + 1, y);
  }
  if (Debug_Mode) {
    // Above the marker, as the channel markers' codes: the margin beside it is narrower than
    // the text, so the text starts at the marker's tip or as far left as it needs to end
    // inside the bitmap (as wide as the plot and both its side margins).
    Set_Font(c, 10, color);
    c.Brush.Style = Brush_Style::Clear;
    const std::string text = Format_Fixed(shown, shown >= 99999 ? 0 : 2);
    const int bitmap_right = 2 * Plot_Left + W;
    c.TextOut(std::min(W + x1 + 1, bitmap_right - c.TextWidth(text)), y - 20, text);
  }
}

void Draw_Channel_Marker(Canvas& c, int zero, int32_t color, bool overdriven) {
  const int y = Code_Row(zero);
  const int xe = Plot_Left - 1;
  c.Pen.Color = color;
  c.Brush.Color = Color_Background;
  c.Brush.Style = Brush_Style::Solid;
  const Canvas_Point pentagon[5] = {{xe - 1, y}, {xe - 8, y + 7}, {xe - 18, y + 7}, {xe - 18, y - 7},
                                    {xe - 8, y - 7}};
  c.Polygon(pentagon);
  // Overdrive dims only the zigzag inside the marker; the outline keeps the channel colour.
  c.Pen.Color = overdriven ? Blend_Color(color, Color_Background, 2) : color;
  // The last point is one pixel further right than the upper stroke's end, because the end point
  // of a line is not drawn.
  const Canvas_Point zig[4] = {{xe - 14, y - 3}, {xe - 8, y - 3}, {xe - 14, y + 3}, {xe - 7, y + 3}};
  c.Polyline(zig);
  if (Debug_Mode) {
    // A 32-bit value needs at most 11 characters, sign included. No terminating zero is written,
    // so the length comes from the returned end.
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, zero).ptr;
    Set_Font(c, 10, color);
    c.Brush.Style = Brush_Style::Clear;
    c.TextOut(xe - 28, y - 20, std::string_view(text, static_cast<size_t>(end - text)));
  }
}

void Draw_Digital_Labels(Canvas& c, int k, int32_t color) {
  const int h = Text_Height();
  Set_Font(c, h, color);
  c.Brush.Style = Brush_Style::Clear;
  // The clamp keeps the number to one digit, since the array has room for just one.
  const char text[3] = {'D', static_cast<char>('0' + std::clamp(k, 0, 9)), 0};
  // Divisions count from the bottom: with an 800-pixel plot and k = 2 the middle is 100 + 50
  // pixels above the lower edge. The rest centres the text on that row.
  const int y = Plot_Top + Plot_Height - (k - 1) * Plot_Height / 8 - Plot_Height / 16 - h / 2 - 2;
  c.TextOut(Plot_Left - 12 - h, y, text);
}

void Draw_Busy_Spinner(Canvas& c) {
  const int cx = Plot_Left + 19 * (Plot_Width / 20), cy = Plot_Top / 2;
  const int r = Font_Large ? 12 : Font_Small ? 7 : 10;
  c.Pen.Color = Color_Grid_Frame;
  c.Brush.Color = Color_Border;
  c.Brush.Style = Brush_Style::Solid;
  auto circle = [&](int radius) { c.Ellipse(cx - radius, cy - radius, cx + radius + 1, cy + radius + 1); };

  // Read once into a local, so that the test and the pie use the same value. Below 4 percent the
  // normal indicator is drawn.
  const int32_t percent = FPGA_Load_Percent;
  if (percent >= 4) {  // the FPGA is being configured: a pie that grows clockwise from the top
    circle(r);
    c.Brush.Color = Color_Grid_Frame;
    Sector(c, cx, cy, r, 0, std::min(percent, 100) / 100.0);
    return;
  }
  // This returns before the tick flags are taken, so a tick still pending moves the indicator on
  // the first redraw after a connection.
  if (!Device_Connected) {
    spinner_hand = spinner_ring = spinner_idle_status = 0;
    circle(r);
    return;
  }
  // Reading and clearing are one step, so a tick raised in between is not lost. Several ticks
  // between two redraws still move the hand by only one position.
  if (Spinner_Frame_Tick.exchange(0)) {
    spinner_hand = (spinner_hand + 1) % 10;
    spinner_idle_status = 0;
  }
  if (Spinner_Status_Tick.exchange(0)) {
    spinner_ring = (spinner_ring + 1) % 10;
    // The count only has to pass 5; the cap stops it from growing without end while no frames
    // arrive. As the frame tick is handled first, a redraw that sees both ticks ends with 1.
    if (spinner_idle_status < 1000) ++spinner_idle_status;
  }
  if (!Acq_Run && !Acq_Single) {  // stopped: a circle that pulses with the status packets
    circle(spinner_ring > 5 ? r - 1 : r);
    return;
  }
  circle(r);
  if (spinner_idle_status > 5) {  // no frames for a while: a ring that turns with the status packets
    for (int n = 0; n < 10; ++n) {
      // The blend factor falls from 6 for the sector just ahead of the ring position to about 1.1
      // for the one at it, so each sector has its own shade and the pattern turns a tenth with
      // each status tick.
      const int32_t shade = Blend_Color(Color_Grid_Frame, Color_Border, 12.0 / (n + 2));
      c.Pen.Color = shade;
      c.Brush.Color = shade;
      const int pos = (spinner_ring + 1 + n) % 10;
      Sector(c, cx, cy, r, pos / 10.0, (pos + 1) / 10.0);
    }
  }
  // The ring above leaves the pen in its last shade, so the hand's colour is set again.
  c.Pen.Color = Color_Grid_Frame;
  const Canvas_Point tip = On_Circle(cx, cy, r, spinner_hand / 10.0);
  Line(c, cx, cy, tip.x, tip.y);
}

void Draw_FFT_dB_Axis(Canvas& c, int top, int step, int32_t color) {
  const int h = Font_Large ? 13 : 11;
  Set_Font(c, h, color);
  c.Brush.Style = Brush_Style::Clear;
  // Nine labels for eight divisions: a top of 0 and a step of 10 run from 0 to -80. The right
  // margin gets all of them, the left one all but the topmost.
  for (int i = 0; i <= 8; ++i) {
    const int y = Plot_Top + i * Plot_Height / 8;
    const int64_t v = int64_t{top} - int64_t{i} * step;
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    const std::string_view s(text, static_cast<size_t>(end - text));
    c.TextOut(Plot_Left + Plot_Width + 7, y - h / 2 - 2, s);
    if (i == 0) continue;
    int x = Plot_Left - 17 - h;
    // The shifts stand in for a missing minus sign, a third digit and a second digit, so the left
    // labels line up roughly on the right: -80 moves by 3 pixels, 5 by 12.
    if (v >= 0) x += 5;
    if (v > -100 && v < 100) x += 3;
    if (v > -10 && v < 10) x += 4;
    c.TextOut(x, y - h / 2 - 2, s);
  }
}

void Draw_Trig_Event_Time(TMFrm& form, Canvas& c) {
  const Frame_Record& r = Acq_Frame_Info;
  const int32_t kind = r.Trig_Event_Kind();
  if (kind == 0) return;
  int code = 0;
  // This also ensures a source of 1..6, which the colour lookup below relies on.
  if (!Trig_Source_Position(form, r, true, code)) return;
  const double p = Trig_Source_Code(code, r);
  if (std::isnan(p)) return;

  std::string& text = event_text;
  text = kind == 1 ? "PUL " : kind == 2 ? "PER " : kind == 3 ? "RUNT " : "SLEW ";
  const uint32_t count = r.Trig_Event_Count();
  if (count == 0xFFFFFFFFu) text += "...";  // no measurement
  else text += Format_Value_Unit(count * 5.0, 0, -4, false);

  const int32_t channel = Screen_Colors[r.Trig_Source_Used() - 1];
  const int32_t color = Spectrum_Shown() ? Blend_Color(channel, Color_Background, 2) : channel;
  const int h = Text_Height();
  Set_Font(c, h, color);
  // The width depends on the font set just before, and the box is sized from it.
  const int w = c.TextWidth(text);
  // The same conversion as in Draw_Trig_Position, so the arrow's tip falls on the trigger line.
  const int x = Clamp_Px(Plot_Left + int64_t{Round_Px(
      static_cast<double>(int64_t{r.Trig_Index()} - View_Start) * Pixels_Per_Sample(r.Sample_Period_Ps()))});
  const int y = Code_Row(p);
  const int half = h / 2 + 2;
  c.Pen.Color = color;
  c.Brush.Color = Color_Border;
  c.Brush.Style = Brush_Style::Solid;
  // An arrow pointing left at the trigger point, the box with the text right of it.
  const Canvas_Point arrow[7] = {{x, y}, {x + 3, y - 3}, {x + 3, y - half}, {x + w + 7, y - half},
                                 {x + w + 7, y + half}, {x + 3, y + half}, {x + 3, y + 3}};
  c.Polygon(arrow);
  c.Brush.Style = Brush_Style::Clear;
  c.TextOut(x + 4, y - h / 2 - 1, text);
}

void Draw_Overlay(TMFrm& form) { Paint_Overlay(form, form.Back_Buffer.Canvas); }

void Paint_Overlay(TMFrm& form, Canvas& c) {
  // The sizes come from the form's back buffer even when another canvas is passed, so that canvas
  // must cover the same area.
  const int bw = form.Back_Buffer.Width(), bh = form.Back_Buffer.Height();
  // Weaker versions of the channel colours, used for the background record's markers.
  int32_t dimmed[Channel_Count];
  for (int k = 0; k < Channel_Count; ++k) dimmed[k] = Blend_Color(Screen_Colors[k], Color_Background, 2);

  // Everything outside the plot.
  const int plot_right = Plot_Left + Plot_Width + 1, plot_bottom = Plot_Top + Plot_Height + 1;
  c.Pen.Color = Color_Border;
  c.Brush.Color = Color_Border;
  c.Brush.Style = Brush_Style::Solid;
  c.FillRect(0, 0, bw, Plot_Top);
  c.FillRect(0, plot_bottom, bw, bh);
  c.FillRect(0, Plot_Top, Plot_Left, plot_bottom);
  c.FillRect(plot_right, Plot_Top, bw, plot_bottom);

  const bool smith = form.Menu_AA.Checked() && form.Menu_Smith_Chart.Checked();
  // The frame lies one pixel outside the plot, in the area just filled, so it has to come after
  // the fills.
  if (!smith) Draw_Plot_Frame(c);
  Draw_Busy_Spinner(c);
  Draw_Screen_Text(form, c);

  if (form.Menu_NA.Checked()) {
    if (form.Menu_NA_Ampl.Checked()) Draw_dB_Axis(c, NA_Amp_Div, false, Color_NA_Ampl);
    if (form.Menu_NA_Phase.Checked()) Draw_Phase_Axis(c, Color_NA_Phase, 0);
  }
  if (form.Menu_AA.Checked() && !smith) {
    if (form.Menu_AA_G1_SWR.Checked()) Draw_SWR_Axis(c, AA_SWR_Scale, Color_AA_SWR);
    if (form.Menu_AA_G1_RL.Checked()) Draw_dB_Axis(c, 10, true, Color_AA_SWR);
    if (form.Menu_AA_G1_Q.Checked()) Draw_Q_Axis(c, AA_Q_Scale, Color_AA_SWR);
    // The quantities of graphs 2 and 3, in the order their scales are drawn.
    struct Graph_Items {
      ctl::Menu_Item *rs, *xs, *z, *ph, *rp, *xp;
    };
    const Graph_Items g2{&form.Menu_AA_G2_Rs, &form.Menu_AA_G2_Xs, &form.Menu_AA_G2_Z,
                        &form.Menu_AA_G2_Ph, &form.Menu_AA_G2_Rp, &form.Menu_AA_G2_Xp};
    const Graph_Items g3{&form.Menu_AA_G3_Rs, &form.Menu_AA_G3_Xs, &form.Menu_AA_G3_Z,
                        &form.Menu_AA_G3_Ph, &form.Menu_AA_G3_Rp, &form.Menu_AA_G3_Xp};
    auto both = [](const ctl::Menu_Item* a, const ctl::Menu_Item* b) { return a->Checked() && b->Checked(); };
    // A quantity chosen in both graphs needs its scale only once, so graph 3's scales are then
    // skipped. Rs against Xs gives positions 1 and 2; Rs in both, or one graph off, gives position
    // 0.
    const bool shared = both(g2.rs, g3.rs) || both(g2.xs, g3.xs) || both(g2.z, g3.z) ||
                        both(g2.ph, g3.ph) || both(g2.rp, g3.rp) || both(g2.xp, g3.xp);
    const bool apart = !shared && !form.Menu_AA_G2_Off.Checked() && !form.Menu_AA_G3_Off.Checked();
    auto scales = [&](const Graph_Items& g, int position) {
      if (g.rs->Checked()) Draw_Ohm_Axis(c, AA_Imp_Scale, "Rs", Color_AA_Rs, position);
      if (g.xs->Checked()) Draw_Ohm_Axis(c, AA_Imp_Scale, "Xs", Color_AA_Xs, position);
      if (g.z->Checked()) Draw_Z_Axis(c, AA_Imp_Scale, "|Z|", Color_AA_Z, position);
      if (g.ph->Checked()) Draw_Phase_Axis(c, Color_NA_Phase, position);
      if (g.rp->Checked()) Draw_Ohm_Axis(c, AA_Imp_Scale, "Rp", Color_AA_Rp, position);
      if (g.xp->Checked()) Draw_Ohm_Axis(c, AA_Imp_Scale, "Xp", Color_AA_Xp, position);
    };
    scales(g2, apart ? 1 : 0);
    if (!shared) scales(g3, apart ? 2 : 0);
  }

  const bool scope_view = !form.Menu_NA.Checked() && !form.Menu_AA.Checked();
  const bool spectrum = Spectrum_Shown();
  // A spectrum hides these handles, except while a trigger level is being dragged, when they are
  // needed to see where it goes.
  if (scope_view && (!spectrum || Drag_Item == Drag_Trig_Level_A1 || Drag_Item == Drag_Trig_Level_A2)) {
    // A2 is drawn before A1, so A1's handle is on top where they overlap. Trig_Src counts from 0,
    // while a record's Trig_Source_Used counts from 1.
    if (form.Menu_CH_A2.Checked())
      Draw_Trig_Band_Marker(c, Trig_Lev_A2, Drag_Item == Drag_Trig_Level_A2, Color_CH_A2, Trig_Src == 1);
    if (form.Menu_CH_A1.Checked())
      Draw_Trig_Band_Marker(c, Trig_Lev_A1, Drag_Item == Drag_Trig_Level_A1, Color_CH_A1, Trig_Src == 0);
    int code = 0;
    const bool bg_view = form.Menu_BG_View.Checked();
    // The position test must run first: it rejects a record without a source, whose colour index
    // would be -1.
    if (bg_view && Trig_Source_Position(form, BG_Acq_Frame_Info, false, code))
      Draw_Trig_Source_Marker(c, code, BG_Acq_Frame_Info, dimmed[BG_Acq_Frame_Info.Trig_Source_Used() - 1]);
    if (Trig_Source_Position(form, Acq_Frame_Info, true, code))
      Draw_Trig_Source_Marker(c, code, Acq_Frame_Info, Screen_Colors[Acq_Frame_Info.Trig_Source_Used() - 1]);
    // Background markers come before the live ones, so the live ones stay visible where both share
    // a row.
    if (BG_Acq_Frame_Info.Acq_Frame_Points() != 0 && bg_view) {
      if (form.Menu_CH_A2.Checked())
        Draw_Channel_Marker(c, bgA2_Zero, dimmed[1], BG_Acq_Frame_Info.A2_Overdriven() != 0);
      if (form.Menu_CH_A1.Checked())
        Draw_Channel_Marker(c, bgA1_Zero, dimmed[0], BG_Acq_Frame_Info.A1_Overdriven() != 0);
    }
    if (form.Menu_CH_A2.Checked()) Draw_Channel_Marker(c, A2_Zero, Color_CH_A2, Acq_Frame_Info.A2_Overdriven() != 0);
    if (form.Menu_CH_A1.Checked()) Draw_Channel_Marker(c, A1_Zero, Color_CH_A1, Acq_Frame_Info.A1_Overdriven() != 0);
    // With a spectrum the left margin holds the dB labels instead.
    if (!spectrum) {
      const ctl::Menu_Item* items[4] = {&form.Menu_CH_D1, &form.Menu_CH_D2, &form.Menu_CH_D3, &form.Menu_CH_D4};
      for (int k = 1; k <= 4; ++k)
        if (items[k - 1]->Checked()) Draw_Digital_Labels(c, k, Screen_Colors[Color_Index::CH_D1 + k - 1]);
    }
  }
  if (scope_view && spectrum) {
    const int top = form.Menu_FFT_A2.Checked() ? FFT_Top_Level_A2 : form.Menu_FFT_A1.Checked() ? FFT_Top_Level_A1 : 0;
    Draw_FFT_dB_Axis(c, top, FFT_15dB_div ? 15 : 10, Color_FFT);
  }
  // Comes last, so that the repaint it asks for shows the finished picture.
  form.Image_M.Invalidate();
}
