// The main window's start-up, its close, and the two receivers of files from outside, run
// headless against the UI fake.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "acquisition/clbr_records.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "acquisition/usb_access.h"
#include "acquisition/usb_func.h"
#include "acquisition/link_helpers.h"
#include "files/temp_dir.h"
#include "main_window/dialogs/sel_lng.h"
#include "main_window/start/korvix.h"
#include "main_window/start/sc_main.h"
#include "platform/program_info.h"
#include "support/fake_ui.h"
#include "support/program_state.h"
#include "support/shot_file.h"
#include "support/test_dispatcher.h"
#include "support/usb_tree.h"
#include "window_state/busy.h"
#include "window_state/settings_globals.h"

namespace {

// A program started under `file_name`, with every form, stopped and torn down afterwards.
class Program_Start : public ::testing::Test {
 protected:
  void Start(const std::string& file_name, std::vector<std::string> args = {},
             const std::string& ini = "/nonexistent-folder/korvix.ini") {
    Reset_Program_Globals();
    Program.file_name = file_name;
    Program.name = file_name.substr(0, file_name.find('.'));
    Program.folder = "/opt/korvix/";
    Program.args = std::move(args);
    setenv("KORVIX_INI", ini.c_str(), 1);
    First_Paint = 1;
    Single_Instance_Event.Restart();
    Create_All_Forms();
  }
  void TearDown() override {
    Scope_Thread.Stop();
    Destroy_All_Forms();
    Program = {};
    unsetenv("KORVIX_INI");
  }
  fake::Ui ui;
};

}  // namespace

TEST_F(Program_Start, TheProgramNamePicksTheDeviceFamily) {
  const struct {
    const char* file;
    int32_t type;
  } cases[] = {{"korvix", 33}, {"vynard.exe", 53}, {"VyN-test", 53}, {"vy", 33}, {"avyn", 33}};
  for (const auto& c : cases) {
    Start(c.file);
    EXPECT_EQ(WIN_DT, c.type) << c.file;
    Destroy_All_Forms();
  }
}

TEST_F(Program_Start, ConstructorSetsDefaultsAndHidesDebugItemsWithoutSysDebug) {
  Start("korvix");
  EXPECT_EQ(A1_Zero, 49152);
  EXPECT_EQ(Trig_Lev_A1, 49152.0);
  EXPECT_EQ(A2_Zero, 16384);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(Gen_Clbr_V2), -27000);
  EXPECT_EQ(LAST_VALID_SYS_CLBR.Get(DAC_CORR), 64);
  EXPECT_EQ(Trig_Changed.load(), 1);
  EXPECT_FALSE(MFrm->Menu_Debug.Visible());
  EXPECT_FALSE(MFrm->Menu_Debug.Checked());
  EXPECT_EQ(Debug_Mode, 0);
  EXPECT_EQ(Last_Dir, "/opt/korvix/");
  EXPECT_TRUE(Single_Instance_Event.Is_Set());  // busy until the first paint is done
}

TEST_F(Program_Start, ConstructorClearsBothTraceSetsAtOnce) {
  Trace_Buffers.Min(Channel::A1)[0] = 0;
  BG_Trace_Buffers.Max(Channel::D4)[7] = 0;
  Acq_Frame_Info.Set_Acq_Frame_Points(100);
  BG_Acq_Frame_Info.Set_Acq_Frame_Points(100);
  File_View = 1;
  BG_File_View = 1;
  Start("korvix");
  EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[0], No_Sample);
  EXPECT_EQ(BG_Trace_Buffers.Max(Channel::D4)[7], No_Sample);
  EXPECT_EQ(Acq_Frame_Info.Acq_Frame_Points(), 0);
  EXPECT_EQ(BG_Acq_Frame_Info.Acq_Frame_Points(), 0);
  EXPECT_EQ(File_View + BG_File_View, 0);
  // Nothing is left for the worker's first redraw, which comes after files opened at start.
  EXPECT_EQ(Clear_Live_Data.load() + Clear_BG_Data.load(), 0);
}

TEST_F(Program_Start, FirstPaintAsksTheLanguageOnceAndThenGoesIdle) {
  Start("korvix");
  MFrm->Menu_Russian.Set_Checked(true);
  // No INI: the language question comes; the user picks Russian.
  ui.Expect_Modal("Form_Sel_Lng", [] {
    Form_Sel_Lng->ComboBox_Sel_Lng.User_Select(1);
    Form_Sel_Lng->OKButton.User_Click();
  });
  MFrm->FormPaint();
  EXPECT_EQ(Lang_Russian, 1);
  EXPECT_NE(Usb_Status.load(), 0);  // no driver library: the program starts without instrument
  EXPECT_EQ(Device_Init_Req.load(), 0);
  EXPECT_TRUE(MFrm->Timer1.Timer_Enabled());
  EXPECT_TRUE(MFrm->Timer2.Timer_Enabled());
  EXPECT_TRUE(Scope_Thread.Running());
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
  MFrm->FormPaint();  // a later paint runs none of it again (no second question)
}

// Without an instrument the start says nothing; an instrument that is there but refused to this
// user is the reason the open failed, and the start says so (not only RUN).
TEST_F(Program_Start, AnAttachedInstrumentThatIsRefusedIsExplainedAtTheStart) {
  if (!Usb_Tree::Refused_Node_Works()) GTEST_SKIP() << "a kernel setting can be opened for writing here";
  link_test::Use_Simulator();
  link_test::Set_Option("KORVIX_SIM_DEVICES", "");  // the driver finds nothing it may open
  Usb_Tree tree;
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "nothing attached");
    Start("korvix");
    Usb_Device_Roots = tree.roots;
    if (refused) tree.Attach("1-1", "0403", "Vynard", 1, 3, Usb_Tree::Node::Refused);
    ui.Expect_Modal("Form_Sel_Lng", [] { Form_Sel_Lng->OKButton.User_Click(); });
    if (refused)
      ui.Expect_Box("USB Error - 2", "Device not found.\r\nNo access to the instrument (a permissions problem).\r\n");
    MFrm->FormPaint();
    EXPECT_EQ(Usb_Status.load(), Usb_Device_Not_Found);
    EXPECT_EQ(ui.boxes.size(), refused ? 1u : 0u);
    EXPECT_FALSE(Single_Instance_Event.Is_Set()) << "the start went on to its end";
    Scope_Thread.Stop();
    Destroy_All_Forms();
  }
  link_test::Reset_Driver();
  unsetenv("KORVIX_D2XX");
}

TEST_F(Program_Start, LanguageDialogPicksEnglishWhenOkIsPressedAtOnce) {
  Start("korvix");
  MFrm->Menu_Russian.Set_Checked(true);
  ui.Expect_Modal("Form_Sel_Lng", [] { Form_Sel_Lng->OKButton.User_Click(); });
  MFrm->FormPaint();
  EXPECT_TRUE(MFrm->Menu_English.Checked());
  EXPECT_EQ(Lang_Russian, 0);
}

// The program is closed while the first start's question waits (a SIGTERM, a hang-up, a lost
// display take the window's close): the settings are saved, but no language the user did not
// choose, and not the mark of a known INI either, so that the next start asks again. The answer
// of that start is kept.
TEST_F(Program_Start, AQuestionLeftUnansweredIsAskedAgain) {
  Temp_Dir dir;
  const std::string ini = (dir.path / "korvix.ini").string();
  const auto read_ini = [&ini] {
    std::ifstream in(ini);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  Start("korvix", {}, ini);
  ui.Expect_Modal("Form_Sel_Lng", [] { MFrm->FormClose(); });
  MFrm->FormPaint();
  std::string text = read_ini();
  EXPECT_NE(text.find("X_Pos="), std::string::npos) << text;
  for (const char* key : {"English=", "Russian=", "Korvix_INI_FILE="})
    EXPECT_EQ(text.find(key), std::string::npos) << key << " written:\n" << text;
  Scope_Thread.Stop();
  Destroy_All_Forms();

  Start("korvix", {}, ini);
  EXPECT_EQ(Ini_Loaded, 0);
  ui.Expect_Modal("Form_Sel_Lng", [] {
    Form_Sel_Lng->ComboBox_Sel_Lng.User_Select(1);
    Form_Sel_Lng->OKButton.User_Click();
  });
  MFrm->FormPaint();
  MFrm->FormClose();
  text = read_ini();
  EXPECT_NE(text.find("Russian=1"), std::string::npos) << text;
  EXPECT_NE(text.find("Korvix_INI_FILE=1"), std::string::npos) << text;
}

TEST_F(Program_Start, HandOversAndDropsFollowTheBusyFlag) {
  Start("korvix");
  // Start-up keeps the window busy: a file handed over now is dropped, and the sender told so.
  EXPECT_FALSE(Receive_Handover(1, "/data/run0/shot.kvd").taken);
  ui.Expect_Modal("Form_Sel_Lng");
  MFrm->FormPaint();

  Hand_Over_Decision d = Receive_Handover(0, "/usr/bin/korvix");  // no argument: only raise
  ASSERT_TRUE(d.taken);
  d.work();
  EXPECT_EQ(ui.raised, 1);
  d = Receive_Handover(1, "/data/run1/shot.kvd");
  ASSERT_TRUE(d.taken);
  // Busy from the answer on: nothing else starts before the work runs.
  EXPECT_TRUE(Single_Instance_Event.Is_Set());
  EXPECT_FALSE(Receive_Handover(1, "/data/run1/other.kvd").taken);
  ui.Expect_Box("Open", "/data/run1/shot.kvd\r\nFile not found.");  // opened as a data file
  d.work();
  EXPECT_EQ(ui.raised, 2);
  EXPECT_EQ(Last_Dir, "/data/run1/");
  EXPECT_FALSE(Single_Instance_Event.Is_Set());  // the hold ends with the work
  d = {};
  EXPECT_FALSE(Single_Instance_Event.Is_Set());

  ui.Expect_Box("Open File", "/data/run2/notes.txt\r\nUnsupported file format.");
  Receive_Drop("/data/run2/notes.txt");
  EXPECT_EQ(Last_Dir, "/data/run2/");

  Single_Instance_Event.Set();  // a dialog is open: hand-overs and drops are dropped
  EXPECT_FALSE(Receive_Handover(1, "/data/run3/shot.kvd").taken);
  Receive_Drop("/data/run3/notes.txt");
  // Without an argument the window is still raised.
  d = Receive_Handover(0, "/usr/bin/korvix");
  ASSERT_TRUE(d.taken);
  d.work();
  EXPECT_EQ(ui.raised, 3);
  EXPECT_EQ(Last_Dir, "/data/run2/");
  EXPECT_TRUE(Single_Instance_Event.Is_Set());
  Single_Instance_Event.Reset();
}

TEST_F(Program_Start, ClosingWithoutInstrumentDoesNotTouchTheDriver) {
  Start("korvix");
  ui.Expect_Modal("Form_Sel_Lng");
  MFrm->FormPaint();
  ASSERT_NE(Usb_Status.load(), 0);
  // The INI folder does not exist: the save says so, and the window still closes.
  ui.Expect_Box("Save Settings", "/nonexistent-folder/korvix.ini\r\nCan't write file");
  MFrm->FormClose();  // no reset pulse (it would pause the worker and call the driver)
  EXPECT_FALSE(Receive_Handover(1, "/data/run0/shot.kvd").taken) << "a closing window takes no file";
  Scope_Thread.Stop();
  EXPECT_FALSE(Scope_Thread.Running());
}

// A data file opened at start, named on the command line or dropped before the worker's first
// redraw, is still on show after that redraw: front, background, the settings beside it and the
// file names in the caption.
TEST_F(Program_Start, ADataFileOpenedAtStartStaysOnShow) {
  Temp_Dir dir;
  const std::string shot = Write_Shot(dir.path);
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "named on the command line");
    Start("korvix", dropped ? std::vector<std::string>{} : std::vector<std::string>{shot});
    Test_Dispatcher pump;
    Install_Gui_Dispatcher(&pump);  // after the reset, which installs none
    ui.Expect_Modal("Form_Sel_Lng");
    MFrm->FormPaint();
    if (dropped) Receive_Drop(shot);
    const uint32_t drawn = Redraw_Count;
    ASSERT_TRUE(pump.Pump_Until([drawn] { return Redraw_Count != drawn; }));

    EXPECT_EQ(File_View.load(), 1);
    EXPECT_EQ(BG_File_View.load(), 1);
    for (const int i : {0, Shot_Points / 2, Shot_Points - 1}) {
      EXPECT_EQ(Trace_Buffers.Min(Channel::A1)[i], Shot_Code(i)) << i;
      EXPECT_EQ(BG_Trace_Buffers.Max(Channel::A2)[i], Shot_Code(i)) << i;
    }
    EXPECT_EQ(Acq_Frame_Info.Analog_Count(), Shot_Points);
    EXPECT_EQ(BG_Acq_Frame_Info.Analog_Count(), Shot_Points);
    EXPECT_EQ(MFrm->ScrollBar_X_POS.Position(), Shot_View_Position);
    EXPECT_EQ(bgD_Zero, 1);
    EXPECT_TRUE(MFrm->Menu_BG_View.Checked());
    EXPECT_NE(MFrm->Caption().find(" - shot.kvd  //  shot_BG.kvd"), std::string::npos) << MFrm->Caption();

    Scope_Thread.Stop();
    Install_Gui_Dispatcher(nullptr);
    Destroy_All_Forms();
  }
}
