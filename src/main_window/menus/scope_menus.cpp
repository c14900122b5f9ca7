#include "main_window/menus/scope_menus.h"

#include <cmath>

#include "acquisition/controls_to_settings.h"
#include "acquisition/register_image.h"
#include "acquisition/sc_thread.h"
#include "platform/numbers.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

// Checking one item of a channel's probe group rescales that channel's trigger level.
void Attach_Probe_Group(TMFrm& form, const std::array<ctl::Menu_Item*, 7>& items,
                        uint8_t& range_changed) {
  TMFrm* f = &form;
  uint8_t* changed = &range_changed;
  for (ctl::Menu_Item* m : items)
    m->On_Click = [f, m, changed] {
      m->Set_Checked(true);
      *changed = 1;
      Apply_Settings(*f);
    };
}

// Peak detection and high resolution exclude each other; both may be off.
void Toggle_Sampling(TMFrm& f, ctl::Menu_Item& item, ctl::Menu_Item& other) {
  item.Set_Checked(!item.Checked());
  if (item.Checked()) other.Set_Checked(false);
  Apply_Settings(f);
}

}  // namespace

std::string User_Probe_Caption(int32_t attenuation) {
  const double db = attenuation * 0.1;
  double ratio = std::pow(10.0, db * 0.05);
  std::string caption = Format_Fixed(db, 1) + " dB ";
  if (attenuation >= 0) {
    caption += "(x";
  } else {
    caption += "(Gain ";
    ratio = 1.0 / ratio;
  }
  const int decimals = ratio < 10 ? 2 : ratio < 100 ? 1 : 0;
  return caption + Format_Fixed(ratio, decimals) + ")";
}

void Menu_OptionsClick(TMFrm& form) {
  const std::string probe_1 = User_Probe_Caption(Probe_1_Att);
  const std::string probe_2 = User_Probe_Caption(Probe_2_Att);
  form.Menu_A1_Probe_1.Set_Caption(probe_1);
  form.Menu_A2_Probe_1.Set_Caption(probe_1);
  form.Menu_A1_Probe_2.Set_Caption(probe_2);
  form.Menu_A2_Probe_2.Set_Caption(probe_2);
}

void Attach_Scope_Menu_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  Attach_Probe_Group(form, form.Probe_Items_A1(), A1_Range_Changed);
  Attach_Probe_Group(form, form.Probe_Items_A2(), A2_Range_Changed);
  form.Menu_SmplPeakDet.On_Click = [f] {
    Toggle_Sampling(*f, f->Menu_SmplPeakDet, f->Menu_Smpl_Hi_Res);
  };
  form.Menu_Smpl_Hi_Res.On_Click = [f] {
    Toggle_Sampling(*f, f->Menu_Smpl_Hi_Res, f->Menu_SmplPeakDet);
  };
  for (ctl::Menu_Item* m :
       {&form.Menu_Smpl_2000, &form.Menu_Smpl_5000, &form.Menu_Smpl_10000, &form.Menu_Smpl_20000,
        &form.Menu_Smpl_Max, &form.Menu_FM_Off, &form.Menu_FM_Freq, &form.Menu_FM_Period,
        &form.Menu_FM_A1, &form.Menu_FM_A2, &form.Menu_FM_D1, &form.Menu_FM_D2, &form.Menu_FM_D3,
        &form.Menu_FM_D4, &form.Menu_FM_D34, &form.Menu_FM_TRIG, &form.Menu_WPS_8,
        &form.Menu_WPS_15, &form.Menu_WPS_24, &form.Menu_WPS_40, &form.Menu_WPS_NO_LIM})
    m->On_Click = [f, m] {
      m->Set_Checked(true);
      Apply_Settings(*f);
    };
  form.Menu_FM_RST.On_Click = [f] {
    FM_Reset_Req = 1;
    Apply_Settings(*f);
  };
  form.Menu_Options.On_Click = [f] { Menu_OptionsClick(*f); };
}
