// RUN, SINGLE, ON and the generator program's RUN through the user's path, against the
// simulated instrument: the link probe, the re-open of a link that does not answer, the driver's
// box when no instrument can be opened, and the single shot that stops itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "link_fixture.h"
#include "main_window/panel/run_buttons.h"
#include "window_state/colors.h"

namespace {

using Run_Buttons = Main_Window_Link;

struct Run_Button_Case {
  const char* name;
  ctl::Speed_Button TMFrm::*button;
  bool arms_type_check;
};
const Run_Button_Case Run_Button_Cases[] = {
    {"RUN", &TMFrm::SpeedButton_Run, true},
    {"SINGLE", &TMFrm::SpeedButton_Sngl, true},
    {"ON", &TMFrm::SpeedButton_GenOn, false},
};

TEST_F(Run_Buttons, PressReopensAClosedLinkArmsTheChecksAndApplies) {
  for (const Run_Button_Case& c : Run_Button_Cases) {
    SCOPED_TRACE(c.name);
    ctl::Speed_Button& button = f->*c.button;
    button.Set_Down(false);
    Usb_Close_Device();
    Usb_Status = Usb_Device_Not_Found;
    Device_Init_Req = 0;
    Settings_Changed = 0;
    Check_Dev_Type = 0;
    Warn_Low_Supply = Warn_Sys_Clbr = Warn_Zero_Clbr = 0;

    button.User_Click();
    EXPECT_TRUE(button.Down());
    EXPECT_EQ(Usb_Status, 0);
    EXPECT_EQ(Device_Init_Req, 1) << "the re-opened instrument is configured first";
    EXPECT_EQ(Check_Dev_Type, c.arms_type_check ? 1 : 0);
    EXPECT_EQ(Warn_Low_Supply + Warn_Sys_Clbr + Warn_Zero_Clbr, 3);
    EXPECT_EQ(Settings_Changed, 1);
    EXPECT_FALSE(Single_Instance_Event.Is_Set());
  }
}

TEST_F(Run_Buttons, PressWithAnAnsweringLinkDoesNotReopen) {
  Connect();
  Device_Init_Req = 0;
  f->SpeedButton_Run.User_Click();
  EXPECT_EQ(Usb_Status, 0);
  EXPECT_EQ(Device_Init_Req, 0);
  EXPECT_EQ(Acq_Run, 1);
  EXPECT_EQ(Acq_Single, 0);
  EXPECT_EQ(Settings_Changed, 1);
  // The instrument streams frames of the settings the press sent.
  ASSERT_TRUE(Run_Until([] { return Frames_Good >= 3; }));
  EXPECT_EQ(Crc_Errors, 0u);
}

TEST_F(Run_Buttons, PressAfterThePulledCableReopensTheInstrument) {
  Connect();
  Pull_Cable();
  f->SpeedButton_Sngl.User_Click();
  EXPECT_EQ(Usb_Status, 0);
  EXPECT_EQ(Device_Init_Req, 1);
  ASSERT_TRUE(Run_Until([] { return Device_Connected == 1 && Settings_Acked == 1; }));
}

TEST_F(Run_Buttons, ReleaseNeitherProbesNorReopens) {
  f->SpeedButton_Run.Set_Down(true);
  Acq_Single = 1;
  f->SpeedButton_Run.User_Click();  // the link is down, yet no box and no re-open
  EXPECT_FALSE(f->SpeedButton_Run.Down());
  EXPECT_EQ(Usb_Status, Usb_Device_Not_Found);
  EXPECT_EQ(Device_Init_Req, 0);
  EXPECT_EQ(Acq_Run, 0);
  EXPECT_EQ(Acq_Single, 0);
  EXPECT_EQ(Settings_Changed, 1) << "the stop reaches the instrument";
}

TEST_F(Run_Buttons, NoInstrumentShowsTheDriverBoxAndLeavesTheButtonUp) {
  link_test::Set_Option("KORVIX_SIM_DEVICES", "");
  for (const Run_Button_Case& c : Run_Button_Cases) {
    SCOPED_TRACE(c.name);
    Settings_Changed = 0;
    Redraw_Req = 0;
    ui.Expect_Box("USB Error - 2", "Device not found.");
    (f->*c.button).User_Click();
    EXPECT_FALSE((f->*c.button).Down());
    EXPECT_EQ(Settings_Changed, 0) << "nothing is applied";
    EXPECT_EQ(Device_Init_Req, 0);
    EXPECT_EQ(Usb_Status, Usb_Device_Not_Found) << "the next press tries to re-open again";
    EXPECT_FALSE(Single_Instance_Event.Is_Set());
    if (&(f->*c.button) == &f->SpeedButton_GenOn) {
      EXPECT_EQ(Redraw_Req, 1);
    }
  }
  EXPECT_EQ(ui.boxes.size(), 3u);
  EXPECT_EQ(ui.boxes[0].flags, ui::MB_OK | ui::MB_ICONSTOP);
}

TEST_F(Run_Buttons, OnWithoutInstrumentLeavesRunAndSingleAlone) {
  f->SpeedButton_Run.Set_Down(true);
  link_test::Set_Option("KORVIX_SIM_DEVICES", "");
  ui.Expect_Box("USB Error - 2", "Device not found.");
  f->SpeedButton_GenOn.User_Click();
  EXPECT_FALSE(f->SpeedButton_GenOn.Down());
  EXPECT_TRUE(f->SpeedButton_Run.Down());
}

TEST_F(Run_Buttons, SingleReleasesRunAndArmsTheTypeCheckAgain) {
  Connect();
  f->SpeedButton_Run.User_Click();
  Check_Dev_Type = 0;  // the frame painter consumed it
  f->SpeedButton_Sngl.User_Click();
  EXPECT_FALSE(f->SpeedButton_Run.Down());
  EXPECT_TRUE(f->SpeedButton_Sngl.Down());
  EXPECT_EQ(Check_Dev_Type, 1);
  EXPECT_EQ(Acq_Single, 1);
  EXPECT_EQ(Acq_Run, 1);
}

TEST_F(Run_Buttons, SingleStopsAfterOneCompleteFrame) {
  Connect();
  f->SpeedButton_Sngl.User_Click();
  ASSERT_TRUE(Run_Until([&] { return !f->SpeedButton_Sngl.Down(); }));
  EXPECT_GE(Frames_Good, 1u);
  EXPECT_EQ(Acq_Run, 0);
  EXPECT_EQ(Acq_Single, 0);
  EXPECT_FALSE(Device_Register_Image.Bit(Reg_Run_Control, 0));
  // The stop reaches the instrument, which then sends no more frames.
  ASSERT_TRUE(Run_Until([] { return Settings_Changed == 0; }));
  Run_Cycles(5);
  const uint32_t frames = Frames_Good;
  Run_Cycles(20);
  EXPECT_EQ(Frames_Good, frames);
  EXPECT_EQ(Crc_Errors, 0u);
}

TEST_F(Run_Buttons, GeneratorProgramRunsOnlyOnceUploaded) {
  // The generator on in AWG mode shows the program's RUN button.
  f->SpeedButton_AWG.Set_Down(true);
  f->SpeedButton_GenOn.Set_Down(true);
  Controls_To_Settings(*f);
  ASSERT_TRUE(f->SpeedButton_AWG_Run.Reachable());
  f->Panel_AWG_Run.Set_Color(0x123456);
  Settings_Changed = 0;
  f->SpeedButton_AWG_Run.User_Click();
  EXPECT_EQ(AWG_Run_Req, 0);
  EXPECT_EQ(Settings_Changed, 0);
  EXPECT_EQ(f->Panel_AWG_Run.Color(), 0x123456);

  Awg_Uploaded = 1;
  f->SpeedButton_AWG_Run.User_Click();
  EXPECT_EQ(AWG_Run_Req, 1);
  EXPECT_EQ(Settings_Changed, 1);
  EXPECT_EQ(f->Panel_AWG_Run.Color(), Color_Grid_Frame);
  EXPECT_FALSE(f->SpeedButton_AWG_Run.Down());
}

TEST_F(Run_Buttons, ExitClosesTheWindowThroughItsClosePath) {
  Connect();
  f->Menu_Exit.User_Click();
  EXPECT_TRUE(f->Closed);
  EXPECT_TRUE(std::filesystem::exists(ini_dir.path / "korvix.ini")) << "the INI is saved";
  // A tick that comes before the program ends starts no recovery behind the closed window.
  Usb_Error = 1;
  Tick();
}

}  // namespace
