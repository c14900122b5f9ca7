#include "main_window/menus/lcmeter_opener.h"

#include <utility>
#include <vector>

#include "acquisition/sc_thread.h"
#include "calibration/lcmeter.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

void Menu_LCMeterClick(TMFrm& form) {
  if (!Form_LCMeter) return;
  Busy_Bracket busy;
  // The whole A1 probe group is kept: the meter checks x1, which unchecks a user probe too.
  std::vector<ctl::Menu_Item*> items = {&form.Menu_CH_A1, &form.Menu_CH_A2, &form.Menu_CH_D1,
                                        &form.Menu_CH_D2, &form.Menu_CH_D3, &form.Menu_CH_D4};
  for (ctl::Menu_Item* m : form.Probe_Items_A1()) items.push_back(m);
  for (ctl::Menu_Item* m : {&form.Menu_FFT_A1, &form.Menu_FFT_A2, &form.Menu_NA, &form.Menu_AA})
    items.push_back(m);
  std::vector<std::pair<ctl::Menu_Item*, bool>> saved;
  for (ctl::Menu_Item* m : items) saved.emplace_back(m, m->Checked());
  const int32_t saved_a1_zero = A1_Zero;

  ui::Ui().Show_Modal(*Form_LCMeter);
  // However the window closed, the sequence stops before the settings go back: a frame the
  // worker hands over later finds it stopped.
  Form_LCMeter->FormClose();

  // Unchecked items first, so that a radio item checked afterwards settles its group.
  for (const auto& [m, checked] : saved)
    if (!checked) m->Set_Checked(false);
  for (const auto& [m, checked] : saved)
    if (checked) m->Set_Checked(true);
  A1_Zero = saved_a1_zero;
  Clear_Live_Data = 1;
  Clear_BG_Data = 1;
  Apply_Settings(form);
}

void Attach_LC_Meter_Opener(TMFrm& form) {
  TMFrm* f = &form;
  form.Menu_LCMeter.On_Click = [f] { Menu_LCMeterClick(*f); };
}
