#include "main_window/menus/recorder_menu.h"

#include "acquisition/controls_to_settings.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "files/recorder.h"
#include "main_window/panel/link_guard.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

void Menu_RecorderClick(TMFrm& form) {
  Busy_Bracket busy;
  if (Usb_Status == 0) Probe_Link();
  const bool ready = form.SpeedButton_Run.Down() && Recorder_Allowed && Device_Connected && Usb_Status == 0 &&
                     form.Menu_CH_A1.Checked() && !form.Menu_NA.Checked() && !form.Menu_AA.Checked();
  if (!ready) {
    ui::Ui().Message_Box(Lang_Russian ? "Двоичный самописец" : "Binary Recorder",
                         Lang_Russian ? "Запустите развертку 0.1 .. 1000 S/Div. Включите канал A1. "
                                        "Отключите синхронизацию."
                                      : "Run 0.1 .. 1000 S/Div. On A1. Disable Trigger.",
                         ui::MB_OK | ui::MB_ICONSTOP);
    return;
  }
  // The dialog must not hide behind a window that stays on top; the next redraw puts the
  // style back as the View menu has it.
  form.Set_Style(ctl::Form_Style::Normal);
  ui::Ui().Show_Modal(*Form_Recorder);
  Form_Recorder->Timer1.Set_Timer_Enabled(false);
  Redraw_Request(form);
}

void Attach_Recorder_Menu(TMFrm& form) {
  form.Menu_Recorder.On_Click = [&form] { Menu_RecorderClick(form); };
}
