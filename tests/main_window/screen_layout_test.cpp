// The plot geometry from the plot's size, the V/div button grids, and the compact view.
#include <gtest/gtest.h>

#include <array>

#include "main_window_fixture.h"
#include "window_state/colors.h"

namespace {

using Screen_Layout = Main_Window_Test;

// Sizes the plot as the window does: Image_M fills the signal panel.
void Size_Plot(TMFrm& f, int w, int h) {
  f.Panel_Signal.Set_Bounds(0, 0, w, h);
  ASSERT_EQ(f.Image_M.Width(), w);
  ASSERT_EQ(f.Image_M.Height(), h);
}

TEST_F(Screen_Layout, PlotGeometryFromThePlotSize) {
  struct Case {
    int w, h;
    int width, height, left, top;
    bool large, small;
  } cases[] = {
      {566, 375, 500, 256, 33, 29, false, false},  // the design size
      {801, 501, 720, 368, 40, 32, true, false},
      {800, 600, 720, 480, 40, 29, false, false},  // not wider than 800: medium
      {900, 500, 820, 384, 40, 28, false, false},  // not taller than 500: medium
      {499, 600, 420, 512, 39, 21, false, true},
      {500, 300, 420, 176, 40, 30, false, false},
      {100, 50, 125, 64, -12, -2, false, true},    // the minimum plot, bigger than the image
      {0, 0, 125, 64, -62, -14, false, true},
      // The vertical margin is the truncated product MY * 4.25: 127, 110, 76.
      {900, 511, 820, 384, 40, 30, true, false},
      {566, 366, 500, 256, 33, 26, false, false},
      {499, 396, 420, 320, 39, 18, false, true},
      // Widths right at a multiple of 20 plus the margins.
      {264, 200, 200, 112, 32, 21, false, true},
      {263, 200, 180, 112, 41, 21, false, true},
      {188, 200, 125, 112, 31, 21, false, true},  // 120 is not above 125
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Size_Plot(*f, c.w, c.h);
    Calc_Screen_Geometry(*f);
    EXPECT_EQ(Plot_Width, c.width);
    EXPECT_EQ(Plot_Height, c.height);
    EXPECT_EQ(Plot_Left, c.left);
    EXPECT_EQ(Plot_Top, c.top);
    EXPECT_EQ(Plot_Div_X, c.width / 10);
    EXPECT_EQ(Plot_Div_Y, c.height / 8);
    EXPECT_DOUBLE_EQ(Plot_X_Scale, c.width * 0.0002);
    EXPECT_DOUBLE_EQ(Plot_Y_Scale, c.height / 65536.0);
    EXPECT_EQ(Font_Large, c.large);
    EXPECT_EQ(Font_Small, c.small);
    EXPECT_EQ(f->Back_Buffer.Width(), c.w);
    EXPECT_EQ(f->Back_Buffer.Height(), c.h);
    EXPECT_EQ(f->Persistence_Buffer.Width(), c.width);
    EXPECT_EQ(f->Persistence_Buffer.Height(), c.height);
  }
}

TEST_F(Screen_Layout, NewBitmapAreaTakesTheBorderColour) {
  Color_Border = 0x112233;
  Size_Plot(*f, 300, 200);
  Calc_Screen_Geometry(*f);
  Size_Plot(*f, 320, 210);
  Calc_Screen_Geometry(*f);
  EXPECT_EQ(f->Back_Buffer.Row(209)[319], 0x332211u);  // 0x00RRGGBB
  EXPECT_EQ(f->Persistence_Buffer.Row(0)[0], 0x010101u);
}

// Where the V/div buttons of a channel sit: by row and column of the grid.
struct Cell {
  int button;  // index in the channel's list, 2 V = 0 ... 0.5 mV = 11
  int row, column;
};

void Expect_Grid(TMFrm& f, int channel, int design_top, double r, int pitch,
                 std::initializer_list<Cell> cells) {
  const auto buttons = channel == 1 ? f.Volts_Div_Buttons_A1() : f.Volts_Div_Buttons_A2();
  const int left = buttons[0]->Left();
  const int row_h = buttons[0]->Height();
  for (const Cell& c : cells) {
    const ctl::Speed_Button& b = *buttons[c.button];
    SCOPED_TRACE(b.Name());
    EXPECT_EQ(b.Left(), left + c.column * pitch);
    EXPECT_EQ(b.Top(), static_cast<int>(design_top * r + c.row * row_h));
    EXPECT_EQ(b.Width(), c.button < 9 || pitch == 39 ? pitch - 1 : b.Width());
  }
  auto& header = channel == 1 ? f.SpeedButton_VoltsDiv_A1 : f.SpeedButton_VoltsDiv_A2;
  const int header_top = static_cast<int>(design_top * r - row_h);
  EXPECT_EQ(header.Top(), header_top);
  EXPECT_EQ((channel == 1 ? f.SpeedButton_BW_A1 : f.SpeedButton_BW_A2).Top(), header_top);
  EXPECT_EQ((channel == 1 ? f.SpeedButton_AC_A1 : f.SpeedButton_AC_A2).Top(), header_top);
  EXPECT_EQ((channel == 1 ? f.Panel_Color_A1 : f.Panel_Color_A2).Top(), header_top + 4);
}

const std::initializer_list<Cell> Three_Columns = {
    {0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 1, 0}, {4, 1, 1}, {5, 1, 2}, {6, 2, 0}, {7, 2, 1}, {8, 2, 2}};
const std::initializer_list<Cell> Four_Columns = {
    {0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 1, 0}, {5, 1, 1},
    {6, 1, 2}, {7, 1, 3}, {8, 2, 0}, {9, 2, 1}, {10, 2, 2}, {11, 2, 3}};
const std::initializer_list<Cell> Mini = {{4, 0, 0}, {5, 0, 1}, {6, 0, 2}, {7, 1, 0}, {8, 1, 1}};

TEST_F(Screen_Layout, VoltsPerDivGridsFollowTheModelAndTheWindowHeight) {
  const int t1 = f->Design_A1_Buttons_Top, t2 = f->Design_A2_Buttons_Top;
  const int p3 = f->SpeedButton_10nS.Width() + 1;
  for (double r : {1.0, 1.5, 2.2}) {
    SCOPED_TRACE(testing::Message() << "height ratio " << r);
    f->Set_Client_Size(f->Client_Width(), static_cast<int>(f->Design_Client_Height * r));
    r = static_cast<double>(f->Panel_Scope_Ctrl.Height()) / f->Design_Client_Height;

    Pick_Model(35);
    Expect_Grid(*f, 1, t1, r, p3, Three_Columns);
    Expect_Grid(*f, 2, t2, r, p3, Three_Columns);

    f->Menu_Low_V_Div.User_Click();
    Expect_Grid(*f, 1, t1, r, 39, Four_Columns);
    Expect_Grid(*f, 2, t2, r, 39, Four_Columns);
    f->Menu_Low_V_Div.User_Click();

    Pick_Model(53);
    Expect_Grid(*f, 1, t1, r, p3, Mini);
    Expect_Grid(*f, 2, t2, r, p3, Three_Columns);

    // Without A2 the A1 block takes the middle of the room of both.
    Pick_Model(32);
    Expect_Grid(*f, 1, (t1 + t2) / 2, r, p3, Three_Columns);
  }
}

TEST_F(Screen_Layout, ResizeBeforeTheDesignGeometryIsKnownIsIgnored) {
  Pick_Model(35);
  const int top = f->SpeedButton_2V_A1.Top();
  f->Design_Client_Height = 0;
  Redraw_Req = 0;
  Plot_Width = 1;
  f->Set_Client_Size(900, 700);  // runs the resize handler
  EXPECT_EQ(Redraw_Req, 0);
  EXPECT_EQ(Plot_Width, 1);
  // Called directly, the plot follows but the buttons have nothing to scale from.
  Calc_Screen_Geometry(*f);
  EXPECT_EQ(Plot_Width, f->Image_M.Width() - 64 - (f->Image_M.Width() - 64) % 20);
  EXPECT_EQ(f->SpeedButton_2V_A1.Top(), top);
}

TEST_F(Screen_Layout, ResizeRecomputesAndRedraws) {
  Pick_Model(35);
  Redraw_Req = 0;
  f->Set_Client_Size(1000, 700);
  EXPECT_EQ(Redraw_Req, 1);
  EXPECT_EQ(f->Image_M.Width(), 1000 - f->Panel_Scope_Ctrl.Width());
  EXPECT_EQ(Plot_Width, (f->Image_M.Width() - 72) / 20 * 20);
  EXPECT_EQ(f->Back_Buffer.Width(), f->Image_M.Width());
  EXPECT_EQ(f->SpeedButton_2V_A1.Top(), static_cast<int>(f->Design_A1_Buttons_Top * 700.0 /
                                                          f->Design_Client_Height));
}

// The window's frame (menu bar, decoration) is known only once the window exists: the full
// view may not shrink below the design client area in it.
TEST_F(Screen_Layout, FullViewMinimumIncludesTheFrame) {
  f->Set_Frame(6, 28);
  EXPECT_EQ(f->Client_Width(), f->Design_Client_Width);
  EXPECT_EQ(f->Client_Height(), f->Design_Client_Height);
  EXPECT_EQ(f->Min_Width(), f->Design_Client_Width + 6);
  EXPECT_EQ(f->Min_Height(), f->Design_Client_Height + 28);
  f->User_Resized(100, 100);
  EXPECT_EQ(f->Client_Height(), f->Design_Client_Height);
  // Compact has its own minimum; leaving it restores the full view's.
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->Min_Width(), 450);
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->Min_Height(), f->Design_Client_Height + 28);
}

TEST_F(Screen_Layout, CompactViewBookkeeping) {
  Pick_Model(35);
  f->Set_Bounds(100, 50, f->Width(), f->Height());
  f->Start_Form_Left = 100;
  f->Start_Form_Top = 50;
  const int scope_w = f->Panel_Scope_Ctrl.Width(), gen_h = f->Panel_Gen_Ctrl.Height();

  // First entry: the panels go and the window shrinks by them.
  f->Menu_Compact.User_Click();
  EXPECT_TRUE(f->Menu_Compact.Checked());
  EXPECT_EQ(Compact_Active, 1);
  EXPECT_EQ(Compact_First, 0);
  EXPECT_FALSE(f->Panel_Scope_Ctrl.Visible());
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Client_Width(), f->Design_Client_Width - scope_w);
  EXPECT_EQ(f->Client_Height(), f->Design_Client_Height - gen_h);
  EXPECT_EQ(f->Min_Width(), 450);
  EXPECT_EQ(f->Min_Height(), 300);
  EXPECT_EQ(f->Image_M.Width(), f->Client_Width());
  EXPECT_EQ(f->Image_M.Height(), f->Client_Height());
  EXPECT_EQ(f->Back_Buffer.Width(), f->Client_Width());

  // The user moves and sizes the compact window, then leaves.
  f->Set_Bounds(300, 200, 800, 600);
  EXPECT_EQ(f->Image_M.Width(), 800);
  f->Menu_Compact.User_Click();
  EXPECT_EQ(Compact_Active, 0);
  EXPECT_EQ(Compact_Bounds.left, 300);
  EXPECT_EQ(Compact_Bounds.top, 200);
  EXPECT_EQ(Compact_Bounds.width, 800);
  EXPECT_EQ(Compact_Bounds.height, 600);
  EXPECT_EQ(f->Left(), 100);
  EXPECT_EQ(f->Top(), 50);
  EXPECT_EQ(f->Client_Width(), f->Design_Client_Width);
  EXPECT_EQ(f->Client_Height(), f->Design_Client_Height);
  EXPECT_EQ(f->Min_Width(), f->Design_Form_Width);
  EXPECT_TRUE(f->Panel_Scope_Ctrl.Visible());
  EXPECT_TRUE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Panel_Signal.Width(), f->Design_Client_Width - scope_w);
  EXPECT_EQ(f->Panel_Signal.Height(), f->Design_Client_Height - gen_h);
  EXPECT_EQ(f->Panel_Scope_Ctrl.Left(), f->Panel_Signal.Width());
  EXPECT_EQ(f->Panel_Gen_Ctrl.Top(), f->Panel_Signal.Height());
  EXPECT_EQ(Plot_Width, 500);
  EXPECT_EQ(Plot_Height, 256);

  // Entering again puts the compact window back where the user left it.
  f->Set_Bounds(10, 10, f->Width() + 50, f->Height() + 40);
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->Left(), 300);
  EXPECT_EQ(f->Top(), 200);
  EXPECT_EQ(f->Width(), 800);
  EXPECT_EQ(f->Height(), 600);
  EXPECT_EQ(f->Image_M.Width(), 800);

  // Maximised when left: maximised again, the saved bounds untouched. The full view comes
  // back where the user had moved it before entering.
  f->Set_State(ctl::Window_State::Maximized);
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->State(), ctl::Window_State::Normal);
  EXPECT_EQ(f->Left(), 10);
  EXPECT_EQ(f->Top(), 10);
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->State(), ctl::Window_State::Maximized);
  EXPECT_EQ(f->Left(), 10);
  // A full view maximised when the compact view is entered comes back maximised, its normal
  // place where it was before.
  f->Menu_Compact.User_Click();
  f->Set_State(ctl::Window_State::Maximized);
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->State(), ctl::Window_State::Maximized);  // the compact window as it was left
  f->Set_State(ctl::Window_State::Normal);
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->State(), ctl::Window_State::Maximized);
  EXPECT_TRUE(f->Panel_Scope_Ctrl.Visible());
  f->Set_State(ctl::Window_State::Normal);
  EXPECT_EQ(f->Left(), 10);
  EXPECT_EQ(f->Top(), 10);
  EXPECT_EQ(f->Client_Width(), f->Design_Client_Width);
  // A normal full view stays normal.
  f->Menu_Compact.User_Click();
  f->Menu_Compact.User_Click();
  EXPECT_EQ(f->State(), ctl::Window_State::Normal);
}

TEST_F(Screen_Layout, GeneratorPanelOnlyForModelsWithAGenerator) {
  Pick_Model(35);
  const int full = f->Client_Height(), gen_h = f->Panel_Gen_Ctrl.Height();
  f->Menu_Gen_View.User_Click();
  EXPECT_FALSE(f->Menu_Gen_View.Checked());
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Panel_Signal.Height(), full);
  EXPECT_EQ(f->Image_M.Height(), full);
  f->Menu_Gen_View.User_Click();
  EXPECT_TRUE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Panel_Signal.Height(), full - gen_h);

  // No generator: hidden, whatever the item says.
  Pick_Model(34);
  EXPECT_TRUE(f->Menu_Gen_View.Checked());
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Panel_Signal.Height(), full);
  Set_Compact_View(*f, false, true);
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());

  // Compact hides it too; the item keeps its state for later.
  Pick_Model(35);
  f->Menu_Compact.User_Click();
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());
  f->Menu_Gen_View.User_Click();
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Panel_Signal.Height(), f->Client_Height());
  f->Menu_Compact.User_Click();
  EXPECT_FALSE(f->Panel_Gen_Ctrl.Visible());
  EXPECT_EQ(f->Panel_Signal.Height(), f->Design_Client_Height);
}

TEST_F(Screen_Layout, CompactSavedInTheSettingsIsEnteredAtStart) {
  f->Menu_Compact.Set_Checked(true);
  Pick_Model(33);  // the same sequence as the first paint
  EXPECT_EQ(Compact_Active, 1);
  EXPECT_EQ(f->Client_Width(), f->Design_Client_Width - f->Panel_Scope_Ctrl.Width());
  EXPECT_EQ(f->Image_M.Width(), f->Client_Width());
}

TEST_F(Screen_Layout, PlotShowsTheBackBuffer) {
  Size_Plot(*f, 320, 200);
  Calc_Screen_Geometry(*f);
  const ctl::Pixel_View v = f->Image_M.Source();
  EXPECT_EQ(v.bits, f->Back_Buffer.Row(0));
  EXPECT_EQ(v.width, 320);
  EXPECT_EQ(v.height, 200);
}

}  // namespace
