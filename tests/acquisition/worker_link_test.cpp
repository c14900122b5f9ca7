// The acquisition worker against the simulated instrument, end to end: FPGA configuration, start
// report, settings and their acknowledge, frames, the instrument's faults. Most tests run the
// worker's cycle on the test thread, which plays the GUI thread as well; the last ones run the
// real worker thread with a dispatcher that the test pumps.
//
// The real-thread tests stop the worker, which stays stopped for the rest of the process: they
// come last in this file, the last of the folder (CTest runs every test in a process of its own).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "acquisition/clbr.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_func.h"
#include "acquisition/worker_snapshot.h"
#include "link_helpers.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/driver_lock.h"
#include "support/test_dispatcher.h"
#include "window_state/settings_globals.h"

namespace {

using link_test::Set_Option;

class Instrument_Link : public link_test::Program_Link {
 protected:
  void SetUp() override {
    Program_Link::SetUp();
    // A plain oscillogram of A1, 1000 samples of 5 ns, stopped.
    Device_Register_Image = link_test::Oscillogram_Settings(0, 1000, 1);
    Device_Register_Image.Set_Bit(Reg_Run_Control, 0, false);
    Publish_Worker_Snapshot();
  }
  static void Start_Acquisition() {
    Device_Register_Image.Set_Bit(Reg_Run_Control, 0, true);
    Publish_Worker_Snapshot();
    Acq_Run = 1;
    Settings_Changed = 1;
  }
};

TEST_F(Instrument_Link, ConfiguresTheInstrumentWhichStartsAndAcknowledgesItsSettings) {
  Connect();
  EXPECT_EQ(Device_Connected, 1);
  EXPECT_EQ(Device_Init_Req, 0);
  EXPECT_EQ(Usb_Error, 0);
  EXPECT_EQ(FPGA_Load_Percent, 0);
  EXPECT_EQ(Settings_Sent, 1u);
  EXPECT_EQ(Ack_Missing, 0u);
  EXPECT_EQ(Send_Dac_Corr_Table_Req, 0) << "the first packet carries the correction table";
  EXPECT_EQ(Reg_Sequence, 1);
  // What the start report and the acknowledge said.
  EXPECT_GE(Status_Count, 2u);
  EXPECT_EQ(FPGA_DT, 33);
  EXPECT_EQ(Vcc, 5000);
  EXPECT_EQ(ZERO_CLBR, 1);
  EXPECT_EQ(SYS_CLBR, 1);
  EXPECT_TRUE(Zero_Clbr_Block.Crc_Ok());
  EXPECT_EQ(Crc_Errors, 0u);
  EXPECT_EQ(Lost_Bytes, 0u);
}

TEST_F(Instrument_Link, AcceptsFramesOfTheLastSettingsAndDropsOthers) {
  Connect();
  // The instrument runs with a sequence number the program never sent: its frames are stale.
  Worker_Snapshot snap;
  Take_Worker_Snapshot(snap);
  Register_Image stale = snap.regs;
  stale.Set_Bit(Reg_Run_Control, 0, true);
  stale.Set(Reg_Sequence_Byte, static_cast<uint8_t>(Reg_Sequence + 100));
  link_test::Send_Settings(stale);
  Acq_Run = 1;
  Run_Cycles(20);
  EXPECT_GT(Bytes_Read, 10000u) << "frames came";
  EXPECT_EQ(Frames_Good, 0u);
  EXPECT_EQ(Crc_Errors, 0u);
  EXPECT_EQ(Lost_Bytes, 0u);
  EXPECT_EQ(Drawn_Frame_Tick, 0);

  // The program's own settings: the frames that follow are accepted and shown.
  Start_Acquisition();
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 5; }));
  EXPECT_EQ(Crc_Errors, 0u);
  EXPECT_GE(Frames_Drawn + Drawn_Frame_Tick, 1u);
  EXPECT_EQ(Ack_Missing, 0u);
}

TEST_F(Instrument_Link, SingleShotStopsAfterOneFrame) {
  Connect();
  MFrm->SpeedButton_Sngl.Set_Down(true);
  Acq_Single = 1;
  Start_Acquisition();
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 1; }));
  EXPECT_FALSE(MFrm->SpeedButton_Sngl.Down());
  EXPECT_EQ(Acq_Run, 0);
  // The stop reaches the instrument, which sends no more frames.
  Run_Cycles(10);
  const uint32_t frames = Frames_Good;
  Run_Cycles(20);
  EXPECT_EQ(Frames_Good, frames);
  EXPECT_EQ(Settings_Changed, 0);
  EXPECT_EQ(Ack_Missing, 0u);
}

TEST_F(Instrument_Link, SilentInstrumentSendsNothingAfterItsStartReport) {
  Set_Option("KORVIX_SIM_FAULT", "silent");
  Open();
  ASSERT_TRUE(Run_Until([] { return Settings_Sent == 1; }));
  EXPECT_EQ(Device_Connected, 1);
  EXPECT_EQ(Ack_Missing, 1u);
  EXPECT_EQ(Settings_Acked, 0);
  Run_Cycles(20);
  EXPECT_EQ(Status_Count, 1u);  // the start report alone
}

TEST_F(Instrument_Link, InstrumentThatNeverStartsFailsTheConfiguration) {
  Set_Option("KORVIX_SIM_FAULT", "nostart");
  Open();
  Scope_Thread_Execute();
  EXPECT_EQ(Device_Init_Req, 0);
  EXPECT_EQ(Usb_Error, 1);
  EXPECT_EQ(Device_Connected, 0);
  // Nothing is sent to an instrument that does not run.
  Settings_Changed = 1;
  Run_Cycles(3);
  EXPECT_EQ(Settings_Sent, 0u);
}

TEST_F(Instrument_Link, DamagedPacketsAreCountedAsCrcErrorsAndLostBytes) {
  Set_Option("KORVIX_SIM_CORRUPT", "3");
  Open();
  ASSERT_TRUE(Run_Until([] { return Settings_Sent == 1; }));
  ASSERT_TRUE(Run_Until([] { return Crc_Errors >= 4; }));
  // Only status packets come while stopped: 188 bytes each on the wire.
  EXPECT_EQ(Lost_Bytes, 188 * Crc_Errors);
  EXPECT_GE(Status_Count, 2 * Crc_Errors);
}

TEST_F(Instrument_Link, WaveformTableUploadIsAcknowledgedAndFollowedBySettings) {
  Connect();
  {
    std::lock_guard lock(Snapshot_Mutex);
    for (size_t i = 0; i < AWG_Table.size(); ++i) AWG_Table[i] = static_cast<int32_t>(i);
  }
  Send_AWG_Req = 1;
  ASSERT_TRUE(Run_Until([] { return Awg_Uploaded == 1; }));
  EXPECT_EQ(Send_AWG_Req, 0);
  EXPECT_EQ(Settings_Sent, 2u);
  EXPECT_EQ(Ack_Missing, 0u);
  EXPECT_EQ(Usb_Error, 0);
}

TEST_F(Instrument_Link, UploadWaitsForAnAcknowledgedSettingsPacket) {
  Set_Option("KORVIX_SIM_FAULT", "noack");
  Send_AWG_Req = 1;
  Open();
  ASSERT_TRUE(Run_Until([] { return Settings_Sent == 1; }));
  Run_Cycles(10);
  EXPECT_EQ(Send_AWG_Req, 1);
  EXPECT_EQ(Awg_Uploaded, 0);
  EXPECT_EQ(Ack_Missing, 1u);
  EXPECT_GT(Status_Count, 1u) << "receiving goes on";
}

// --- the real worker thread ---------------------------------------------------------------

class Worker_Thread_Link : public Instrument_Link {
 protected:
  void SetUp() override {
    Instrument_Link::SetUp();
    Install_Gui_Dispatcher(&dispatcher_);
  }
  void TearDown() override {
    Scope_Thread.Stop();
    Install_Gui_Dispatcher(nullptr);
    Instrument_Link::TearDown();
  }
  bool Pump_Until(const std::function<bool()>& done) { return dispatcher_.Pump_Until(done); }
  Test_Dispatcher dispatcher_;
};

TEST_F(Worker_Thread_Link, WorkerConnectsShowsFramesAndParksWhenPaused) {
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  ASSERT_TRUE(Pump_Until([] { return Settings_Acked == 1; }));

  MFrm->SpeedButton_Run.Set_Down(true);
  Device_Register_Image.Set_Bit(Reg_Run_Control, 0, true);
  Publish_Worker_Snapshot();
  Apply_Settings(*MFrm);
  ASSERT_TRUE(Pump_Until([] { return Frames_Good >= 3 && Frames_Drawn >= 1; }));
  EXPECT_EQ(Crc_Errors, 0u);

  {
    Worker_Pause pause(Scope_Thread);
    const uint32_t read = Bytes_Read;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Bytes_Read, read) << "no traffic while paused";
  }
  const uint32_t read = Bytes_Read;
  ASSERT_TRUE(Pump_Until([&] { return Bytes_Read > read; }));
}

TEST_F(Worker_Thread_Link, PauseHoldsTheFpgaLoadWhichThenCompletes) {
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  // Each step of the progress display waits for the GUI thread, so the load stops where the
  // test stops serving it.
  ASSERT_TRUE(Pump_Until([] { return FPGA_Load_Percent >= 10; }));
  {
    Worker_Pause pause(Scope_Thread);
    const int32_t percent = FPGA_Load_Percent;
    dispatcher_.Pump();  // a paused worker's call is not served
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(FPGA_Load_Percent, percent);
    EXPECT_EQ(Device_Connected, 0);
  }
  ASSERT_TRUE(Pump_Until([] { return Settings_Acked == 1; }));
  EXPECT_EQ(Usb_Error, 0);
}

// The GUI re-opens the link while the load is parked: the load must not go on with the closed
// handle; the re-open's own request loads the instrument again on the new link.
TEST_F(Worker_Thread_Link, ReopenDuringAPausedLoadEndsItAndTheNewLinkIsLoaded) {
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  ASSERT_TRUE(Pump_Until([] { return FPGA_Load_Percent >= 10; }));
  {
    Worker_Pause pause(Scope_Thread);
    Usb_Close_Device();
    ASSERT_EQ(Usb_Open_Device(&Usb_Handle), 0);
    Device_Init_Req = 1;
  }
  ASSERT_TRUE(Pump_Until([] { return Settings_Acked == 1; }));
  EXPECT_EQ(Usb_Error, 0);
  EXPECT_EQ(Device_Init_Req, 0);
  EXPECT_EQ(Device_Connected, 1);
}

TEST_F(Worker_Thread_Link, StopEndsTheAcknowledgeWait) {
  Set_Option("KORVIX_SIM_FAULT", "noack");
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  // The first settings packet after the start goes unacknowledged; then the worker only reads.
  ASSERT_TRUE(Pump_Until([] { return Ack_Missing >= 1; }));
  const uint32_t sent = Settings_Sent, missing = Ack_Missing;
  // The next packet's acknowledge wait clears Ack_Seen when it begins.
  Ack_Seen = 1;
  Settings_Changed = 1;
  ASSERT_TRUE(Pump_Until([] { return Ack_Seen == 0; }));
  Scope_Thread.Stop();
  // Stopped inside the wait: the packet is neither counted as sent nor as unacknowledged.
  EXPECT_EQ(Settings_Sent, sent);
  EXPECT_EQ(Ack_Missing, missing);
}

}  // namespace
