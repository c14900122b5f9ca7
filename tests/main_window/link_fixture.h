// The main window operating the simulated instrument: the window as its first paint leaves it
// (interface built, idle, timers running), the program INI in a fresh folder, the link's state
// lowered and the simulator loaded through KORVIX_D2XX. The worker's cycles run on the test
// thread, which plays the GUI thread too; pump_ serves a real worker when a test starts it.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/link_helpers.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/usb_func.h"
#include "display/analyser_readouts.h"
#include "display/services.h"
#include "files/recorder.h"
#include "files/temp_dir.h"
#include "main_window/main_window_fixture.h"
#include "main_window/panel/supervisor.h"
#include "support/test_dispatcher.h"
#include "window_state/busy.h"

class Main_Window_Link : public Main_Window_Test {
 protected:
  void SetUp() override {
    link_test::Reset_Driver();
    Main_Window_Test::SetUp();
    Install_Gui_Dispatcher(&pump_);
    Use_Ini(ini_dir.path / "korvix.ini");
    link_test::Reset_Link_State();
    link_test::Use_Simulator();
    Usb_Status = Usb_Device_Not_Found;  // as a start without instrument leaves it
    Vcc = 5000;
    Setup_Interface(*f);
    Set_Compact_View(*f, f->Menu_Compact.Checked(), f->Menu_Gen_View.Checked());
    Calc_Screen_Geometry(*f);
    f->Timer1.Set_Timer_Enabled(true);
    Single_Instance_Event.Reset();
  }
  // A test that starts the real worker stops it here; the next fixture's reset of the program's
  // state puts a new one in its place.
  void TearDown() override {
    if (Scope_Thread.Running()) Scope_Thread.Stop();
    Install_Gui_Dispatcher(nullptr);
    link_test::Reset_Driver();
    unsetenv("KORVIX_D2XX");
    Main_Window_Test::TearDown();
  }

  static void Use_Ini(const std::filesystem::path& path) { setenv("KORVIX_INI", path.c_str(), 1); }

  // Opens the instrument as the first paint does: the FPGA is configured on the next cycle.
  void Open() {
    Usb_Status = Usb_Open_Device(&Usb_Handle);
    ASSERT_EQ(Usb_Status, 0);
    Device_Init_Req = 1;
    Apply_Settings(*f);
  }
  // Opened, configured, started and its first settings acknowledged.
  void Connect() {
    Open();
    ASSERT_TRUE(Run_Until([] { return Settings_Acked == 1; }));
  }
  // Runs worker cycles here until `done` holds; false when it did not within `cycles`.
  static bool Run_Until(const std::function<bool()>& done, int cycles = 200) {
    for (int i = 0; i < cycles && !done(); ++i) Scope_Thread_Execute();
    return done();
  }
  static void Run_Cycles(int cycles) {
    for (int i = 0; i < cycles; ++i) Scope_Thread_Execute();
  }
  // The cable is pulled: the open handle stops answering.
  static void Pull_Cable() { Usb_FT_Close(Usb_Handle); }
  // ... and no instrument is attached any more.
  static void Pull_Cable_For_Good() {
    Pull_Cable();
    link_test::Set_Option("KORVIX_SIM_DEVICES", "");
  }
  // Running in roll mode without trigger, as the recorder wants it, and frames coming.
  void Run_In_Roll_Mode() {
    f->SpeedButton_100mS.User_Click();
    f->SpeedButton_Trig_On.User_Click();
    f->SpeedButton_Run.User_Click();
    ASSERT_TRUE(Run_Until([] { return Frames_Good >= 2; }));
  }
  // In the recorder's window: starts recording into `path`.
  static TForm_Recorder& Start_Recording(const std::string& path) {
    TForm_Recorder& r = *Form_Recorder;
    r.Edit_File.Set_Text(path);
    r.Button_Start.User_Click();
    return r;
  }
  // The instrument running with its generator on, showing A2 at 1 V/div about the middle with
  // plain samples, triggered on A2 rising through 0 V.
  void Start_Generator_On_A2() {
    Connect();
    f->SpeedButton_GenOn.User_Click();
    f->SpeedButton_1V_A2.User_Click();
    f->SpeedButton_20uS.User_Click();
    f->Menu_Smpl_Max.User_Click();
    f->Menu_CH_A2.Set_Checked(true);
    f->ComboBox_Trig_Src.User_Select(1);
    if (!f->SpeedButton_Trig_On.Down()) f->SpeedButton_Trig_On.User_Click();
    A2_Zero = 32768;
    Trig_Lev_A2 = 32768;
    Apply_Settings(*f);
    f->SpeedButton_Run.User_Click();
  }
  // Frames taken once the program was uploaded and its settings acknowledged.
  bool Program_Frames(uint32_t n = 2) {
    if (!Run_Until([] { return Send_AWG_Req == 0 && Awg_Uploaded == 1 && Settings_Changed == 0; }))
      return false;
    const uint32_t from = Acq_Frame_Info.Acq_Frame_Serial();
    return Run_Until([&] { return Acq_Frame_Info.Acq_Frame_Serial() >= from + n; }, 400);
  }
  // One second of the supervisor.
  void Tick() { f->Timer1.Fire(); }

  // Generator on, RUN, until one whole sweep of the chosen analyser (1 network, 2 antenna) has
  // come.
  void Sweep_Once(int kind) {
    if (!f->SpeedButton_GenOn.Down()) f->SpeedButton_GenOn.User_Click();
    f->SpeedButton_Run.User_Click();
    ASSERT_TRUE(Run_Until(
        [kind] {
          const Frame_Record& r = Acq_Frame_Info;
          return r.Analyser_Kind() == kind && r.Acq_Frame_Points() > 0 && r.Analog_Count() == r.Acq_Frame_Points();
        },
        4000));
  }
  // The frequency of point i as the program maps the sweep.
  static double Point_Hz(int i) {
    const Frame_Record& r = Acq_Frame_Info;
    const double step = static_cast<double>(r.Sweep_Span_mHz()) / (r.Acq_Frame_Points() - r.Trig_Index());
    return (static_cast<double>(r.Sweep_Start_mHz()) + i * step) * 0.001;
  }
  static double Step_Hz() { return Point_Hz(1) - Point_Hz(0); }
  static int Marker_At(int i) {  // the cursor position over point i at zoom 1
    return static_cast<int>(std::lround(i * 5000.0 / Acq_Frame_Info.Acq_Frame_Points()));
  }
  // What the analyser markers' readout labelled `label` shows; "<none>" without such a readout.
  std::string Value(std::string_view label) {
    std::vector<Analyser_Readout> out;
    Analyser_Marker_Readouts(*f, {Point_Hz(View_Start), Point_Hz(Acq_Frame_Info.Acq_Frame_Points()) - Point_Hz(0)},
                             out);
    for (const Analyser_Readout& r : out)
      if (r.label == label) return r.value;
    return "<none>";
  }

  // Switches the simulator's faults through its control file: while the instrument runs, and
  // at every later open. The file is replaced whole, so that it is never read half written.
  void Switch_Faults(const char* faults) {
    const std::string control = (ini_dir.path / "faults").string(), next = control + ".new";
    link_test::Set_Option("KORVIX_SIM_CONTROL", control.c_str());
    std::ofstream(next) << faults << "\n";
    ASSERT_EQ(std::rename(next.c_str(), control.c_str()), 0);
  }

  // Serves a real worker until `done` holds.
  bool Pump_Until(const std::function<bool()>& done) { return pump_.Pump_Until(done); }

  Temp_Dir ini_dir;
  Test_Dispatcher pump_;
};
