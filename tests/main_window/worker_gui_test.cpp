// The real worker thread and the GUI thread together for a while, as the running program has
// them: frames processed and drawn (traces, persistence, the multi-rate spectrum), the
// supervisor's second and the fade step firing, and the user's changes, the device menu and
// program INI saves in between. Run under ThreadSanitizer, any state the two threads share
// without an atomic, a lock or the hand-over shows here.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "acquisition/frame_record.h"
#include "files/settings_store.h"
#include "link_fixture.h"
#include "platform/program_info.h"

namespace {

class Worker_With_Gui : public Main_Window_Link {
 protected:
  // Serves the worker until `frames` more frames have been drawn. Meanwhile the fade step and
  // the supervisor's second fire on every pass (the second only while the instrument has
  // reported within the last few, so the watchdog never counts a silence that is only the
  // test's pace); `act` plays the user on every tenth pass.
  bool Draw_Frames(uint32_t frames, const std::function<void(int)>& act = {}) {
    uint32_t drawn = 0;  // latched by the supervisor from Frames_Drawn, both on this thread
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int pass = 0; drawn + Frames_Drawn < frames; ++pass) {
      if (std::chrono::steady_clock::now() > guard) return false;
      pump_.Pump();
      f->Timer2.Fire();
      if (Watchdog_Seconds < 4) {
        Tick();
        drawn += static_cast<uint32_t>(Stat_Displayed_Wps.load());
      }
      if (act && pass % 10 == 0) act(pass / 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(Worker_With_Gui, FramesTimersAndUserTogether) {
  link_test::Set_Option("KORVIX_SIM_A1_HZ", "12.345e6");  // serves the multi-rate frames too
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  // The supervisor's warnings wait for the calibration records the status packets bring.
  ASSERT_TRUE(Pump_Until([] { return Settings_Acked == 1 && ZERO_CLBR == 1 && SYS_CLBR == 1; }));

  // Oscillograms with persistence, while the user changes the range and the record's display,
  // opens the device menu (which reads the frame record with the worker parked) and the
  // program INI is saved (which reads the device information the worker keeps).
  f->Menu_Persistence.User_Click();
  f->SpeedButton_Run.User_Click();
  ctl::Speed_Button* const ranges[] = {&f->SpeedButton_05V_A1, &f->SpeedButton_1V_A1};
  ASSERT_TRUE(Draw_Frames(60, [&](int step) {
    switch (step % 4) {
      case 0: ranges[step / 4 % 2]->User_Click(); break;
      case 1: f->Menu_Lenta.User_Click(); break;
      case 2: f->Menu_Device.User_Click(); break;
      default: ASSERT_TRUE(Try_Save_Settings(*f, Ini_Path(), true));
    }
  }));

  // Multi-rate frames and their spectrum: the GUI draws between the worker's transforms.
  f->SpeedButton_01uS.User_Click();
  f->SpeedButton_Strobo.User_Click();
  f->Menu_FFT_A1.Set_Checked(true);
  Apply_Settings(*f);
  ASSERT_TRUE(Draw_Frames(30, [&](int step) {
    if (step % 2) Redraw_Request(*f);
    else f->Menu_Device.User_Click();
  }));
  {
    Worker_Pause pause(Scope_Thread);
    EXPECT_EQ(Acq_Frame_Info.Recon_State(), 2);
    EXPECT_EQ(Acq_Frame_Info.Thread_FFT_Channel(), 1);
  }

  // A single shot: the worker releases SINGLE through the hand-over.
  f->SpeedButton_Sngl.User_Click();
  ASSERT_TRUE(Pump_Until([&] { return !f->SpeedButton_Sngl.Down(); }));
  EXPECT_EQ(Acq_Run, 0);

  EXPECT_EQ(Usb_Error, 0);
  EXPECT_EQ(Ack_Missing, 0u);
  EXPECT_EQ(Usb_Status, 0);
}

}  // namespace
