// The wake-up of the worker by the driver, against the simulated instrument in real time
// (paced): the chip's driver signals the program's event from a thread of its own as bytes
// arrive, so the worker never sits out its time-out with a frame waiting. The waits here last
// up to a minute, a limit that only catches a driver that stays silent: no verdict depends on
// the clock.
#include <gtest/gtest.h>

#include "acquisition/frame_record.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_func.h"
#include "acquisition/worker_snapshot.h"
#include "link_helpers.h"
#include "window_state/mfrm.h"

namespace {

constexpr int Hang_Ms = 60000;

class Paced_Wake : public link_test::Program_Link {
 protected:
  void SetUp() override {
    Program_Link::SetUp();
    link_test::Set_Option("KORVIX_SIM_PACED", "1");
  }
  // Frames of 1000 A1 samples at 500 ns, one every 125 ms with silence between them but for
  // the status packets.
  static void Acquire_Paced_Frames() {
    Register_Image img = link_test::Oscillogram_Settings(0, 1000, 100);
    img.Set(Reg_Frame_Pacing, 125);
    Device_Register_Image = img;
    Publish_Worker_Snapshot();
    Acq_Run = 1;
    Settings_Changed = 1;
    const uint32_t sent = Settings_Sent;
    ASSERT_TRUE(Run_Until([&] { return Settings_Sent > sent; }));
  }
};

// With no driver call in progress the chip's driver signals the event when bytes come: the
// start report, then the status every 100 ms.
TEST_F(Paced_Wake, TheDriverSignalsWithNoCallInProgress) {
  Connect();
  for (int i = 0; i < 3; ++i) {
    link_test::Read_Queued();
    Wake_Event_Reset(Thread_Wake_Event);
    ASSERT_TRUE(Wake_Event_Wait(Thread_Wake_Event, Hang_Ms)) << "wake " << i;
    DWORD queued = 0;  // what it signalled is there to read
    ASSERT_EQ(Usb_FT_GetQueueStatus(Usb_Handle, &queued), FT_OK);
    EXPECT_GT(queued, 0u);
  }
}

// The worker's cycle of waiting and reading, with the time-out at a minute: every wait ends on
// the driver's signal, and each frame finished while the worker waited is taken and processed
// on a wake-up, never on a time-out.
TEST_F(Paced_Wake, AFrameFinishedWhileTheWorkerWaitsIsProcessedOnItsWakeUp) {
  Connect();
  Acquire_Paced_Frames();
  const uint32_t from = Acq_Frame_Info.Acq_Frame_Serial();
  int wake_ups = 0, time_outs = 0;
  while (Acq_Frame_Info.Acq_Frame_Serial() < from + 4 && time_outs == 0) {
    if (Wake_Event_Wait(Thread_Wake_Event, Hang_Ms))
      ++wake_ups;
    else
      ++time_outs;
    Wake_Event_Reset(Thread_Wake_Event);
    Usb_Receive_Parse();
  }
  EXPECT_EQ(time_outs, 0);
  EXPECT_GE(Acq_Frame_Info.Acq_Frame_Serial(), from + 4);
  EXPECT_GE(wake_ups, 4);
}

}  // namespace
