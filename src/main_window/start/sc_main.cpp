#include "main_window/start/sc_main.h"

#include <algorithm>
#include <cctype>

#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "acquisition/global.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "calibration/aa_clbr.h"
#include "calibration/na_clbr.h"
#include "display/services.h"
#include "files/recorder.h"
#include "files/services.h"
#include "main_window/dialogs/sel_lng.h"
#include "main_window/layout/interface_setup.h"
#include "main_window/layout/screen_layout.h"
#include "main_window/menus/analyser_clbr_menus.h"
#include "main_window/menus/background.h"
#include "main_window/menus/dialog_openers.h"
#include "main_window/menus/lcmeter_opener.h"
#include "main_window/menus/recorder_menu.h"
#include "main_window/menus/scope_menus.h"
#include "main_window/menus/sysclbr_menu.h"
#include "main_window/menus/tools_menu.h"
#include "main_window/menus/zero_freq_openers.h"
#include "main_window/panel/generator_panel.h"
#include "main_window/panel/keyboard.h"
#include "main_window/panel/link_guard.h"
#include "main_window/panel/plot_mouse.h"
#include "main_window/panel/run_buttons.h"
#include "main_window/panel/scope_controls.h"
#include "main_window/panel/supervisor.h"
#include "main_window/start/handover.h"
#include "platform/program_info.h"
#include "platform/saved_values.h"
#include "platform/ui_services.h"
#include "remote/remote_control.h"
#include "window_state/busy.h"
#include "window_state/settings_globals.h"

TMFrm* MFrm = nullptr;
uint8_t First_Paint = 1;

namespace {

// The start-up's clear of both trace sets is done at once, not asked of the worker: the worker's
// first redraw comes only after the first paint, and would wipe what a file opened by then
// (named on the command line, handed over or dropped) has put on show.
void Clear_Trace_Sets() {
  Worker_Pause pause(Scope_Thread);
  Clear_Live_Set();
  Clear_BG_Set();
}

}  // namespace

TMFrm::TMFrm() {
  Wake_Event_Init(Thread_Wake_Event);
  Scope_Thread.Set_Waker([] { Wake_Event_Set(Thread_Wake_Event); });
  Set_Caption(Program.name);
  Last_Dir = First_Dialog_Folder();

  Back_Buffer.Brush_Color = 0;
  Image_M.Source = [this] { return Back_Buffer.View(); };
  On_Close = [this] { FormClose(); };

  Design_Form_Width = Width();
  Design_Form_Height = Height();
  Design_Client_Width = Client_Width();
  Design_Client_Height = Client_Height();
  Design_A1_Buttons_Top = SpeedButton_2V_A1.Top();
  Design_A2_Buttons_Top = SpeedButton_2V_A2.Top();
  Set_Min_Size(Design_Form_Width, Design_Form_Height);

  Set_Settings_Defaults();
  Set_Default_Clbr();
  WIN_DT = Analyser_Program_Name() ? 53 : 33;
  Keep_Default_Settings(*this);  // what *RST of the remote control goes back to
  Ini_Loaded = Load_Settings(*this, Ini_Path(), true);
  Trig_Changed = 1;

  Menu_Debug.Set_Visible(Sys_Debug != 0);
  N24.Set_Visible(Sys_Debug != 0);
  if (!Sys_Debug) {
    Menu_Debug.Set_Checked(false);
    Menu_USB_Stat.Set_Checked(false);
    Menu_ETS_Stat.Set_Checked(false);
  }
  Debug_Mode = Menu_Debug.Checked();
  Low_V_Div = Menu_Low_V_Div.Checked();
  Clear_Trace_Sets();

  Attach_Interface_Handlers(*this);
  Attach_Run_Button_Handlers(*this);
  Attach_Scope_Control_Handlers(*this);
  Attach_Scope_Menu_Handlers(*this);
  Attach_Tools_Menu_Handlers(*this);
  Attach_Generator_Panel_Handlers(*this);
  Attach_Supervisor_Handlers(*this);
  Attach_Settings_File_Handlers(*this);
  Attach_Data_File_Handlers(*this);
  Attach_Export_Handlers(*this);
  Attach_Raw_Export_Handlers(*this);
  Attach_Recorder_Menu(*this);
  Attach_Awg_File_Handlers(*this);
  Attach_Fade_Timer(*this);
  Attach_Zero_Freq_Openers(*this);
  Attach_LC_Meter_Opener(*this);
  Attach_Analyser_Clbr_Handlers(*this);
  Attach_Dialog_Openers(*this);
  Attach_System_Calibration_Opener(*this);
  Attach_Keyboard_Handler(*this);
  Attach_Plot_Mouse_Handlers(*this);
  Attach_Background_Handlers(*this);
  Attach_Remote_Menu(*this);
}

void TMFrm::FormPaint() {
  if (First_Paint) Deferred_Start();
  Image_M.Invalidate();
}

void TMFrm::Deferred_Start() {
  First_Paint = 0;
  Start_Form_Left = Left();
  Start_Form_Top = Top();
  Setup_Interface(*this);
  Set_Compact_View(*this, Menu_Compact.Checked(), Menu_Gen_View.Checked());
  Calc_Screen_Geometry(*this);
  Redraw_Req = 1;
  if (!Scope_Thread.Running()) Scope_Thread.Start(Scope_Thread_Execute);
  Image_M.Invalidate();

  if (!Ini_Loaded) Ask_Language();
  if (Closed) return;
  Lang_Russian = Menu_Russian.Checked();
  Set_Language(*this, Lang_Russian != 0);
  Controls_To_Settings(*this);

  Usb_Status = Usb_Open_Device(&Usb_Handle);
  if (Usb_Status == 0) {
    Device_Init_Req = 1;
    Apply_Settings(*this);
  } else {
    // Without an instrument the start is silent; one that is there but refused is explained now.
    Usb_Report_Refused_Device(Usb_Status);
  }
  Open_Command_Line_File();
  Reload_Analyser_Calibrations();
  Timer1.Set_Timer_Enabled(true);
  Timer2.Set_Timer_Enabled(true);
  Single_Instance_Event.End_Start_Up();
  Start_Remote_Control_At_Start(*this);
}

// The close box answers the question as OK does (with the language the list shows); a close of
// the whole program meanwhile leaves it unanswered.
void TMFrm::Ask_Language() {
  Lang_Unanswered = 1;
  ui::Ui().Show_Modal(*Form_Sel_Lng);
  if (!Closed) Lang_Unanswered = 0;
}

void TMFrm::Open_Command_Line_File() {
  if (Program.args.empty() || Program.args.back().empty()) return;
  Open_By_Extension(*this, Program.args.back());
}

void TMFrm::Reload_Analyser_Calibrations() {
  if (!NA_Clbr_File.empty() && Na_Clbr_Load_File(*Form_NA_Calibration, NA_Clbr_File) != 0)
    NA_Clbr_File.clear();
  if (!AA_Clbr_File.empty() && Aa_Clbr_Load_File(*Form_AA_Calibration, AA_Clbr_File) != 0)
    AA_Clbr_File.clear();
}

void TMFrm::FormClose() {
  Closed = true;
  Stop_Remote_Control(*this);
  if (Form_Recorder) Form_Recorder->Stop_For_Close();
  // A dialog still open when the program closes counts as cancelled: what it changed on trial
  // does not go into the settings.
  Saved_Values::Restore_All_Open();
  Device_Reset_Pulse(*this);
  Save_Settings(*this, Ini_Path(), true);
}

void Open_By_Extension(TMFrm& form, const std::string& path) {
  const std::string ext = Extension_Upper(path);
  if (ext == ".KVG") Load_Awg_File(form, path, 1);
  else if (ext == ".KVS") Load_Settings_File(form, path);
  else Load_Data_File(form, path);
}
