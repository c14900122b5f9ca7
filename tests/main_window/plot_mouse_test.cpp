// The mouse on the plot through the handlers the view calls, in the plot geometry of several
// models and views: which handle a press picks, where it and its companions go while dragged,
// whether the instrument is told (register image) or only the display, the right button's half
// divisions, the double clicks around the plot, the antenna analyser's popups and the wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "main_window/main_window_fixture.h"
#include "main_window/panel/plot_mouse.h"
#include "plot_coordinates.h"
#include "request_flags.h"
#include "window_state/plot_geometry.h"

namespace {

using ctl::Mouse_Button;
using plot_at::Col;
using plot_at::Cursor_Row;
using plot_at::Left_Margin;
using plot_at::Row;
using plot_at::Row_Codes;


struct View {
  const char* name;
  int32_t model;
  bool compact, gen_view;
};
// Full view, compact view, without and with the generator panel, a model without generator.
constexpr View Views[] = {{"KorvMk2 full", 33, false, false},
                          {"KorvMk2 generator panel", 33, false, true},
                          {"KorvMk2 compact", 33, true, false},
                          {"KorvMk1", 32, false, true},
                          {"Vynard", 49, false, true}};

class Plot_Mouse : public Main_Window_Test {
 protected:
  void Build(const View& v) {
    Pick_Model(v.model);
    f->Menu_Gen_View.Set_Checked(v.gen_view);
    f->Menu_Compact.Set_Checked(v.compact);
    Set_Compact_View(*f, v.compact, v.gen_view);
    Calc_Screen_Geometry(*f);
    Controls_To_Settings(*f);
    Lower_Requests();
  }

  static int Right_Margin() { return plot_at::Right_Margin(*MFrm); }

  void Press(int X, int Y, Mouse_Button b = Mouse_Button::Left, unsigned shift = 0) {
    f->Image_M.On_Mouse_Down(b, shift, X, Y);
  }
  void Drag_To(int X, int Y, Mouse_Button b = Mouse_Button::Left) {
    f->Image_M.On_Mouse_Move(b == Mouse_Button::Left ? ctl::Shift_Left : ctl::Shift_Right, X, Y);
  }
  void Release(int X, int Y, Mouse_Button b = Mouse_Button::Left) { f->Image_M.On_Mouse_Up(b, 0, X, Y); }

  // Every view of the table, built afresh with the given start.
  void For_Each_View(const std::function<void(const View&)>& test) {
    for (const View& v : Views) {
      SCOPED_TRACE(v.name);
      Build(v);
      test(v);
      Drag_Item = Drag_None;
    }
  }
};

TEST_F(Plot_Mouse, ZeroHandlesMoveTheTraceAndItsTriggerLevel) {
  For_Each_View([&](const View&) {
    A1_Zero = 49152, Trig_Lev_A1 = 53248;
    A2_Zero = 16384, Trig_Lev_A2 = 20480;
    Controls_To_Settings(*f);
    const uint64_t dac_a1 = Device_Register_Image.Get(Reg_A1_Offset_DAC);
    Lower_Requests();

    // A press nearer A1's zero takes it to the pointer; the level keeps its distance.
    Press(Left_Margin(), Row(40000));
    EXPECT_EQ(Drag_Item, Drag_Zero_A1);
    EXPECT_NEAR(A1_Zero, 40000, Row_Codes());
    EXPECT_DOUBLE_EQ(Trig_Lev_A1 - A1_Zero, 4096);
    EXPECT_EQ(A2_Zero, 16384);
    EXPECT_EQ(Seen_Request(), Then::Apply);
    EXPECT_NE(Device_Register_Image.Get(Reg_A1_Offset_DAC), dac_a1) << "the offset DAC follows";

    // Dragged above the plot it stops at the top edge.
    Drag_To(Left_Margin(), Plot_Top - 40);
    EXPECT_EQ(A1_Zero, 65536);
    EXPECT_DOUBLE_EQ(Trig_Lev_A1, 65536 + 4096);
    Release(Left_Margin(), Plot_Top - 40);
    EXPECT_EQ(Drag_Item, Drag_None);

    // A press below the plot picks A2 now (A1 where A2 is hidden) and gives 0.
    Press(Left_Margin(), Plot_Top + Plot_Height + 3);
    if (f->Menu_CH_A2.Checked()) {
      EXPECT_EQ(Drag_Item, Drag_Zero_A2);
      EXPECT_EQ(A2_Zero, 0);
      EXPECT_DOUBLE_EQ(Trig_Lev_A2, 4096);
    } else {
      EXPECT_EQ(Drag_Item, Drag_Zero_A1);
      EXPECT_EQ(A1_Zero, 0);
      EXPECT_EQ(A2_Zero, 16384);
    }
  });
}

TEST_F(Plot_Mouse, BackgroundZerosOnlyWhileTheBackgroundIsShown) {
  Build(Views[0]);
  A1_Zero = 49152, A2_Zero = 16384;
  bgA1_Zero = 40960, bgA2_Zero = 24576, Trig_bgLev_A2 = 28672;
  BG_Acq_Frame_Info.Set_Acq_Frame_Points(1000);
  const int y = Row(25000);

  // Hidden background: the nearest live zero.
  Press(Left_Margin(), y);
  EXPECT_EQ(Drag_Item, Drag_Zero_A2);
  A2_Zero = 16384;

  f->Menu_BG_View.Set_Checked(true);
  Lower_Requests();
  Press(Left_Margin(), y);
  EXPECT_EQ(Drag_Item, Drag_BG_Zero_A2);
  EXPECT_NEAR(bgA2_Zero, 25000, Row_Codes());
  EXPECT_DOUBLE_EQ(Trig_bgLev_A2 - bgA2_Zero, 4096);
  EXPECT_EQ(A2_Zero, 16384);
  EXPECT_EQ(Seen_Request(), Then::Redraw) << "the background is the display's alone";
  Drag_To(Left_Margin(), Row(30000));
  EXPECT_NEAR(bgA2_Zero, 30000, Row_Codes());
  EXPECT_EQ(Seen_Request(), Then::Redraw);

  // Without points there is nothing to move; a hidden channel takes its background zero along.
  f->Menu_CH_A2.Set_Checked(false);
  Press(Left_Margin(), Row(bgA2_Zero));
  EXPECT_EQ(Drag_Item, Drag_BG_Zero_A1);
  BG_Acq_Frame_Info.Set_Acq_Frame_Points(0);
  Press(Left_Margin(), Row(bgA1_Zero));
  EXPECT_EQ(Drag_Item, Drag_Zero_A1);
}

TEST_F(Plot_Mouse, MarginsWithBothChannelsHiddenDoNothing) {
  Build(Views[0]);
  f->Menu_CH_A1.Set_Checked(false);
  f->Menu_CH_A2.Set_Checked(false);
  Lower_Requests();
  for (int X : {Left_Margin(), Right_Margin()}) {
    Press(X, Row(32768));
    Drag_To(X, Row(20000));
    EXPECT_EQ(Drag_Item, Drag_None);
  }
  EXPECT_EQ(A1_Zero, 49152);
  EXPECT_EQ(A2_Zero, 16384);
  EXPECT_DOUBLE_EQ(Trig_Lev_A1, 49152);
  EXPECT_EQ(Seen_Request(), Then::Nothing);
}

TEST_F(Plot_Mouse, TriggerLevelHandlesReachTheInstrument) {
  For_Each_View([&](const View&) {
    Trig_Lev_A1 = 49152, Trig_Lev_A2 = 16384;
    Controls_To_Settings(*f);
    const uint64_t a2_low = Device_Register_Image.Get(Reg_A2_Trig_Low);
    const uint64_t a1_high = Device_Register_Image.Get(Reg_A1_Trig_High);
    Lower_Requests();
    // The nearer level comes to the pointer: A2's, or A1's where A2 is hidden.
    const bool a2 = f->Menu_CH_A2.Checked();
    double& moved = a2 ? Trig_Lev_A2 : Trig_Lev_A1;
    Press(Right_Margin(), Row(24000));
    EXPECT_EQ(Drag_Item, a2 ? Drag_Trig_Level_A2 : Drag_Trig_Level_A1);
    EXPECT_NEAR(moved, 24000, Row_Codes());
    EXPECT_DOUBLE_EQ(a2 ? Trig_Lev_A1 : Trig_Lev_A2, a2 ? 49152 : 16384);
    EXPECT_EQ(Seen_Request(), Then::Apply);
    if (a2) EXPECT_GT(Device_Register_Image.Get(Reg_A2_Trig_Low), a2_low);
    else EXPECT_LT(Device_Register_Image.Get(Reg_A1_Trig_High), a1_high);
    // Dragged below the plot the level stops at the bottom edge.
    Drag_To(Right_Margin(), Plot_Top + Plot_Height + 50);
    EXPECT_DOUBLE_EQ(moved, 0);
    Release(Right_Margin(), Plot_Top + Plot_Height + 50);
    if (!a2) return;

    // Equally near: A1. A level beyond the screen counts from the edge it is beyond.
    Trig_Lev_A1 = 40000, Trig_Lev_A2 = 40000;
    Press(Right_Margin(), Row(40000));
    EXPECT_EQ(Drag_Item, Drag_Trig_Level_A1);
    Trig_Lev_A1 = 30000, Trig_Lev_A2 = 90000;
    Press(Right_Margin(), Plot_Top + 1);
    EXPECT_EQ(Drag_Item, Drag_Trig_Level_A2);
  });
}

TEST_F(Plot_Mouse, CursorsFollowThePointer) {
  For_Each_View([&](const View&) {
    Marker_x = 1000, Marker_y = 20000;
    Marker1_x = 1000, Marker1_y = 10000, Marker2_x = 4000, Marker2_y = 50000;
    f->Menu_Markers_1.Set_Checked(true);
    Lower_Requests();
    // Nearer the vertical line than the horizontal one: the vertical line comes.
    Press(Col(1100), Plot_Top + Plot_Height / 2);
    EXPECT_EQ(Drag_Item, Drag_Cursor_X);
    EXPECT_NEAR(Marker_x, 1100, 1 / Plot_X_Scale);
    EXPECT_EQ(Marker_y, 20000);
    EXPECT_EQ(Seen_Request(), Then::Redraw);
    Drag_To(Plot_Left + Plot_Width + 30, Plot_Top);
    EXPECT_EQ(Marker_x, 5000) << "kept on the plot";
    Release(0, 0);
    // Nearer the horizontal line.
    Press(Col(2500), Cursor_Row(21000));
    EXPECT_EQ(Drag_Item, Drag_Cursor_Y);
    EXPECT_NEAR(Marker_y, 21000, Row_Codes());

    // The double pair: the nearest of four lines, ties in the order 1x, 1y, 2x, 2y.
    f->Menu_Markers_2.Set_Checked(true);
    f->Menu_Markers_1.Set_Checked(false);
    const struct {
      int X, Y;
      int32_t item;
    } presses[] = {
        {Col(3900), Plot_Top + Plot_Height / 4, Drag_Cursor2_X},
        {Col(2500), Cursor_Row(10500), Drag_Cursor1_Y},
        {Col(2500), Cursor_Row(49000), Drag_Cursor2_Y},
        {Col(1000), Cursor_Row(10000), Drag_Cursor1_X},
    };
    for (const auto& p : presses) {
      Press(p.X, p.Y);
      EXPECT_EQ(Drag_Item, p.item);
    }
    // Above or below the plot, or with no cursors on, nothing is picked.
    Press(Col(2500), Plot_Top - 2);
    EXPECT_EQ(Drag_Item, Drag_None);
    f->Menu_Markers_2.Set_Checked(false);
    Press(Col(2500), Plot_Top + 10);
    EXPECT_EQ(Drag_Item, Drag_None);
  });
}

TEST_F(Plot_Mouse, AnalyserMarkersMoveOnlyTheVerticalLines) {
  Build(Views[4]);
  f->Menu_NA.Set_Checked(true);
  IQ_Markers = 1;
  Marker_x = 1000, Marker_y = 30000;
  Marker1_x = 1000, Marker2_x = 3000;
  f->Menu_Markers_1.Set_Checked(true);
  Press(Col(4000), Cursor_Row(30000));
  EXPECT_EQ(Drag_Item, Drag_Cursor_X);
  f->Menu_Markers_2.Set_Checked(true);
  f->Menu_Markers_1.Set_Checked(false);
  Press(Col(2100), Plot_Top + 5);
  EXPECT_EQ(Drag_Item, Drag_Cursor2_X) << "second when the first is farther";
  Marker2_x = 3000;
  Press(Col(2000), Plot_Top + 5);
  EXPECT_EQ(Drag_Item, Drag_Cursor1_X) << "first on a tie";
}

TEST_F(Plot_Mouse, RightButtonMovesInHalfDivisions) {
  For_Each_View([&](const View&) {
    f->Menu_Markers_1.Set_Checked(true);
    Marker_x = 0, Marker_y = 0;
    const int d = Plot_Div_X;
    // Just past a division stays on it; a quarter past goes to the half (e.g. 53 -> 50 and
    // 63 -> 75 with 50 pixels a division).
    Press(Plot_Left + d + 3, Plot_Top + Plot_Height, Mouse_Button::Right);
    EXPECT_EQ(Marker_x, 500);
    Press(Plot_Left + d + d / 4 + 1, Plot_Top + Plot_Height, Mouse_Button::Right);
    EXPECT_EQ(Marker_x, 750);
    Drag_To(Plot_Left + 3 * d - d / 4 + 1, Plot_Top, Mouse_Button::Right);
    EXPECT_EQ(Marker_x, 1500);
    // Levels snap too: a zero dragged with the right button lands on a half division.
    Press(Left_Margin(), Plot_Top + Plot_Div_Y * 3 + 1, Mouse_Button::Right);
    EXPECT_EQ(A1_Zero, 65536 - 3 * 8192);
    // The middle button does nothing.
    Press(Left_Margin(), Plot_Top + Plot_Div_Y, Mouse_Button::Middle);
    EXPECT_EQ(A1_Zero, 65536 - 3 * 8192);
  });
}

TEST_F(Plot_Mouse, DoubleClicksAroundThePlotSwitchTheView) {
  for (const View& v : {Views[1], Views[3]}) {
    SCOPED_TRACE(v.name);
    Build(v);
    const int X = Plot_Left + Plot_Width / 2;
    // Above: the compact view; the press that follows the double click picks no handle.
    Press(X, Plot_Top / 2);
    f->Image_M.On_Dbl_Click();
    EXPECT_TRUE(f->Menu_Compact.Checked());
    EXPECT_EQ(Seen_Request(), Then::Redraw);
    f->Menu_Markers_1.Set_Checked(true);
    Marker_x = 0;
    Press(Col(2500), Plot_Top + 5, Mouse_Button::Left, ctl::Shift_Double);
    EXPECT_EQ(Marker_x, 0);
    Press(X, Plot_Top / 2);
    f->Image_M.On_Dbl_Click();
    EXPECT_FALSE(f->Menu_Compact.Checked());
    Press(Col(2500), Plot_Top + 5, Mouse_Button::Left, ctl::Shift_Double);

    // Below: the generator panel, on a model that has one.
    Press(X, f->Image_M.Height() - 2);
    f->Image_M.On_Dbl_Click();
    EXPECT_EQ(f->Menu_Gen_View.Checked(), v.model == 32 ? v.gen_view : !v.gen_view);
    Press(Col(2500), Plot_Top + 5, Mouse_Button::Left, ctl::Shift_Double);

    // On the plot a double click changes nothing and swallows nothing.
    const bool compact = f->Menu_Compact.Checked(), gen = f->Menu_Gen_View.Checked();
    Press(Col(2500), Plot_Top + 5);
    f->Image_M.On_Dbl_Click();
    Press(Col(3000), Plot_Top + 5, Mouse_Button::Left, ctl::Shift_Double);
    EXPECT_EQ(Marker_x, 3000);
    EXPECT_EQ(f->Menu_Compact.Checked(), compact);
    EXPECT_EQ(f->Menu_Gen_View.Checked(), gen);
  }
}

TEST_F(Plot_Mouse, AntennaAnalyserPopupsOpenOnReleaseWithTheCurrentChoice) {
  Build(Views[4]);
  f->Menu_AA.Set_Checked(true);
  f->Menu_AA_G1_Q.Set_Checked(true);
  f->Menu_AA_G2_Z.Set_Checked(true);
  f->Menu_AA_G3_Ph.Set_Checked(true);

  // A left press in a margin does nothing in an analyser mode.
  Press(Left_Margin(), Row(20000));
  Release(Left_Margin(), Row(20000));
  EXPECT_EQ(ui.popups, 0);
  EXPECT_EQ(A1_Zero, 49152);

  Press(Left_Margin(), Row(20000), Mouse_Button::Right);
  EXPECT_EQ(Drag_Item, Drag_Popup_Left);
  Lower_Requests();
  Release(Left_Margin(), Row(20000), Mouse_Button::Right);
  EXPECT_TRUE(f->Menu_AAL_Q.Checked());
  EXPECT_FALSE(f->Menu_AAL_SWR.Checked());
  EXPECT_EQ(Drag_Item, Drag_None);
  EXPECT_EQ(Seen_Request(), Then::Redraw);

  Press(Right_Margin(), Row(20000), Mouse_Button::Right);
  EXPECT_EQ(Drag_Item, Drag_Popup_Right);
  Release(Right_Margin(), Row(20000), Mouse_Button::Right);
  EXPECT_TRUE(f->Menu_AAR_Z_PhZ.Checked());
  EXPECT_FALSE(f->Menu_AAR_Rs_Xs.Checked());

  // A pair the popup does not offer checks none of its items.
  f->Menu_AA_G3_Rp.Set_Checked(true);
  Press(Right_Margin(), Row(20000), Mouse_Button::Right);
  Release(Right_Margin(), Row(20000), Mouse_Button::Right);
  for (ctl::Menu_Item* m : f->PopupMenu_AA_Right.Items()) EXPECT_FALSE(m->Checked()) << m->Name();
  EXPECT_EQ(ui.popup_menus, (std::vector<std::string>{"PopupMenu_AA_Left", "PopupMenu_AA_Right",
                                                       "PopupMenu_AA_Right"}));
}

// ---- The wheel --------------------------------------------------------------------------------

class Plot_Wheel : public Plot_Mouse {
 protected:
  // A stopped oscillogram of `points` samples, 1 us apart, and the scroll bar over it.
  void Stopped_Record(int32_t points) {
    Acq_Frame_Info.Set_Acq_Frame_Points(points);
    Acq_Frame_Info.Set_Analog_Count(points);
    Acq_Frame_Info.Set_Sample_Period_Ps(1000000);
    f->ScrollBar_X_POS.Set_Params(0, 0, points);
  }
  int Position() const { return f->ScrollBar_X_POS.Position(); }
  // The sample (or bin, or point) under plot column x, at `pixels` per sample.
  double Under(int x, double pixels) const { return Position() + x / pixels; }
};

TEST_F(Plot_Wheel, TimeBaseZoomsAroundThePointerAndBack) {
  for (const View& v : {Views[0], Views[2], Views[3]}) {
    SCOPED_TRACE(v.name);
    Build(v);
    f->SpeedButton_1mS.Set_Down(true);
    Controls_To_Settings(*f);
    Stopped_Record(10000);  // 10 ms: the plot's ten divisions at 1 ms/div
    const int x = Plot_Width * 3 / 10;
    const double before = Under(x, Plot_Div_X * 0.001);
    Lower_Requests();
    FormMouseWheelUp(*f, Plot_Left + x);
    EXPECT_TRUE(f->SpeedButton_05mS.Down());
    EXPECT_EQ(Time_Per_Div, 500000);
    EXPECT_EQ(Position(), 1500);
    EXPECT_DOUBLE_EQ(Under(x, Plot_Div_X * 0.002), before) << "the same sample under the pointer";
    EXPECT_EQ(Seen_Request(), Then::Apply);
    FormMouseWheelDown(*f, Plot_Left + x);
    EXPECT_TRUE(f->SpeedButton_1mS.Down());
    EXPECT_EQ(Position(), 0);

    // A record shorter than 11 divisions after the step starts at its beginning.
    f->ScrollBar_X_POS.Set_Position(3000);
    FormMouseWheelDown(*f, Plot_Left + Plot_Width);
    EXPECT_TRUE(f->SpeedButton_2mS.Down());
    EXPECT_EQ(Position(), 0);

    // While running only the time base changes.
    f->ScrollBar_X_POS.Set_Position(3000);
    Acq_Run = 1;
    FormMouseWheelUp(*f, Plot_Left + x);
    EXPECT_TRUE(f->SpeedButton_1mS.Down());
    EXPECT_EQ(Position(), 3000);
    Acq_Run = 0;
    // A pointer beyond the plot counts as its edge.
    FormMouseWheelUp(*f, Plot_Left + Plot_Width + 40);
    EXPECT_EQ(Position(), 3000 + 5000);
  }
}

TEST_F(Plot_Wheel, SpectrumAndAnalyserZoomOnlyRedraw) {
  Build(Views[0]);
  const int x = Plot_Width / 2;
  f->ScrollBar_X_POS.Set_Params(0, 0, 5000);
  Acq_Frame_Info.Set_Acq_Frame_Points(4096);
  Acq_Frame_Info.Set_FFT_Status_A1(1);
  Acq_Frame_Info.Set_FFT_Points(4096);
  FFT_Zoom = 0, FFT_Zoom_Value = 1;
  Lower_Requests();
  FormMouseWheelUp(*f, Plot_Left + x);
  EXPECT_EQ(FFT_Zoom_Value, 2);
  EXPECT_EQ(Position(), 512);
  EXPECT_EQ(Seen_Request(), Then::Redraw);
  // The worker's own spectrum: the bar counts ten bins a step.
  Acq_Frame_Info.Set_Thread_FFT_Channel(1);
  f->ScrollBar_X_POS.Set_Position(0);
  FormMouseWheelUp(*f, Plot_Left + x);
  EXPECT_EQ(FFT_Zoom_Value, 5);
  EXPECT_EQ(Position(), 31);  // 0.6 x (W / 2) / (2 W / 2048) / 10
  // A spectrum that is not valid is left alone.
  Acq_Frame_Info.Set_FFT_Status_A1(2);
  FormMouseWheelUp(*f, Plot_Left + x);
  EXPECT_EQ(FFT_Zoom_Value, 5);
  Acq_Frame_Info.Set_FFT_Status_A1(0);
  Acq_Frame_Info.Set_Thread_FFT_Channel(0);

  // The network analyser: without points only the zoom; with them around the pointer too.
  f->Menu_NA.Set_Checked(true);
  f->ScrollBar_X_POS.Set_Position(0);
  Acq_Frame_Info.Set_Acq_Frame_Points(0);
  Lower_Requests();
  FormMouseWheelUp(*f, Plot_Left + x);
  EXPECT_TRUE(f->Menu_IQ_Zoom_2.Checked());
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(Seen_Request(), Then::Redraw);
  Acq_Frame_Info.Set_Acq_Frame_Points(1000);
  FormMouseWheelUp(*f, Plot_Left + x);
  EXPECT_TRUE(f->Menu_IQ_Zoom_5.Checked());
  EXPECT_EQ(Position(), 150);  // 0.6 x (W / 2) / (2 W / 1000)
  FormMouseWheelDown(*f, Plot_Left + x);
  EXPECT_EQ(Position(), 0);
  // The Smith chart has no zoom.
  f->Menu_NA.Set_Checked(false);
  f->Menu_AA.Set_Checked(true);
  f->Menu_Smith_Chart.Set_Checked(true);
  FormMouseWheelUp(*f, Plot_Left + x);
  EXPECT_TRUE(f->Menu_IQ_Zoom_2.Checked());
}

TEST_F(Plot_Wheel, OnlyOverThePlotAndWholeNotches) {
  Build(Views[0]);
  f->SpeedButton_1mS.Set_Down(true);
  int left = 0, top = 0;
  for (const ctl::Control* c = &f->Image_M; c != f; c = c->Parent()) left += c->Left(), top += c->Top();
  EXPECT_FALSE(FormMouseWheel(*f, 120, left - 1, top + 5)) << "left of the plot control";
  EXPECT_FALSE(FormMouseWheel(*f, 120, left + 5, top + f->Image_M.Height()));
  EXPECT_TRUE(f->SpeedButton_1mS.Down());
  EXPECT_TRUE(FormMouseWheel(*f, 60, left + 5, top + 5));
  EXPECT_TRUE(f->SpeedButton_1mS.Down()) << "half a notch";
  EXPECT_TRUE(FormMouseWheel(*f, 60, left + 5, top + 5));
  EXPECT_TRUE(f->SpeedButton_05mS.Down());
  EXPECT_TRUE(FormMouseWheel(*f, 100, left + 5, top + 5));
  EXPECT_TRUE(FormMouseWheel(*f, -240, left + 5, top + 5)) << "turning back drops the part turned";
  EXPECT_TRUE(f->SpeedButton_2mS.Down());
}

}  // namespace
