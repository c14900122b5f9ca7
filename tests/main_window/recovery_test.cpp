// Each recovery code raised by the simulated instrument itself, end to end: the instrument
// vanishes while connected (code 1), its FPGA configuration fails (code 2), its status reports
// a failed flash memory (code 4). The supervisor asks once; Yes re-opens and re-configures the
// instrument and frames flow again; No closes the link and the program goes on without it. The
// faults are switched on and off through the simulator's control file while the program runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "acquisition/global.h"
#include "link_fixture.h"

namespace {

using Recovery = Main_Window_Link;

struct Code_Case {
  const char* fault;
  bool from_the_start;  // on before the instrument is opened (else switched on while it runs)
  const char* caption;
  const char* text;
};
const Code_Case Code_Cases[] = {
    {"vanish", false, "Warning", "Recover after USB connection lost.\r\nError code 1"},
    {"fpgafail", true, "Warning", "Recover after FPGA configuration failure.\r\nError code 2"},
    {"flash", false, "Error", "Recover after FLASH memory failure.\r\nError code 4"},
};

TEST_F(Recovery, EachCodeIsAskedOnceYesBringsFramesBackNoClosesTheLink) {
  for (const Code_Case& c : Code_Cases)
    for (const int answer : {ui::IDYES, ui::IDNO}) {
      SCOPED_TRACE(testing::Message() << c.fault << (answer == ui::IDYES ? ", Yes" : ", No"));
      Switch_Faults(c.from_the_start ? c.fault : "");
      Open();
      f->SpeedButton_Run.User_Click();
      if (c.from_the_start) {
        ASSERT_TRUE(Run_Until([] { return Usb_Error == 1; })) << "the configuration must fail";
        EXPECT_EQ(Device_Connected, 0);
      } else {
        ASSERT_TRUE(Run_Until([] { return Frames_Good > 0; }));
        Switch_Faults(c.fault);
        Run_Cycles(5);
      }

      // The fault goes away while the question is open (the cable is back in, the flash reads
      // again): what the answer does is all that counts then.
      const size_t boxes_before = ui.boxes.size();
      ui.On_Box = [&](const fake::Box&) { Switch_Faults(""); };
      ui.Expect_Box(c.caption, c.text, answer);
      Tick();
      ui.On_Box = nullptr;
      Tick();  // asked once
      ASSERT_EQ(ui.boxes.size(), boxes_before + 1);
      EXPECT_EQ(ui.boxes.back().flags, ui::MB_YESNO | ui::MB_ICONEXCLAMATION);

      if (answer == ui::IDYES) {
        EXPECT_EQ(Usb_Status, 0);
        EXPECT_TRUE(f->SpeedButton_Run.Down());
        Frames_Good = 0;
        ASSERT_TRUE(Run_Until([] { return Device_Connected == 1 && Frames_Good > 0; }))
            << "frames must flow again after the re-configuration";
        EXPECT_EQ(Usb_Error + Flash_Failure, 0);
        Tick();
        EXPECT_EQ(ui.boxes.size(), boxes_before + 1) << "no further question";
        f->SpeedButton_Run.User_Click();
      } else {
        EXPECT_EQ(Usb_Status, 1);
        EXPECT_EQ(Usb_Handle, nullptr) << "the link is closed";
        EXPECT_FALSE(f->SpeedButton_Run.Down());
        const uint32_t read = Bytes_Read;
        Run_Cycles(5);
        EXPECT_EQ(Bytes_Read, read) << "nothing is read from a closed link";
        Tick();
        EXPECT_EQ(ui.boxes.size(), boxes_before + 1);
      }
      EXPECT_FALSE(Single_Instance_Event.Is_Set());
    }
}

// Switched on and off while the instrument runs, a fault comes and goes with the file; with
// the file gone, the environment's faults are in force again.
TEST_F(Recovery, ControlFileSwitchesFaultsWhileTheInstrumentRuns) {
  Switch_Faults("");
  Connect();
  Switch_Faults("flash");
  ASSERT_TRUE(Run_Until([] { return Flash_Failure == 1; }));
  Switch_Faults("");
  ASSERT_TRUE(Run_Until([] { return Flash_Failure == 0; }));
  link_test::Set_Option("KORVIX_SIM_FAULT", "flash");
  std::remove(getenv("KORVIX_SIM_CONTROL"));
  Connect();  // the environment is read at the open
  ASSERT_TRUE(Run_Until([] { return Flash_Failure == 1; }));
}

}  // namespace
