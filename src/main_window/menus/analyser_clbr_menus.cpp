#include "main_window/menus/analyser_clbr_menus.h"

#include "acquisition/sc_thread.h"
#include "calibration/aa_clbr.h"
#include "calibration/na_clbr.h"
#include "main_window/menus/tools_menu.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"

namespace {

// The calibration runs in its analyser's mode: entered as its Tools-menu item enters it.
void Show_Calibration(TMFrm& f, ctl::Menu_Item& mode, void (*mode_click)(TMFrm&), ctl::Form& dialog) {
  Busy_Bracket busy;
  if (!mode.Checked()) mode_click(f);
  ui::Ui().Show_Modal(dialog);
  Clear_Live_Data = 1;
  Clear_BG_Data = 1;
  Apply_Settings(f);
}

}  // namespace

void Menu_NA_ClbrClick(TMFrm& form) { Show_Calibration(form, form.Menu_NA, Menu_NAClick, *Form_NA_Calibration); }

void Menu_AA_ClbrClick(TMFrm& form) { Show_Calibration(form, form.Menu_AA, Menu_AAClick, *Form_AA_Calibration); }

void Attach_Analyser_Clbr_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  form.Menu_NA_Clbr.On_Click = [f] { Menu_NA_ClbrClick(*f); };
  form.Menu_AA_Clbr.On_Click = [f] { Menu_AA_ClbrClick(*f); };
}
