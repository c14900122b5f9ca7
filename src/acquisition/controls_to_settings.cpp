#include "acquisition/controls_to_settings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "acquisition/controls_to_settings_stages.h"
#include "platform/int_convert.h"
#include "window_state/colors.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

uint8_t Strobo_Mode, A1_Range_Changed, A2_Range_Changed;

uint8_t NA_AA_Mode;
int32_t NA_Amp_Div = 10;
double AA_SWR_Scale = 8, AA_Q_Scale = 80, AA_Imp_Scale = 80, AA_R0 = 50;

int64_t Time_Per_Div = 1000000;
uint8_t Recorder_Allowed;
int32_t Record_Length = 5000;

double A1_Sens_uV = 1000000, A2_Sens_uV = 1000000;
double A1_Probe_Factor = 1, A2_Probe_Factor = 1;
int64_t Dig_Thresh_D1_D3, Dig_Thresh_D4;

int32_t Trig_Band;
uint8_t Lenta_Mode;
int32_t Draw_Mode = 1;

int64_t Gen_Freq, Gen_Sweep_Span, Gen_Period, Gen_Pulse_Width, Gen_TF_Value;
int32_t Gen_Ampl_mVpp;

int64_t Phase_Increment(double hz) { return Trunc_Saturate(hz * Phase_Per_Hz + 0.5); }

namespace {

// The value of the first checked item of a chain, or `otherwise` when none is checked.
template <class T>
T First_Checked(std::initializer_list<std::pair<const ctl::Menu_Item*, T>> chain, T otherwise) {
  for (const auto& [item, value] : chain)
    if (item->Checked()) return value;
  return otherwise;
}

}  // namespace

void Controls_To_Settings(TMFrm& form) {
  Pass_State s;
  Stage_Modes(form, s);
  Stage_Time_Base(form, s);
  Stage_Record(form, s);
  Stage_Vertical(form, s);
  Stage_Trigger(form, s);
  Stage_Generator(form, s);
  Publish_Worker_Snapshot();
}

void Stage_Modes(TMFrm& f, Pass_State& s) {
  f.Set_Style(f.Menu_On_Top.Checked() ? ctl::Form_Style::Stay_On_Top : ctl::Form_Style::Normal);
  NA_AA_Mode = f.Menu_NA.Checked() || f.Menu_AA.Checked();

  NA_Amp_Div = First_Checked<int32_t>({{&f.Menu_NA_Amp_Range0, 0},
                                       {&f.Menu_NA_Amp_Range1, 1},
                                       {&f.Menu_NA_Amp_Range2, 2},
                                       {&f.Menu_NA_Amp_Range3, 5},
                                       {&f.Menu_NA_Amp_Range4, 10}},
                                      15);
  AA_SWR_Scale = First_Checked<double>({{&f.Menu_AA_SWR_Range0, 0.08},
                                        {&f.Menu_AA_SWR_Range1, 2},
                                        {&f.Menu_AA_SWR_Range2, 8},
                                        {&f.Menu_AA_SWR_Range3, 24}},
                                       80);
  AA_Q_Scale = First_Checked<double>({{&f.Menu_AA_Q_Range0, 80}, {&f.Menu_AA_Q_Range1, 240}}, 800);
  AA_Imp_Scale = First_Checked<double>({{&f.Menu_AA_Imp_Range0, 0.08},
                                        {&f.Menu_AA_Imp_Range1, 0.24},
                                        {&f.Menu_AA_Imp_Range2, 0.8},
                                        {&f.Menu_AA_Imp_Range3, 2.4},
                                        {&f.Menu_AA_Imp_Range4, 8},
                                        {&f.Menu_AA_Imp_Range5, 24},
                                        {&f.Menu_AA_Imp_Range6, 80},
                                        {&f.Menu_AA_Imp_Range7, 240},
                                        {&f.Menu_AA_Imp_Range8, 800},
                                        {&f.Menu_AA_Imp_Range9, 2400}},
                                       8000);
  AA_R0 = First_Checked<double>({{&f.Menu_AA_R25, 25},
                                 {&f.Menu_AA_R50, 50},
                                 {&f.Menu_AA_R75, 75},
                                 {&f.Menu_AA_R100, 100}},
                                AA_R0_Var * 0.1);

  s.analyser_run = NA_AA_Mode || (f.SpeedButton_Sweep.Down() && f.SpeedButton_GenOn.Down());
  s.sweep_view = f.SpeedButton_Sweep.Down() && (NA_AA_Mode || f.SpeedButton_GenOn.Down());
  s.trig_active = f.SpeedButton_Trig_On.Down() && !s.analyser_run;
  // A source index from a settings file that names no channel is taken as A1.
  s.trig_src = Trig_Src >= 0 && Trig_Src <= 5 ? Trig_Src : 0;
  s.peak_or_average = f.Menu_SmplPeakDet.Checked() || f.Menu_Smpl_Hi_Res.Checked();

  f.SpeedButton_Trig_On.Set_Enabled(!s.analyser_run);

  // The analysers sweep at 0.2 s/div and slower: the faster time bases are locked out.
  const auto time_buttons = f.Time_Div_Buttons();
  const bool lock_fast = NA_AA_Mode && !Debug_Mode;
  if (lock_fast &&
      std::any_of(time_buttons.begin() + Time_Index_02mS, time_buttons.end(),
                  [](const ctl::Speed_Button* b) { return b->Down(); }))
    f.SpeedButton_200mS.Set_Down(true);
  for (auto b = time_buttons.begin() + Time_Index_02mS; b != time_buttons.end(); ++b)
    (*b)->Set_Enabled(!lock_fast);

  f.SpeedButton_AC_A1.Set_Enabled(!(NA_AA_Mode || Type_Mini));
  f.SpeedButton_BW_A1.Set_Enabled(!(NA_AA_Mode && !Debug_Mode));
  for (ctl::Menu_Item* item : f.Probe_Items_A1()) item->Set_Enabled(!f.Menu_AA.Checked());

  f.Panel_Color_A1.Set_Color(f.Menu_CH_A1.Checked() ? Color_CH_A1 : ctl::Button_Face_Color);
  f.Panel_Color_A2.Set_Color(f.Menu_CH_A2.Checked() ? Color_CH_A2 : ctl::Button_Face_Color);
  // Channel colours A1, A2, D1..D4 are the first six entries of the table.
  f.Panel_Color_Trig.Set_Color(s.trig_active ? Screen_Colors[s.trig_src] : ctl::Button_Face_Color);
}
