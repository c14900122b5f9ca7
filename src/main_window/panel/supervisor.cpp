#include "main_window/panel/supervisor.h"

#include <sys/stat.h>

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/fpga_source.h"
#include "acquisition/frame_wait.h"
#include "acquisition/global.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "files/services.h"
#include "main_window/panel/link_guard.h"
#include "platform/program_info.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

uint8_t Warn_Low_Supply, Warn_Sys_Clbr, Warn_Zero_Clbr;

namespace {

constexpr int32_t Low_Supply_mV = 4400;

Awg_File_Watch Watch;

std::string Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// --- steps that run on every tick ------------------------------------------------------------

void Count_Watchdog() {
  if (!Device_Connected)
    Watchdog_Seconds = 0;
  else
    ++Watchdog_Seconds;
}

void Count_Down_Awg_Message() {
  if (Awg_Msg_Countdown != 0 && FPGA_Load_Percent == 0) --Awg_Msg_Countdown;
}

// --- steps that wait for an idle window --------------------------------------------------------

void Watch_Awg_File(TMFrm& form) {
  if (Awg_Uploaded && Watch.Changed(AWG_File, File_Age(AWG_File))) AWG_File_State = 1;
  if (AWG_File_State != 0) {
    Busy_Bracket busy;
    Load_Awg_File(form, AWG_File, AWG_File_State == 2);
  }
}

// Every message the supervisor shows, in the order of Message_Index.
enum Message_Index { Msg_Low_Supply, Msg_No_Sys_Clbr, Msg_No_Zero_Clbr, Msg_Link_Lost, Msg_Power_Failure,
                     Msg_Flash_Failure, Msg_Fpga_Failure };
constexpr Supervisor_Message Messages[] = {
    {"Warning", "Предупреждение", "Device power supply is low.\r\nCheck USB cable.",
     "Низкое напряжение питания устройства.\r\nПроверьте USB кабель."},
    {"Warning", "Предупреждение", "System calibration hasn't been done or lost.",
     "Системная калибровка не выполнена или утеряна."},
    {"Warning", "Предупреждение", "Zero calibration hasn't been done or lost.",
     "Калибровка уровня нуля не выполнена или утеряна."},
    {"Warning", "Предупреждение", "Recover after USB connection lost.\r\nError code 1",
     "Восстановление после потери связи с устройством.\r\nКод ошибки 1"},
    {"Warning", "Предупреждение", "Recover after Power failure.\r\nError code 3",
     "Восстановление после сбоя питания устройства.\r\nКод ошибки 3"},
    {"Error", "Ошибка", "Recover after FLASH memory failure.\r\nError code 4",
     "Восстановление после сбоя FLASH памяти устройства.\r\nКод ошибки 4"},
    {"Warning", "Предупреждение", "Recover after FPGA configuration failure.\r\nError code 2",
     "Восстановление после сбоя инициализации FPGA.\r\nКод ошибки 2"},
};

// Shows a warning once per arming: disarmed first, shown with the window busy.
void Warn_Once(uint8_t& armed, bool condition, Message_Index index) {
  if (!condition || !armed) return;
  armed = 0;
  Busy_Bracket busy;
  const Supervisor_Message& m = Messages[index];
  ui::Ui().Message_Box(Tr(m.caption_en, m.caption_ru), Tr(m.text_en, m.text_ru),
                       ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

void Show_One_Time_Warnings() {
  const bool connected = Device_Connected != 0;
  const bool records_trusted = connected && !Flash_Failure;
  Warn_Once(Warn_Low_Supply, connected && Vcc < Low_Supply_mV, Msg_Low_Supply);
  Warn_Once(Warn_Sys_Clbr, records_trusted && !SYS_CLBR, Msg_No_Sys_Clbr);
  Warn_Once(Warn_Zero_Clbr, records_trusted && !ZERO_CLBR, Msg_No_Zero_Clbr);
}

// --- recovery --------------------------------------------------------------------------------

struct Recovery_Text {
  bool reset_pulse;
  const Supervisor_Message& message;
};

Recovery_Text Text_Of(Recovery_Case fault) {
  switch (fault) {
    case Recovery_Case::Link_Lost: return {false, Messages[Msg_Link_Lost]};
    case Recovery_Case::Power_Failure: return {true, Messages[Msg_Power_Failure]};
    case Recovery_Case::Flash_Failure: return {true, Messages[Msg_Flash_Failure]};
    default: return {true, Messages[Msg_Fpga_Failure]};
  }
}

void Release_Run_Buttons(TMFrm& form) {
  form.SpeedButton_Run.Set_Down(false);
  form.SpeedButton_Sngl.Set_Down(false);
  form.SpeedButton_GenOn.Set_Down(false);
}

// Whatever the answer: the generator program and both calibration records must come again
// from the instrument, and every fault flag is down.
void Forget_Instrument_State(TMFrm& form) {
  if (Awg_Uploaded) AWG_File_State = 2;
  form.ComboBox_AWG.Clear();
  for (auto* flag : {&Awg_Uploaded, &Settings_Acked, &ZERO_CLBR, &SYS_CLBR, &Usb_Error,
                     &Flash_Failure, &Write_Zero_Clbr_Req, &Write_Sys_Clbr_Req})
    *flag = 0;
  Set_Default_Clbr();
  Forget_FPGA_Failure_Note();
}

}  // namespace

std::span<const Supervisor_Message> Supervisor_Messages() { return Messages; }

void Arm_One_Time_Warnings() {
  Warn_Low_Supply = 1;
  Warn_Sys_Clbr = 1;
  Warn_Zero_Clbr = 1;
}

int64_t File_Age(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool Awg_File_Watch::Changed(const std::string& file, int64_t new_age) {
  const bool changed = file == name && new_age != age && new_age != -1 && age != -1;
  name = file;
  age = new_age;
  return changed;
}

Recovery_Case Choose_Recovery_Case() {
  Probe_Link();
  if (Usb_Status != 0 && Device_Connected) return Recovery_Case::Link_Lost;
  if (Watchdog_Seconds > Watchdog_Limit_Seconds) return Recovery_Case::Power_Failure;
  if (Flash_Failure && Device_Connected) return Recovery_Case::Flash_Failure;
  if (Usb_Error) return Recovery_Case::Fpga_Failure;
  return Recovery_Case::None;
}

void Recover(TMFrm& form, Recovery_Case fault) {
  const Recovery_Text t = Text_Of(fault);
  // A failed configuration says what it knows of its image: a refused file, or the placeholder.
  const std::string note = fault == Recovery_Case::Fpga_Failure ? FPGA_Failure_Note() : "";
  Busy_Bracket busy;
  // Nothing is lost if the program is closed from the question; a failed save is reported by
  // the store and the recovery goes on.
  Save_Settings(form, Ini_Path(), true);
  {
    // The worker stays parked until the instrument counts as gone, so no status packet it is
    // still parsing can bring the fault back.
    Worker_Pause pause(Scope_Thread);
    if (t.reset_pulse) Device_Reset_Pulse(form);
    if (fault == Recovery_Case::Power_Failure) Watchdog_Seconds = 0;
    Device_Connected = 0;
  }
  const Supervisor_Message& m = t.message;
  Recovery_Question_Open = true;
  const bool recover = ui::Ui().Message_Box(Tr(m.caption_en, m.caption_ru), Tr(m.text_en, m.text_ru) + note,
                                            ui::MB_YESNO | ui::MB_ICONEXCLAMATION) == ui::IDYES;
  Recovery_Question_Open = false;
  Forget_Instrument_State(form);
  if (recover) {
    if (Reopen_Link() != 0) {
      Usb_Error_Message(Usb_Status);
      Release_Run_Buttons(form);
    }
  } else {
    Close_Link();
    Release_Run_Buttons(form);
    AWG_File_State = 0;
  }
  Apply_Settings(form);
}

void Timer1Timer(TMFrm& form) {
  // A closed window has reset the instrument and saved the INI: nothing more to supervise.
  if (form.Closed) return;
  Latch_Link_Statistics();
  Count_Watchdog();
  Frame_Waits_Tick();  // a tool that waits for frames learns that none come
  Count_Down_Awg_Message();
  Redraw_Req = 1;
  if (Single_Instance_Event.Is_Set()) return;
  Watch_Awg_File(form);
  Show_One_Time_Warnings();
  const Recovery_Case fault = Choose_Recovery_Case();
  if (fault != Recovery_Case::None) Recover(form, fault);
}

void Attach_Supervisor_Handlers(TMFrm& form) {
  Watch = {};
  TMFrm* f = &form;
  form.Timer1.On_Timer = [f] { Timer1Timer(*f); };
}
