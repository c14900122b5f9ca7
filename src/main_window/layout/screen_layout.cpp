#include "main_window/layout/screen_layout.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "acquisition/sc_thread.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

uint8_t Compact_Active, Compact_First = 1;
Window_Bounds Compact_Bounds;
uint8_t Full_View_Maximized;

namespace {

constexpr int Compact_Min_Width = 450, Compact_Min_Height = 300;

// A V/div button grid: rows of indices into a channel's button list (2 V = 0 ... 0.5 mV = 11),
// -1 = no cell.
struct Volts_Grid {
  int columns;
  std::array<std::array<int, 4>, 3> rows;
};
constexpr Volts_Grid Grid_Mini{3, {{{4, 5, 6, -1}, {7, 8, -1, -1}, {-1, -1, -1, -1}}}};
constexpr Volts_Grid Grid_Low_V_Div{4, {{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}}};
constexpr Volts_Grid Grid_Normal{3, {{{0, 1, 2, -1}, {3, 4, 5, -1}, {6, 7, 8, -1}}}};
constexpr int First_Fixed_Left = 9;  // 2 mV, 1 mV and 0.5 mV are designed in their places
constexpr int Grid_Buttons = 9;      // 2 V ... 5 mV get the column width

// Truncation toward zero of a value that must fit an int; false for NaN or out of range.
bool Trunc_To_Int(double v, int& out) {
  if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
    return false;
  out = static_cast<int>(v);
  return true;
}

// One channel's block: the header row above the grid, the grid rows from the scaled design top.
void Layout_Volts_Block(TMFrm& f, int channel, const Volts_Grid& grid, double top, double r,
                        int pitch, int row_h) {
  const bool a1 = channel == 1;
  const auto buttons = a1 ? f.Volts_Div_Buttons_A1() : f.Volts_Div_Buttons_A2();
  int header = 0;
  std::array<int, 3> row_top{};
  if (!Trunc_To_Int(top * r - row_h, header)) return;
  for (int k = 0; k < 3; ++k)
    if (!Trunc_To_Int(top * r + k * row_h, row_top[k])) return;

  const int left = buttons[0]->Left();
  for (ctl::Speed_Button* b : {a1 ? &f.SpeedButton_VoltsDiv_A1 : &f.SpeedButton_VoltsDiv_A2,
                               a1 ? &f.SpeedButton_BW_A1 : &f.SpeedButton_BW_A2,
                               a1 ? &f.SpeedButton_AC_A1 : &f.SpeedButton_AC_A2})
    b->Set_Top(header);
  (a1 ? f.Panel_Color_A1 : f.Panel_Color_A2).Set_Top(header + 4);

  for (int i = 0; i < Grid_Buttons; ++i) buttons[i]->Set_Width(pitch - 1);
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < grid.columns; ++c) {
      const int i = grid.rows[k][c];
      if (i < 0) continue;
      ctl::Speed_Button& b = *buttons[i];
      b.Set_Bounds(i >= First_Fixed_Left ? b.Left() : left + c * pitch, row_top[k], b.Width(),
                   b.Height());
    }
}

// The V/div blocks follow the control panel's height: their design tops scale with it.
void Layout_Volts_Buttons(TMFrm& f) {
  if (f.Design_Client_Height <= 0) return;  // nothing to scale from yet
  const double r = static_cast<double>(f.Panel_Scope_Ctrl.Height()) / f.Design_Client_Height;
  const int pitch = Low_V_Div ? 39 : f.SpeedButton_10nS.Width() + 1;
  const int row_h = f.SpeedButton_2V_A1.Height();
  const bool has_a2 = Type_Bit1 || Type_Bit0;
  // Without A2 the A1 block moves to the middle of the room of both blocks.
  const int t1 = has_a2 ? f.Design_A1_Buttons_Top
                        : (f.Design_A1_Buttons_Top + f.Design_A2_Buttons_Top) / 2;
  const int t2 = f.Design_A2_Buttons_Top;
  const Volts_Grid& g = Low_V_Div ? Grid_Low_V_Div : Grid_Normal;
  Layout_Volts_Block(f, 1, Type_Mini ? Grid_Mini : g, t1, r, pitch, row_h);
  Layout_Volts_Block(f, 2, g, t2, r, pitch, row_h);
}

// The design outer size is the design client area in the window's frame (menu bar and
// decoration), which the view reports only once the window exists; the full view's minimum
// size follows it.
void Follow_Design_Form_Size(TMFrm& f) {
  const int w = f.Design_Client_Width + (f.Width() - f.Client_Width());
  const int h = f.Design_Client_Height + (f.Height() - f.Client_Height());
  if (w == f.Design_Form_Width && h == f.Design_Form_Height) return;
  f.Design_Form_Width = w;
  f.Design_Form_Height = h;
  if (!Compact_Active) f.Set_Min_Size(w, h);
}

}  // namespace

void Calc_Screen_Geometry(TMFrm& form) {
  const int w = form.Image_M.Width(), h = form.Image_M.Height();
  Font_Large = w > 800 && h > 500;
  Font_Small = !Font_Large && w < 500;
  const int mx = Font_Large ? 36 : 32;
  const int my = Font_Large ? 30 : Font_Small ? 18 : 26;

  Plot_Width = (w - 2 * mx) / 20 * 20;
  if (Plot_Width <= 125) Plot_Width = 125;
  // The vertical margin is trunc(MY * 4.25): 127, 110 or 76.
  Plot_Height = (h - my * 17 / 4) / 16 * 16;
  if (Plot_Height <= 64) Plot_Height = 64;
  Plot_Left = (w - Plot_Width) / 2;
  // trunc((H - Plot_Height) * 4 / 17 + 1), exactly, in integers.
  Plot_Top = static_cast<int32_t>((4 * static_cast<int64_t>(h - Plot_Height) + 17) / 17);
  Plot_Div_X = Plot_Width / 10;
  Plot_Div_Y = Plot_Height / 8;
  Plot_X_Scale = Plot_Width * 0.0002;
  Plot_Y_Scale = Plot_Height * 1.52587890625e-05;

  form.Back_Buffer.Brush_Color = Color_Border;
  form.Back_Buffer.Set_Size(w, h);
  form.Persistence_Buffer.Brush_Color = 0x010101;
  form.Persistence_Buffer.Set_Size(Plot_Width, Plot_Height);

  Layout_Volts_Buttons(form);
}

void Set_Compact_View(TMFrm& form, bool compact, bool gen_view) {
  const bool gen = gen_view && Type_Bit0;
  if (compact && !Compact_Active) {
    // The full view comes back where it is now (a maximised one where it was before, and
    // maximised again).
    Full_View_Maximized = form.State() == ctl::Window_State::Maximized;
    if (form.State() == ctl::Window_State::Normal) {
      form.Start_Form_Left = form.Left();
      form.Start_Form_Top = form.Top();
    }
    form.Set_Min_Size(Compact_Min_Width, Compact_Min_Height);
    form.Panel_Scope_Ctrl.Set_Visible(false);
    form.Panel_Gen_Ctrl.Set_Visible(false);
    if (Compact_First) {
      form.Set_Bounds(form.Left(), form.Top(), form.Width() - form.Panel_Scope_Ctrl.Width(),
                      form.Height() - form.Panel_Gen_Ctrl.Height());
      form.Set_State(ctl::Window_State::Normal);
      Compact_First = 0;
    } else {
      const Window_Bounds& b = Compact_Bounds;
      if (b.state != ctl::Window_State::Maximized)
        form.Set_Bounds(b.left, b.top, b.width, b.height);
      form.Set_State(b.state);
    }
    form.Panel_Signal.Set_Bounds(0, 0, form.Client_Width(), form.Client_Height());
  } else if (!compact && Compact_Active) {
    Compact_Bounds = {form.State(), form.Left(), form.Top(), form.Width(), form.Height()};
    form.Set_State(ctl::Window_State::Normal);
    form.Set_Client_Size(form.Design_Client_Width, form.Design_Client_Height);
    form.Panel_Signal.Set_Width(form.Client_Width() - form.Panel_Scope_Ctrl.Width());
    form.Set_Bounds(form.Start_Form_Left, form.Start_Form_Top, form.Width(), form.Height());
    form.Set_Min_Size(form.Design_Form_Width, form.Design_Form_Height);
    form.Panel_Scope_Ctrl.Set_Visible(true);
    if (Full_View_Maximized) form.Set_State(ctl::Window_State::Maximized);
  }
  if (!compact) {
    form.Panel_Signal.Set_Height(form.Client_Height() - (gen ? form.Panel_Gen_Ctrl.Height() : 0));
    form.Panel_Gen_Ctrl.Set_Visible(gen);
  }
  Compact_Active = compact;
}

void FormResize(TMFrm& form) {
  // A resize while the window is still being built has no design geometry to scale from.
  if (form.Design_Client_Width <= 0 || form.Design_Client_Height <= 0) return;
  Follow_Design_Form_Size(form);
  Calc_Screen_Geometry(form);
  Redraw_Request(form);
}

void Menu_CompactClick(TMFrm& form) {
  form.Menu_Compact.Set_Checked(!form.Menu_Compact.Checked());
  Set_Compact_View(form, form.Menu_Compact.Checked(), form.Menu_Gen_View.Checked());
  Calc_Screen_Geometry(form);
  Redraw_Request(form);
}

void Menu_Gen_ViewClick(TMFrm& form) {
  form.Menu_Gen_View.Set_Checked(!form.Menu_Gen_View.Checked());
  Set_Compact_View(form, form.Menu_Compact.Checked(), form.Menu_Gen_View.Checked());
  Calc_Screen_Geometry(form);
  Redraw_Request(form);
}

ctl::Pixel_View Image_MPaint(TMFrm& form) { return form.Back_Buffer.View(); }

void Attach_Layout_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  form.On_Resize = [f] { FormResize(*f); };
  form.Menu_Compact.On_Click = [f] { Menu_CompactClick(*f); };
  form.Menu_Gen_View.On_Click = [f] { Menu_Gen_ViewClick(*f); };
  form.Image_M.Source = [f] { return Image_MPaint(*f); };
}
