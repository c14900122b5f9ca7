/*
 * Runs the two calibration dialogs as transactions: copy the state, show the dialog, then keep the
 * edits or put the copy back, and apply the settings. The zero calibration has a second stage,
 * because its record counts as kept only after the instrument acknowledges the write. Both
 * handlers stay busy until they return, including that wait.
 */
#include "main_window/menus/zero_freq_openers.h"

#include "acquisition/clbr.h"
#include "acquisition/clbr_records.h"
#include "acquisition/sc_thread.h"
#include "acquisition/services.h"
#include "calibration/freqclbr.h"
#include "calibration/zeroclbr.h"
#include "calibration/zeroclbrm.h"
#include "files/services.h"
#include "main_window/menus/clbr_openers.h"
#include "platform/program_info.h"
#include "platform/saved_values.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// What the zero-calibration dialogs change outside the record.
Saved_Values Zero_Clbr_View(TMFrm& w) {
  Saved_Values v;
  v.Keep(A1_Zero).Keep(A2_Zero);
  for (ctl::Menu_Item* item : {&w.Menu_CH_A1, &w.Menu_CH_A2, &w.Menu_FFT_A1, &w.Menu_FFT_A2,
                               &w.Menu_NA, &w.Menu_AA, &w.Menu_Measure})
    v.Keep_Checked(*item);
  v.Keep_Down(w.SpeedButton_Trig_On);
  return v;
}

}  // namespace

void Menu_ZeroCalibrationClick(TMFrm& form) {
  Busy_Bracket busy;
  // Comes before the copies and the test of Type_Mini, so both are made for the interface that
  // matches the instrument.
  Match_Interface_To_Instrument(form);
  const Saved_Values view = Zero_Clbr_View(form);
  // The hold is raised before the record is copied, so no status packet can change the record
  // between the copy and the dialog.
  Clbr_Rx_Hold = 1;
  const Clbr_Block saved = Zero_Clbr_Block;
  ctl::Form& dialog = Type_Mini ? static_cast<ctl::Form&>(*Form_ZeroCalibrateM)
                                : static_cast<ctl::Form&>(*Form_ZeroCalibrate);
  const bool keep = ui::Ui().Show_Modal(dialog) == ctl::mrOk;
  if (keep) {
    // The result is cleared before the request is raised; otherwise the outcome of an earlier
    // write could pass for this one's.
    Zero_Clbr_Write_Result = Clbr_Write_None;
    Write_Zero_Clbr_Req = 1;
  } else {
    Zero_Clbr_Block = saved;
  }
  // Released only after the record is either queued for writing or restored, and before the wait
  // for the acknowledge.
  Clbr_Rx_Hold = 0;
  view.Restore();
  Clear_Live_Data = 1;
  Clear_BG_Data = 1;
  Apply_Settings(form);
  if (!keep || Record_Write_Acknowledged(Zero_Clbr_Write_Result)) return;

  // The instrument did not confirm the new record: it goes unsent if it still waits, and the
  // program's copy is the old one again until the instrument reports what it holds.
  Write_Zero_Clbr_Req = 0;
  Zero_Clbr_Block = saved;
  Report_Unconfirmed_Record("Zero Calibrate", "Калибровка нуля");
}

void Menu_Freq_CalibrationClick(TMFrm& form) {
  Busy_Bracket busy;
  Saved_Values saved;
  saved.Keep(Freq_Clbr);
  // Freq_Clbr is the one value put back on Cancel, and the INI is then left unwritten.
  if (ui::Ui().Show_Modal(*Form_FreqCalibration) == ctl::mrCancel)
    saved.Restore();
  else
    Save_Settings(form, Ini_Path(), true);
  Apply_Settings(form);
}

void Attach_Zero_Freq_Openers(TMFrm& form) {
  TMFrm* f = &form;
  form.Menu_ZeroCalibration.On_Click = [f] { Menu_ZeroCalibrationClick(*f); };
  form.Menu_Freq_Calibration.On_Click = [f] { Menu_Freq_CalibrationClick(*f); };
}
