// The one-second supervisor against the simulated instrument: statistics, watchdog, the
// one-time warnings, and the recovery of each fault, handled once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/global.h"
#include "link_fixture.h"

namespace {

using Supervisor = Main_Window_Link;

// The recovery questions carry these flags; the one-time warnings use MB_OK instead, so the flags
// tell the two kinds of box apart.
constexpr unsigned Question_Flags = ui::MB_YESNO | ui::MB_ICONEXCLAMATION;

TEST_F(Supervisor, EveryTickLatchesTheStatisticsAndAsksForARedraw) {
  Frames_Good = 7;
  Frames_Skipped = 3;
  Crc_Errors = 2;
  Bytes_Read = 1000;
  // Cleared first, so that the 1 found below can only come from the tick.
  Redraw_Req = 0;
  Tick();
  EXPECT_EQ(Stat_Received_Wps, 7);
  EXPECT_EQ(Stat_Skipped_Wps, 3);
  EXPECT_EQ(Stat_Crc_Errors, 2);
  EXPECT_EQ(Stat_Driver_Bps, 1000);
  // The tick moves these counters into the Stat_ values and starts them again at zero, which makes
  // each figure a count per second.
  EXPECT_EQ(Frames_Good + Frames_Skipped + Bytes_Read, 0u);
  EXPECT_EQ(Redraw_Req, 1);
}

TEST_F(Supervisor, GeneratorMessageCountsDownOnlyWhileNoConfigurationLoads) {
  Awg_Msg_Countdown = 2;
  FPGA_Load_Percent = 40;
  Tick();
  EXPECT_EQ(Awg_Msg_Countdown, 2);
  FPGA_Load_Percent = 0;
  Tick();
  Tick();
  // The countdown goes 2, 1, 0; this third tick finds it at 0 and must leave it there, not step
  // below.
  Tick();
  EXPECT_EQ(Awg_Msg_Countdown, 0);
}

TEST_F(Supervisor, BusyTickOnlyCountsAndLeavesWarningsAndRecoveryForLater) {
  Connect();
  Arm_One_Time_Warnings();
  Vcc = 4000;
  Flash_Failure = 1;
  Frames_Good = 3;
  // While this event is set, a tick still latches statistics and advances the watchdog, but it
  // shows no box. The low supply warning stays armed and the flash failure stays pending.
  Single_Instance_Event.Set();  // a dialog is open
  Tick();
  EXPECT_EQ(Stat_Received_Wps, 3);
  EXPECT_EQ(Watchdog_Seconds, 1);
  EXPECT_EQ(Warn_Low_Supply, 1);
  EXPECT_EQ(Device_Connected, 1);

  // With the window free again, one tick delivers both things held back: the supply warning and
  // the recovery question.
  Single_Instance_Event.Reset();
  ui.Expect_Box("Warning", "Device power supply is low.\r\nCheck USB cable.");
  ui.Expect_Box("Error", "Recover after FLASH memory failure.\r\nError code 4", ui::IDNO);
  Tick();
}

// The silent instrument: its status packets stop after the start report.
TEST_F(Supervisor, WatchdogRecoversASilentInstrumentOnTheNinthSecond) {
  link_test::Set_Option("KORVIX_SIM_FAULT", "silent");
  Open();
  ASSERT_TRUE(Run_Until([] { return Settings_Sent == 1; }));
  ASSERT_EQ(Device_Connected, 1);
  // Each tick adds one to the watchdog. The worker cycles in between would let a status packet set
  // it back, so an exact count of 1 to 8 shows that none arrived.
  for (int second = 1; second <= 8; ++second) {
    Run_Cycles(3);
    Tick();
    ASSERT_EQ(Watchdog_Seconds, second);
  }
  EXPECT_TRUE(ui.boxes.empty()) << "eight seconds are not yet a failure";

  ui.Expect_Box("Warning", "Recover after Power failure.\r\nError code 3", ui::IDYES);
  // The ninth tick takes the count past 8 and asks. Yes restarts the count and requests a new
  // configuration, which the worker cycles further down carry out.
  Tick();
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].flags, Question_Flags);
  EXPECT_EQ(Watchdog_Seconds, 0);
  EXPECT_EQ(Device_Init_Req, 1);
  EXPECT_TRUE(std::filesystem::exists(ini_dir.path / "korvix.ini")) << "saved before asking";
  Tick();  // handled once
  // The instrument is configured again and reports its start.
  ASSERT_TRUE(Run_Until([] { return Device_Connected == 1; }));
  EXPECT_EQ(Usb_Error, 0);
}

TEST_F(Supervisor, CorruptStreamOnlyCountsWhileStatusPacketsStillCome) {
  link_test::Set_Option("KORVIX_SIM_CORRUPT", "3");
  Connect();
  // Twelve ticks go well past the nine that raise the question, so the absence of a box means
  // intact status packets kept resetting the watchdog.
  for (int second = 0; second < 12; ++second) {
    Run_Cycles(5);
    Tick();
  }
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_LE(Watchdog_Seconds, 1);
  EXPECT_EQ(Device_Connected, 1);
}

TEST_F(Supervisor, StreamThatNeverChecksIsCaughtByTheWatchdog) {
  link_test::Set_Option("KORVIX_SIM_CORRUPT", "1");  // every packet after the start report
  Open();
  ASSERT_TRUE(Run_Until([] { return Settings_Sent == 1; }));
  ASSERT_EQ(Device_Connected, 1);
  for (int second = 0; second < 8; ++second) {
    Run_Cycles(5);
    Tick();
  }
  // Errors may still be in the live counter or already latched by the last tick, so the two are
  // added. The cast keeps the sum unsigned.
  EXPECT_GT(Crc_Errors + static_cast<uint32_t>(Stat_Crc_Errors), 0u);
  ui.Expect_Box("Warning", "Error code 3", ui::IDNO);
  Run_Cycles(5);
  Tick();
  EXPECT_EQ(Usb_Status, 1) << "No closes the link";
}

// One row of the fault table. The function pointer takes lambdas without captures, so a fault is
// raised through globals alone. The text may be just a part of the box's message, as in the last
// row.
struct Fault_Case {
  const char* name;
  void (*make)();  // raises the fault on a connected instrument
  const char* caption;
  const char* text;
};
// The silent row starts the watchdog at 8, so the test's single tick is the ninth.
const Fault_Case Fault_Cases[] = {
    {"cable pulled", [] { Usb_FT_Close(Usb_Handle); }, "Warning",
     "Recover after USB connection lost.\r\nError code 1"},
    {"silent too long", [] { Watchdog_Seconds = 8; }, "Warning",
     "Recover after Power failure.\r\nError code 3"},
    {"flash failure", [] { Flash_Failure = 1; }, "Error",
     "Recover after FLASH memory failure.\r\nError code 4"},
    {"configuration failed", [] { Usb_Error = 1; }, "Warning",
     "Recover after FPGA configuration failure.\r\nError code 2"},
    {"cable pulled and flash failure",
     [] {
       // Two faults at once give one question, and the lost connection's code 1 wins over the
       // flash failure's code 4.
       Usb_FT_Close(Usb_Handle);
       Flash_Failure = 1;
     },
     "Warning", "Error code 1"},
};

TEST_F(Supervisor, EachFaultIsAskedOnceAndNoLeavesTheProgramWithoutInstrument) {
  for (const Fault_Case& c : Fault_Cases) {
    SCOPED_TRACE(c.name);
    Connect();
    // The buttons, the upload mark and the list entry are set up here so that the checks after the
    // tick can see the recovery clear them.
    f->SpeedButton_Run.User_Click();
    f->SpeedButton_GenOn.Set_Down(true);
    Awg_Uploaded = 1;
    AWG_File_State = 0;
    f->ComboBox_AWG.Add("wave", 1);
    c.make();

    ui.Expect_Box(c.caption, c.text, ui::IDNO);
    Tick();
    EXPECT_EQ(Device_Connected, 0);
    EXPECT_EQ(Usb_Status, 1);
    EXPECT_EQ(Usb_Handle, nullptr) << "the link is closed";
    // The sum covers both fault flags, so in the combined row the flash failure is cleared too,
    // although the question named only the lost connection.
    EXPECT_EQ(Usb_Error + Flash_Failure + Awg_Uploaded + Settings_Acked + ZERO_CLBR + SYS_CLBR, 0);
    EXPECT_EQ(AWG_File_State, 0);
    EXPECT_EQ(f->ComboBox_AWG.Count(), 0);
    EXPECT_FALSE(f->SpeedButton_Run.Down());
    EXPECT_FALSE(f->SpeedButton_GenOn.Down());
    EXPECT_EQ(Acq_Run, 0);
    EXPECT_FALSE(Single_Instance_Event.Is_Set());
    Tick();  // no second question
    Tick();

    // RUN later opens the instrument again.
    f->SpeedButton_Run.User_Click();
    // RUN opens the link at once but only requests the configuration; the worker cycles then do
    // it, up to the acknowledged settings.
    EXPECT_EQ(Usb_Status, 0);
    EXPECT_EQ(Device_Init_Req, 1);
    ASSERT_TRUE(Run_Until([] { return Settings_Acked == 1; }));
    // Releases RUN, so that the next row's click presses it again.
    f->SpeedButton_Run.User_Click();
  }
}

TEST_F(Supervisor, YesReopensTheInstrumentAndReloadsTheGeneratorProgramQuietly) {
  Connect();
  // An uploaded generator program is what the recovery has to load again: the file state becomes 2
  // after Yes, while after No it stays 0.
  Awg_Uploaded = 1;
  Write_Zero_Clbr_Req = 1;
  // Any value other than the default 64 will do; it makes the return to defaults visible.
  LAST_VALID_SYS_CLBR.Set(DAC_CORR, uint8_t{12});
  Flash_Failure = 1;
  ui.Expect_Box("Error", "Error code 4", ui::IDYES);
  Tick();
  EXPECT_EQ(Usb_Status, 0);
  EXPECT_EQ(Device_Init_Req, 1);
  EXPECT_EQ(AWG_File_State, 2);
  EXPECT_EQ(Write_Zero_Clbr_Req, 0);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(DAC_CORR), 64) << "records back to their defaults";
  ASSERT_TRUE(Run_Until([] { return Settings_Acked == 1; }));
  EXPECT_EQ(SYS_CLBR, 1) << "until the instrument sends its own again";
}

TEST_F(Supervisor, YesWithoutInstrumentShowsTheDriverBoxAndReleasesTheRunButtons) {
  Connect();
  f->SpeedButton_Sngl.User_Click();
  Pull_Cable_For_Good();
  ui.Expect_Box("Warning", "Error code 1", ui::IDYES);
  // Yes tries to open the instrument again, which fails here, so the driver's own box follows the
  // question. With no link there is no configuration to request, and the pressed button comes up.
  ui.Expect_Box("USB Error - 2", "Device not found.");
  Tick();
  EXPECT_FALSE(f->SpeedButton_Sngl.Down());
  EXPECT_EQ(Device_Init_Req, 0);
  EXPECT_EQ(Usb_Status, Usb_Device_Not_Found);
  Tick();  // the lost link is not asked about again
}

TEST_F(Supervisor, FailedIniSaveIsReportedAndTheRecoveryGoesOn) {
  Connect();
  Use_Ini("/nonexistent-korvix-folder/korvix.ini");
  Usb_Error = 1;
  ui.Expect_Box("Save Settings", "/nonexistent-korvix-folder/korvix.ini\r\nCan't write file");
  ui.Expect_Box("Warning", "Error code 2", ui::IDYES);
  Tick();
  EXPECT_EQ(Device_Init_Req, 1);
}

// --- one-time warnings -----------------------------------------------------------------------

TEST_F(Supervisor, WarningsAreShownOncePerArming) {
  Connect();
  // A sys or zero of 0 means that calibration is absent. The supply limit is strict: 4400 gives no
  // warning, 4399 does.
  struct Case {
    const char* name;
    int32_t vcc;
    uint8_t sys, zero;
    std::vector<const char*> texts;
  } cases[] = {
      {"supply at the limit", 4400, 1, 1, {}},
      {"supply below", 4399, 1, 1, {"Device power supply is low."}},
      {"no system calibration", 5000, 0, 1, {"System calibration hasn't been done or lost."}},
      {"no zero calibration", 5000, 1, 0, {"Zero calibration hasn't been done or lost."}},
      {"all three",
       4000,
       0,
       0,
       {"Device power supply is low.", "System calibration", "Zero calibration"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vcc = c.vcc;
    SYS_CLBR = c.sys;
    ZERO_CLBR = c.zero;
    Arm_One_Time_Warnings();
    for (const char* text : c.texts) ui.Expect_Box("Warning", text);
    // Five rows of two ticks make ten, which would otherwise pass the watchdog's ninth second and
    // bring up a recovery question.
    Watchdog_Seconds = 0;  // the instrument's status packets are not read here
    Tick();
    Tick();  // disarmed
    EXPECT_FALSE(Single_Instance_Event.Is_Set());
  }
  // A press of RUN arms them again.
  Vcc = 4399;
  SYS_CLBR = ZERO_CLBR = 1;
  ui.Expect_Box("Warning", "Device power supply is low.");
  f->SpeedButton_Run.User_Click();
  Watchdog_Seconds = 0;
  Tick();
  for (const auto& box : ui.boxes) EXPECT_EQ(box.flags, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

TEST_F(Supervisor, CalibrationWarningsWaitWhileTheFlashHasFailedAndWithoutInstrument) {
  Arm_One_Time_Warnings();
  SYS_CLBR = ZERO_CLBR = 0;
  Vcc = 0;
  Tick();  // nothing is connected: no warning
  EXPECT_EQ(Warn_Sys_Clbr, 1);

  Connect();
  // Cleared again after connecting, so that both calibrations count as absent whatever the
  // connection left in them.
  SYS_CLBR = ZERO_CLBR = 0;
  Flash_Failure = 1;
  ui.Expect_Box("Error", "Error code 4", ui::IDNO);  // the recovery's question alone
  Tick();
  EXPECT_EQ(Warn_Sys_Clbr, 1);
  EXPECT_EQ(Warn_Zero_Clbr, 1);
}

// --- the generator program's file watch ------------------------------------------------------

TEST(Awg_File_Watch_Test, ReportsAChangeOfTheSameFileBetweenTwoValidAges) {
  // The steps share one watch, so their order matters. A change needs the same name and a valid
  // age both before and now: b.kvg going from -1 to 400 is only recorded, and the step from 400 to
  // 500 is reported.
  const struct {
    const char* name;
    const char* file;
    int64_t age;
    bool changed;
  } steps[] = {
      {"first sight only records", "a.kvg", 100, false},
      {"same age", "a.kvg", 100, false},
      {"saved again", "a.kvg", 200, true},
      {"another program", "b.kvg", 300, false},
      {"deleted", "b.kvg", -1, false},
      {"back after deletion", "b.kvg", 400, false},
      {"saved again", "b.kvg", 500, true},
  };
  Awg_File_Watch watch;
  for (const auto& s : steps) EXPECT_EQ(watch.Changed(s.file, s.age), s.changed) << s.name;
}

TEST(Awg_File_Watch_Test, FileAgeFollowsTheModificationTime) {
  Temp_Dir dir;
  const std::string path = (dir.path / "w.kvg").string();
  EXPECT_EQ(File_Age(path), -1);
  EXPECT_EQ(File_Age(""), -1);
  std::ofstream(path) << "x";
  const int64_t first = File_Age(path);
  EXPECT_GT(first, 0);
  // UTIME_OMIT leaves the access time alone; the modification time becomes 1000 s and 5 ns, an age
  // of 1000000000005 in nanoseconds.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(File_Age(path), int64_t{1000} * 1000000000 + 5);
}

// --- with the real worker (last: a stopped worker stays stopped for the rest of the process) ---

// A recovery while the real worker runs: the worker is parked whenever the link is closed or
// replaced, and takes the re-opened instrument up again.
TEST_F(Supervisor, RecoveryWithTheWorkerRunning) {
  Open();
  Scope_Thread.Start(Scope_Thread_Execute);
  // Pump_Until only waits and serves the window's side, since the worker now runs its cycles on
  // its own thread.
  ASSERT_TRUE(Pump_Until([] { return Settings_Acked == 1; }));
  f->SpeedButton_Run.User_Click();
  ASSERT_TRUE(Pump_Until([] { return Frames_Good >= 2; }));

  Flash_Failure = 1;
  ui.Expect_Box("Error", "Error code 4", ui::IDYES);
  Tick();
  // The tick set Frames_Good back to zero, so these two frames were counted after it.
  ASSERT_TRUE(Pump_Until([] { return Settings_Acked == 1 && Frames_Good >= 2; }));

  Usb_Error = 1;
  ui.Expect_Box("Warning", "Error code 2", ui::IDNO);
  Tick();
  EXPECT_EQ(Usb_Status, 1);
  // Taken after the link is closed; a worker still reading would raise the count during the pause.
  const uint32_t read = Bytes_Read;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pump_.Pump();
  EXPECT_EQ(Bytes_Read, read) << "nothing is read from a closed link";
}

}  // namespace
