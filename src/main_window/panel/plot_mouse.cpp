#include "main_window/panel/plot_mouse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/sc_thread.h"
#include "display/services.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/panel/scope_controls.h"
#include "main_window/panel/view_modes.h"
#include "platform/int_convert.h"
#include "platform/ui_services.h"
#include "window_state/mfrm.h"
#include "window_state/plot_geometry.h"
#include "window_state/settings_globals.h"

uint8_t Dbl_Click_Above, Dbl_Click_Below, Dbl_Click_Swallow;

namespace {

constexpr int32_t Full_Scale = 65536;  // codes from the bottom to the top edge of the plot
constexpr int64_t Far = 10000;         // the distance of a handle that cannot be picked
constexpr int Wheel_Notch = 120;

int Wheel_Rest = 0;  // the part of a notch turned so far

bool Analog_Shown(const TMFrm& f) { return f.Menu_CH_A1.Checked() || f.Menu_CH_A2.Checked(); }
bool Acting(ctl::Mouse_Button b) { return b == ctl::Mouse_Button::Left || b == ctl::Mouse_Button::Right; }

// The right button moves in half divisions: to the nearest multiple, truncating toward zero.
int Snap(int v, int div) {
  const int half = div / 2;
  return half > 0 ? (v + div / 4) / half * half : v;
}

int32_t Round32(double v) { return static_cast<int32_t>(Round_Clamp(v, INT32_MIN, INT32_MAX, 0)); }

// The level (codes counted from the bottom) at plot row y: 65536 above the plot, 0 below.
int32_t Level_At(int y) {
  return static_cast<int32_t>(Round_Clamp((Plot_Height - y) / Plot_Y_Scale, 0, Full_Scale, 0));
}

// Rows between the pointer and a level's marker; a trigger level off the screen counts from the
// edge it is beyond, one that is not a number from the middle.
int64_t Level_Distance(int y, double level) {
  const double shown = std::isnan(level) ? Full_Scale / 2 : std::clamp(level, 0.0, double{Full_Scale});
  return std::llabs(int64_t{Plot_Height} - y - Round_To_Int(shown * Plot_Y_Scale));
}

// Pixels between the pointer and a cursor.
int64_t Cursor_Distance(int p, int32_t cursor, double scale) {
  return std::llabs(int64_t{p} - Round_To_Int(cursor * scale));
}

// The first of the smallest distances.
int Nearest(std::initializer_list<int64_t> d) {
  return static_cast<int>(std::min_element(d.begin(), d.end()) - d.begin());
}

// A zero moves to row y and takes its trigger level along; a live zero reaches the instrument
// (its offset DAC), a background zero only the display.
void Move_Zero(TMFrm& f, int y) {
  int32_t* zero = nullptr;
  double* level = nullptr;
  switch (Drag_Item) {
    case Drag_Zero_A1: zero = &A1_Zero, level = &Trig_Lev_A1; break;
    case Drag_Zero_A2: zero = &A2_Zero, level = &Trig_Lev_A2; break;
    case Drag_BG_Zero_A1: zero = &bgA1_Zero, level = &Trig_bgLev_A1; break;
    case Drag_BG_Zero_A2: zero = &bgA2_Zero, level = &Trig_bgLev_A2; break;
    default: return;
  }
  const int32_t to = Level_At(y);
  *level += to - *zero;
  *zero = to;
  if (Drag_Item == Drag_Zero_A1 || Drag_Item == Drag_Zero_A2) Apply_Settings(f);
  else Redraw_Request(f);
}

void Move_Trig_Level(TMFrm& f, int y) {
  (Drag_Item == Drag_Trig_Level_A2 ? Trig_Lev_A2 : Trig_Lev_A1) = Level_At(y);
  Apply_Settings(f);
}

// The dragged cursor moves to the pointer (x, y in the plot).
void Move_Cursor(int x, int y) {
  const int32_t cx = Round32(x / Plot_X_Scale), cy = Round32(y / Plot_Y_Scale);
  switch (Drag_Item) {
    case Drag_Cursor_X: Marker_x = cx; break;
    case Drag_Cursor_Y: Marker_y = cy; break;
    case Drag_Cursor1_X: Marker1_x = cx; break;
    case Drag_Cursor1_Y: Marker1_y = cy; break;
    case Drag_Cursor2_X: Marker2_x = cx; break;
    case Drag_Cursor2_Y: Marker2_y = cy; break;
    default: break;
  }
}

// Left of the plot: the nearest zero (the background's only while it is shown and has points).
void Press_Left_Margin(TMFrm& f, ctl::Mouse_Button button, int y) {
  if (!Analog_Shown(f)) return;
  if (Analyser_On(f)) {
    if (button == ctl::Mouse_Button::Right && f.Menu_AA.Checked()) Drag_Item = Drag_Popup_Left;
    return;
  }
  const bool a1 = f.Menu_CH_A1.Checked(), a2 = f.Menu_CH_A2.Checked();
  const bool bg = BG_Acq_Frame_Info.Acq_Frame_Points() != 0 && f.Menu_BG_View.Checked();
  const int picked = Nearest({a1 ? Level_Distance(y, A1_Zero) : Far,
                              a2 ? Level_Distance(y, A2_Zero) : Far,
                              a1 && bg ? Level_Distance(y, bgA1_Zero) : Far,
                              a2 && bg ? Level_Distance(y, bgA2_Zero) : Far});
  Drag_Item = Drag_Zero_A1 + picked;
  Move_Zero(f, y);
}

// On the plot: the nearest cursor line of the pair on show.
void Press_Plot(TMFrm& f, int Y, int x, int y) {
  const bool single = f.Menu_Markers_1.Checked();
  if ((!single && !f.Menu_Markers_2.Checked()) || Smith_On(f)) return;
  if (Y < Plot_Top || Y > Plot_Top + Plot_Height) return;
  // An analyser with its point markers moves only the vertical lines.
  const bool markers = Analyser_On(f) && IQ_Markers;
  const auto dx = [x](int32_t cursor) { return Cursor_Distance(x, cursor, Plot_X_Scale); };
  const auto dy = [y](int32_t cursor) { return Cursor_Distance(y, cursor, Plot_Y_Scale); };
  if (single)
    Drag_Item = markers || dx(Marker_x) <= dy(Marker_y) ? Drag_Cursor_X : Drag_Cursor_Y;
  else if (markers)
    Drag_Item = dx(Marker1_x) > dx(Marker2_x) ? Drag_Cursor2_X : Drag_Cursor1_X;
  else
    Drag_Item = Drag_Cursor1_X + Nearest({dx(Marker1_x), dy(Marker1_y), dx(Marker2_x), dy(Marker2_y)});
  Move_Cursor(x, y);
  Redraw_Request(f);
}

// Right of the plot: the nearer trigger level (A2 only when strictly nearer).
void Press_Right_Margin(TMFrm& f, ctl::Mouse_Button button, int y) {
  if (!Analog_Shown(f)) return;
  if (Analyser_On(f)) {
    if (button == ctl::Mouse_Button::Right && f.Menu_AA.Checked()) Drag_Item = Drag_Popup_Right;
    return;
  }
  const int64_t d1 = f.Menu_CH_A1.Checked() ? Level_Distance(y, Trig_Lev_A1) : Far;
  const int64_t d2 = f.Menu_CH_A2.Checked() ? Level_Distance(y, Trig_Lev_A2) : Far;
  Drag_Item = d2 < d1 ? Drag_Trig_Level_A2 : Drag_Trig_Level_A1;
  Move_Trig_Level(f, y);
}

// Checks the popup items whose condition holds and no other.
void Check_Items(std::initializer_list<std::pair<ctl::Menu_Item*, bool>> items) {
  for (const auto& [item, on] : items)
    if (!on) item->Set_Checked(false);
  for (const auto& [item, on] : items)
    if (on) item->Set_Checked(true);
}

void Open_Left_Popup(TMFrm& f, int X, int Y) {
  Check_Items({{&f.Menu_AAL_Off, f.Menu_AA_G1_Off.Checked()},
               {&f.Menu_AAL_SWR, f.Menu_AA_G1_SWR.Checked()},
               {&f.Menu_AAL_RL, f.Menu_AA_G1_RL.Checked()},
               {&f.Menu_AAL_Q, f.Menu_AA_G1_Q.Checked()}});
  ui::Ui().Popup(f.PopupMenu_AA_Left, X, Y);
}

void Open_Right_Popup(TMFrm& f, int X, int Y) {
  const auto pair = [](const ctl::Menu_Item& g2, const ctl::Menu_Item& g3) {
    return g2.Checked() && g3.Checked();
  };
  Check_Items({{&f.Menu_AAR_Off, pair(f.Menu_AA_G2_Off, f.Menu_AA_G3_Off)},
               {&f.Menu_AAR_Rs_Xs, pair(f.Menu_AA_G2_Rs, f.Menu_AA_G3_Xs)},
               {&f.Menu_AAR_Z_PhZ, pair(f.Menu_AA_G2_Z, f.Menu_AA_G3_Ph)},
               {&f.Menu_AAR_Z_Xs, pair(f.Menu_AA_G2_Z, f.Menu_AA_G3_Xs)},
               {&f.Menu_AAR_Rp_Xp, pair(f.Menu_AA_G2_Rp, f.Menu_AA_G3_Xp)}});
  ui::Ui().Popup(f.PopupMenu_AA_Right, X, Y);
}

// One wheel step: the zoom of what is shown, then the view start that keeps the sample (or
// bin, or point) under the pointer where it was.
void Wheel_Step(TMFrm& f, bool up, int X) {
  Frame_Record r;
  {
    Worker_Pause pause(Scope_Thread);  // the worker rewrites the record with every frame
    r = Acq_Frame_Info;
  }
  const int32_t points = r.Acq_Frame_Points();
  double ratio = 1, pixels = 0, length = 0;  // zoom step, pixels per sample before it, divisions after it
  bool time_domain = false;
  if (Analyser_On(f)) {
    if (Smith_On(f)) return;
    const double before = IQ_Zoom_Value;
    ratio = up ? IQ_Zoom_In(f) : IQ_Zoom_Out(f);
    if (points == 0) {
      Redraw_Request(f);
      return;
    }
    pixels = before * Plot_Width / points;
    length = IQ_Zoom_Value * 10.0;
  } else if (r.FFT_Status_A1() != 0 || r.FFT_Status_A2() != 0) {
    if (r.FFT_Points() <= 0 || (r.FFT_Status_A1() != 1 && r.FFT_Status_A2() != 1)) return;
    const int32_t before = FFT_Zoom_Value;
    ratio = up ? FFT_Zoom_In(f) : FFT_Zoom_Out(f);
    pixels = Spectrum_Pixels_Per_Bin(r, before);
    length = FFT_Zoom_Value * 10.0;
  } else {
    time_domain = true;
    const double per_div = static_cast<double>(Time_Per_Div);  // before the step
    ratio = up ? Time_Base_Faster(f) : Time_Base_Slower(f);
    if (points == 0 || Acq_Run) {
      Apply_Settings(f);
      return;
    }
    const double period_ns = static_cast<double>(r.Sample_Period_Ps()) * 0.001;
    pixels = Plot_Div_X * period_ns / per_div;
    length = r.Analog_Count() * period_ns / per_div * (up ? ratio : 1 / ratio);
  }
  const int x = std::clamp(X - Plot_Left, 0, Plot_Width);
  double shift = 0;
  if (pixels > 0 && std::isfinite(pixels)) shift = up ? (1 - 1 / ratio) * x / pixels : x / pixels * (ratio - 1);
  if (r.Thread_FFT_Channel() != 0) shift *= 0.1;  // the bar counts ten bins a step there
  ctl::Scroll_Bar& bar = f.ScrollBar_X_POS;
  const int64_t step = Round_Clamp(shift, -INT32_MAX, INT32_MAX, 0);
  int64_t position = std::clamp<int64_t>(int64_t{bar.Position()} + (up ? step : -step), 0, bar.Max());
  // A record that fits the screen starts at its beginning.
  if (Round_Clamp(length, INT32_MIN, INT32_MAX, 0) < 11) position = 0;
  bar.Set_Position(static_cast<int>(position));
  if (time_domain) Apply_Settings(f);
  else Redraw_Request(f);
}

}  // namespace

void Image_MMouseDown(TMFrm& form, ctl::Mouse_Button button, unsigned, int X, int Y) {
  if (!Acting(button)) return;
  Drag_Item = Drag_None;
  int x = X - Plot_Left, y = Y - Plot_Top;
  if (button == ctl::Mouse_Button::Right) {
    x = Snap(x, Plot_Div_X);
    y = Snap(y, Plot_Div_Y);
  }
  if (Dbl_Click_Swallow) {
    Dbl_Click_Swallow = 0;
    return;
  }
  const bool across = Plot_Left < X && X < Plot_Left + Plot_Width;
  Dbl_Click_Above = Y < Plot_Top && across;
  Dbl_Click_Below = Y > Plot_Top + Plot_Height && across;
  if (X < Plot_Left) Press_Left_Margin(form, button, y);
  else if (X <= Plot_Left + Plot_Width) Press_Plot(form, Y, x, y);
  else Press_Right_Margin(form, button, y);
}

void Image_MMouseMove(TMFrm& form, unsigned shift, int X, int Y) {
  if (!(shift & (ctl::Shift_Left | ctl::Shift_Right))) return;
  int x = X - Plot_Left, y = Y - Plot_Top;
  if (shift & ctl::Shift_Right) {
    x = Snap(x, Plot_Div_X);
    y = Snap(y, Plot_Div_Y);
  }
  x = std::clamp(x, 0, Plot_Width);
  y = std::clamp(y, 0, Plot_Height);
  switch (Drag_Item) {
    case Drag_None: return;
    case Drag_Zero_A1:
    case Drag_Zero_A2:
    case Drag_BG_Zero_A1:
    case Drag_BG_Zero_A2: Move_Zero(form, y); return;
    case Drag_Trig_Level_A1:
    case Drag_Trig_Level_A2: Move_Trig_Level(form, y); return;
    default:
      Move_Cursor(x, y);
      Redraw_Request(form);
  }
}

void Image_MMouseUp(TMFrm& form, ctl::Mouse_Button button, unsigned, int X, int Y) {
  if (!Acting(button)) return;
  if (Drag_Item == Drag_Popup_Left) Open_Left_Popup(form, X, Y);
  else if (Drag_Item == Drag_Popup_Right) Open_Right_Popup(form, X, Y);
  Drag_Item = Drag_None;
  Redraw_Request(form);
}

void Image_MDblClick(TMFrm& form) {
  if (!Dbl_Click_Above && !Dbl_Click_Below) return;
  Dbl_Click_Swallow = 1;
  if (Dbl_Click_Above) Menu_CompactClick(form);
  else if (Type_Bit0) Menu_Gen_ViewClick(form);
}

void FormMouseWheelUp(TMFrm& form, int X) { Wheel_Step(form, true, X); }
void FormMouseWheelDown(TMFrm& form, int X) { Wheel_Step(form, false, X); }

bool FormMouseWheel(TMFrm& form, int delta, int x, int y) {
  const ctl::Image& image = form.Image_M;
  int left = 0, top = 0;
  for (const ctl::Control* c = &image; c && c != &form; c = c->Parent()) {
    left += c->Left();
    top += c->Top();
  }
  const int X = x - left, Y = y - top;
  if (!image.Reachable() || X < 0 || Y < 0 || X >= image.Width() || Y >= image.Height()) return false;
  if (Wheel_Rest != 0 && (Wheel_Rest > 0) != (delta > 0)) Wheel_Rest = 0;  // turned back
  Wheel_Rest += delta;
  for (; Wheel_Rest >= Wheel_Notch; Wheel_Rest -= Wheel_Notch) FormMouseWheelUp(form, X);
  for (; Wheel_Rest <= -Wheel_Notch; Wheel_Rest += Wheel_Notch) FormMouseWheelDown(form, X);
  return true;
}

void Attach_Plot_Mouse_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  Wheel_Rest = 0;
  form.Image_M.On_Mouse_Down = [f](ctl::Mouse_Button b, unsigned shift, int x, int y) {
    Image_MMouseDown(*f, b, shift, x, y);
  };
  form.Image_M.On_Mouse_Move = [f](unsigned shift, int x, int y) { Image_MMouseMove(*f, shift, x, y); };
  form.Image_M.On_Mouse_Up = [f](ctl::Mouse_Button b, unsigned shift, int x, int y) {
    Image_MMouseUp(*f, b, shift, x, y);
  };
  form.Image_M.On_Dbl_Click = [f] { Image_MDblClick(*f); };
  form.On_Mouse_Wheel = [f](unsigned, int delta, int x, int y, bool& handled) {
    if (FormMouseWheel(*f, delta, x, y)) handled = true;
  };
}
