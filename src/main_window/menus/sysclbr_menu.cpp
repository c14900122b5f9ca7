#include "main_window/menus/sysclbr_menu.h"

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/controls_to_settings.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "calibration/sysclbr.h"
#include "main_window/menus/clbr_openers.h"
#include "platform/saved_values.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

std::string Tr(const char* english, const char* russian) { return Lang_Russian ? russian : english; }

// Everything the dialog changes outside the record: the main window's display, the spectrum
// settings and the zero calibration's manual shifts (set to 0 by the tests).
void Keep_Display(TMFrm& w, Saved_Values& v) {
  v.Keep(A1_Zero).Keep(A2_Zero).Keep(Trig_Lev_A1).Keep(Trig_Lev_A2);
  for (ctl::Menu_Item* m : {&w.Menu_CH_A1, &w.Menu_CH_A2, &w.Menu_CH_D1, &w.Menu_CH_D2, &w.Menu_CH_D3,
                            &w.Menu_CH_D4, &w.Menu_Markers_1, &w.Menu_Markers_2, &w.Menu_Persistence,
                            &w.Menu_FFT_A1, &w.Menu_FFT_A2, &w.Menu_NA, &w.Menu_AA})
    v.Keep_Checked(*m);
  // The drawing mode and the probes are radio groups: every item of each is kept, so that the
  // one that was checked is checked again.
  for (ctl::Menu_Item* m : {&w.Menu_Dots, &w.Menu_Vectors, &w.Menu_Sinxx}) v.Keep_Checked(*m);
  for (ctl::Menu_Item* m : w.Probe_Items_A1()) v.Keep_Checked(*m);
  for (ctl::Menu_Item* m : w.Probe_Items_A2()) v.Keep_Checked(*m);
  v.Keep(FFT_Size).Keep(FFT_Win).Keep(FFT_Scale).Keep(FFT_Ave_On).Keep(FFT_Ave).Keep(FFT_Zoom)
      .Keep(FFT_15dB_div).Keep(FFT_View_Sig).Keep(FFT_Calc_Both);
  v.Keep_Down(w.SpeedButton_Strobo);
  v.Keep(Zero_Clbr_Block.bytes);
  v.Keep(Ref_Freg);  // typed into the dialog, kept in the INI
}

}  // namespace

void Menu_SystemCalibrationClick(TMFrm& form) {
  // A service tool: reachable only in debug mode.
  if (!Debug_Mode || !Form_CLBR) return;
  Busy_Bracket busy;
  Match_Interface_To_Instrument(form);
  Saved_Values display;
  Keep_Display(form, display);
  Clbr_Rx_Hold = 1;
  const Clbr_Block saved = LAST_VALID_SYS_CLBR;

  const int result = ui::Ui().Show_Modal(*Form_CLBR);
  Form_CLBR->Stop();
  // Only a confirmed dialog with the instrument still there writes the record.
  const bool keep = result == ctl::mrOk && Device_Connected;
  // The worker builds what a request sends from the published copy: publish, then ask.
  if (keep) {
    Sys_Clbr_Write_Result = Clbr_Write_None;
    Publish_Worker_Snapshot();
    Write_Sys_Clbr_Req = 1;
  } else {
    LAST_VALID_SYS_CLBR = saved;
    Build_Dac_Corr_Table();
    Publish_Worker_Snapshot();
    Send_Dac_Corr_Table_Req = 1;
  }
  Clbr_Rx_Hold = 0;
  display.Restore();
  Clear_Live_Data = 1;
  Clear_BG_Data = 1;
  Apply_Settings(form);
  if (!keep) {
    if (result == ctl::mrOk)
      ui::Ui().Message_Box(Tr("System Calibrate", "Системная калибровка"),
                           Tr("The instrument is not connected: the calibration was not written.",
                              "Устройство не подключено: калибровка не записана."),
                           ui::MB_OK | ui::MB_ICONSTOP);
    return;
  }
  if (Record_Write_Acknowledged(Sys_Clbr_Write_Result)) return;

  // The instrument did not confirm the new record: it goes unsent if it still waits, and the
  // program's copy is the old one again (with its correction table) until the instrument
  // reports what it holds.
  Write_Sys_Clbr_Req = 0;
  LAST_VALID_SYS_CLBR = saved;
  Build_Dac_Corr_Table();
  Publish_Worker_Snapshot();
  Send_Dac_Corr_Table_Req = 1;
  Report_Unconfirmed_Record("System Calibrate", "Системная калибровка");
}

void Attach_System_Calibration_Opener(TMFrm& form) {
  TMFrm* f = &form;
  form.Menu_SystemCalibration.On_Click = [f] { Menu_SystemCalibrationClick(*f); };
}
