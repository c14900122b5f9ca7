// Keys, mouse and the background exchange against the simulated instrument: the run keys start
// and stop it (also in the compact view, which hides their buttons), a dragged trigger level decides which frames come, a dragged zero moves the trace
// the instrument sends, and the exchange works while the real worker thread runs (under
// ThreadSanitizer any unguarded access between the two shows here).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "link_fixture.h"
#include "plot_coordinates.h"
#include "window_state/plot_geometry.h"

namespace {

namespace vk = ctl::vk;

class Plot_Input_Link : public Main_Window_Link {
 protected:
  bool Key(int key, unsigned shift = 0) {
    int k = key;
    f->On_Key_Down(k, shift);
    return k == 0;
  }
  // A press with the left button and its release: the handle goes to (X, Y).
  void Click(int X, int Y) {
    f->Image_M.On_Mouse_Down(ctl::Mouse_Button::Left, 0, X, Y);
    f->Image_M.On_Mouse_Up(ctl::Mouse_Button::Left, 0, X, Y);
  }
  // Waits until the last settings are acknowledged, then counts the frames of `cycles` cycles.
  static uint32_t Frames_In(int cycles) {
    EXPECT_TRUE(Run_Until([] { return Settings_Changed == 0 && Settings_Acked == 1; }));
    Frames_Good = 0;
    Run_Cycles(cycles);
    return Frames_Good;
  }
  // The mean of A1's codes in the last frame.
  static double A1_Mean() {
    const int n = Acq_Frame_Info.Analog_Count();
    const auto t = Trace_Buffers.Min(Channel::A1);
    return n > 0 ? std::accumulate(t.begin(), t.begin() + n, 0.0) / n : 0;
  }
};

TEST_F(Plot_Input_Link, RunKeysStartAndStopTheInstrument) {
  Connect();
  // In the compact view the run buttons are hidden; their keys still act.
  f->Menu_Compact.User_Click();
  ASSERT_FALSE(f->SpeedButton_Run.Reachable());
  ASSERT_FALSE(f->SpeedButton_GenOn.Reachable());
  EXPECT_TRUE(Key(vk::Space));
  EXPECT_TRUE(f->SpeedButton_Run.Down());
  // Held, it starts once: its repeats are taken and stop nothing.
  EXPECT_TRUE(Key(vk::Space, ctl::Shift_Repeat));
  EXPECT_TRUE(f->SpeedButton_Run.Down());
  EXPECT_EQ(Device_Register_Image.Get(Reg_Run_Control) & 1, 1u);
  EXPECT_GT(Frames_In(60), 0u);
  EXPECT_TRUE(Key(vk::Space));
  EXPECT_EQ(Acq_Run, 0);
  EXPECT_EQ(Frames_In(60), 0u);

  // Enter: one frame, then SINGLE comes up by itself.
  EXPECT_TRUE(Key(vk::Return));
  EXPECT_TRUE(f->SpeedButton_Sngl.Down());
  ASSERT_TRUE(Run_Until([&] { return !f->SpeedButton_Sngl.Down(); }));
  EXPECT_EQ(Frames_Good, 1u);

  // Ctrl+Space: the generator.
  EXPECT_TRUE(Key(vk::Space, ctl::Shift_Ctrl));
  EXPECT_TRUE(f->SpeedButton_GenOn.Down());
  EXPECT_FALSE(f->SpeedButton_Run.Down());
}

TEST_F(Plot_Input_Link, DraggedTriggerLevelDecidesWhichFramesCome) {
  Connect();
  if (!f->SpeedButton_Trig_On.Down()) f->SpeedButton_Trig_On.User_Click();
  if (f->SpeedButton_Auto.Down()) f->SpeedButton_Auto.User_Click();
  f->ComboBox_Trig_Src.User_Select(0);
  f->SpeedButton_Run.User_Click();
  // A1: a 1 V sine at 1 V/div around its zero at 49152, so its peaks are 8192 codes away.
  ASSERT_EQ(A1_Zero, 49152);
  EXPECT_GT(Frames_In(60), 0u);

  const int X = plot_at::Right_Margin(*f);
  Click(X, plot_at::Row(62000));  // above the signal: nothing crosses it
  EXPECT_NEAR(Trig_Lev_A1, 62000, plot_at::Row_Codes());
  EXPECT_EQ(Frames_In(60), 0u);
  Click(X, plot_at::Row(52000));
  EXPECT_GT(Frames_In(60), 0u);
  EXPECT_NEAR(Acq_Frame_Info.Trig_Level_Used(), 52000, plot_at::Row_Codes());
}

TEST_F(Plot_Input_Link, DraggedZeroMovesTheTraceTheInstrumentSends) {
  Connect();
  if (!f->SpeedButton_Auto.Down()) f->SpeedButton_Auto.User_Click();
  f->SpeedButton_Run.User_Click();
  ASSERT_GT(Frames_In(40), 0u);
  EXPECT_NEAR(A1_Mean(), 49152, 512);
  const uint64_t dac = Device_Register_Image.Get(Reg_A1_Offset_DAC);

  f->Image_M.On_Mouse_Down(ctl::Mouse_Button::Left, 0, plot_at::Left_Margin(), plot_at::Row(45000));
  ASSERT_EQ(Drag_Item, Drag_Zero_A1);
  f->Image_M.On_Mouse_Move(ctl::Shift_Left, plot_at::Left_Margin(), plot_at::Row(36000));
  f->Image_M.On_Mouse_Up(ctl::Mouse_Button::Left, 0, plot_at::Left_Margin(), plot_at::Row(36000));
  EXPECT_NEAR(A1_Zero, 36000, plot_at::Row_Codes());
  EXPECT_NE(Device_Register_Image.Get(Reg_A1_Offset_DAC), dac);
  ASSERT_GT(Frames_In(40), 0u);
  EXPECT_NEAR(A1_Mean(), A1_Zero, 512);
}

TEST_F(Plot_Input_Link, ExchangeWithTheWorkerRunning) {
  if (!f->SpeedButton_Auto.Down()) f->SpeedButton_Auto.User_Click();
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  ASSERT_TRUE(Pump_Until([] { return Settings_Acked == 1; }));
  f->Menu_Markers_2.User_Click();  // measure with the cursors
  f->SpeedButton_Run.User_Click();
  const auto frames = [&](uint32_t n) {
    const uint32_t start = Frames_Drawn;
    return Pump_Until([&] { return Frames_Drawn - start >= n; });
  };
  ASSERT_TRUE(frames(2));

  // While frames keep coming: the View menu, the exchange and the cursors on what is in front.
  for (int i = 0; i < 6; ++i) {
    f->Menu_View.User_Click();
    EXPECT_TRUE(f->Menu_BG_Do.Enabled());
    EXPECT_TRUE(f->Main_Menu1.Dispatch_Shortcut(ctl::Ctrl('B')));
    EXPECT_GT(BG_Acq_Frame_Info.Acq_Frame_Points(), 0);
    f->Image_M.On_Mouse_Down(ctl::Mouse_Button::Left, 0, plot_at::Col(1000 + 500 * i), Plot_Top + 3);
    ASSERT_TRUE(frames(2));
  }

  // Stopped, the exchange is exact both ways.
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Pump_Until([] { return Settings_Changed == 0 && Acq_Run == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<uint8_t> live, background;
  {
    Worker_Pause pause(Scope_Thread);
    live.assign(Acq_Frame_Info.Bytes().begin(), Acq_Frame_Info.Bytes().end());
  }
  background.assign(BG_Acq_Frame_Info.Bytes().begin(), BG_Acq_Frame_Info.Bytes().end());
  ASSERT_NE(live, background);
  f->Menu_BG_Do.User_Click();
  ASSERT_TRUE(Pump_Until([] { return Settings_Changed == 0; }));
  {
    Worker_Pause pause(Scope_Thread);
    EXPECT_TRUE(std::equal(background.begin(), background.end(), Acq_Frame_Info.Bytes().begin()));
  }
  EXPECT_TRUE(std::equal(live.begin(), live.end(), BG_Acq_Frame_Info.Bytes().begin()));
  EXPECT_EQ(Usb_Error, 0);
}

}  // namespace
