/*
 * Connects the time base, vertical, trigger and view controls to the settings, and steps the time
 * base, zooms and ranges for other callers. Handlers change a control or global first, raise a
 * changed flag where one is needed, and then call Apply_Settings or Redraw_Request. The stepping
 * functions do neither: they move the selection, and the caller must apply or redraw. The time
 * base and zoom steps also return the factor between old and new value, 1.0 when nothing moved,
 * which a caller can use to keep its view in place.
 */
#include "main_window/panel/scope_controls.h"

#include <algorithm>
#include <array>
#include <span>

#include "acquisition/controls_to_settings.h"
#include "acquisition/sc_thread.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

// Index of the probe item to return to when a channel leaves x1; one for each channel.
int32_t Probe_Memory_A1 = 2, Probe_Memory_A2 = 2;

namespace {

constexpr int Probe_x1 = 1;                  // index of "x1" among a channel's probe items
constexpr int Probe_User_2 = 6;              // the second user probe
constexpr int Trig_Src_A2 = 1;               // "A2" in the trigger source list
// FFT_Zoom is an index into this list and FFT_Zoom_Value the entry itself; Step_FFT_Zoom writes
// both together.
constexpr std::array<int32_t, 9> FFT_Zoom_Values{1, 2, 5, 10, 20, 50, 100, 200, 500};
// Entry i belongs to item i of IQ_Zoom_Items, so the two lists must keep the same order and
// length.
constexpr std::array<int32_t, 5> IQ_Zoom_Values{1, 2, 5, 10, 20};

using Probe_Items = std::array<ctl::Menu_Item*, 7>;

void Toggle(ctl::Menu_Item& item) { item.Set_Checked(!item.Checked()); }

// Index of the checked item, or -1.
int Checked_Index(std::span<ctl::Menu_Item* const> items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]->Checked()) return static_cast<int>(i);
  return -1;
}

// One step along a 1-2-5 list: 2.5 between a 2 and a 5 of any decade, else 2.
double One_Two_Five_Ratio(int32_t a, int32_t b) {
  // Doubling and multiplying by five avoids division: 20 and 50 give 100 == 100, so 2.5; 5 and 10
  // give 20 against 25, so 2. Taking the larger first makes the result the same in both
  // directions.
  const int32_t hi = std::max(a, b), lo = std::min(a, b);
  return lo > 0 && hi * 2 == lo * 5 ? 2.5 : 2.0;
}

// Switches a channel between x1 and its last other probe. With item 4 checked, the first call
// stores 4 and checks x1, and the next call checks item 4 again. The items are expected to act as
// a radio group, as the previous one is not unchecked here.
void Toggle_Probe(Probe_Items items, int32_t& memory, bool only_to_x1) {
  if (!items[Probe_x1]->Checked()) {
    const int checked = Checked_Index(items);
    // With no item checked the memory keeps its earlier value.
    if (checked >= 0) memory = checked;
    items[Probe_x1]->Set_Checked(true);
    return;
  }
  // With only_to_x1 a channel already at x1 stays there, so repeated calls do not switch back.
  if (only_to_x1) return;
  // Indices 0 and 2 to 5 are restored as they are; whatever else the memory holds, 6 included,
  // leads to the second user probe. Index 1 is x1 itself and would make the toggle do nothing.
  const bool known = memory == 0 || (memory >= 2 && memory <= 5);
  items[known ? memory : Probe_User_2]->Set_Checked(true);
}

// --- time base -------------------------------------------------------------------------------

// The leading digit of time/div button i: the list runs 1000, 500, 200, 100, 50, 20, ...
int32_t Time_Div_Mantissa(int i) {
  // The pattern repeats every three buttons: i = 4 gives 4 % 3 = 1, so 5, which fits the 50 at
  // that place in the list.
  constexpr int32_t pattern[3] = {1, 5, 2};
  return pattern[i % 3];
}

// Moves the pressed time/div button by one place; +1 goes down the list to a smaller time per
// division. From 500 to 200 the mantissas 5 and 2 give 2.5. With no button down, or at the end of
// the list, nothing changes and the result is 1.0.
double Step_Time_Base(TMFrm& f, int direction) {
  const auto buttons = f.Time_Div_Buttons();
  const auto down = std::find_if(buttons.begin(), buttons.end(),
                                 [](const ctl::Speed_Button* b) { return b->Down(); });
  if (down == buttons.end()) return 1.0;
  const int from = static_cast<int>(down - buttons.begin());
  const int to = from + direction;
  if (to < 0 || to >= static_cast<int>(buttons.size())) return 1.0;
  buttons[to]->Set_Down(true);
  // Mantissas are enough, because neighbours lie at most one decade apart: 100 to 50 compares 1
  // with 5 and gives 2, the true ratio.
  return One_Two_Five_Ratio(Time_Div_Mantissa(from), Time_Div_Mantissa(to));
}

// --- zooms and ranges ------------------------------------------------------------------------

double Step_FFT_Zoom(int direction) {
  const int last = static_cast<int>(FFT_Zoom_Values.size()) - 1;
  // The stored index is clamped before use, so a value out of range cannot index past the list.
  const int from = std::clamp(FFT_Zoom, 0, last);
  // At the last entry, 500, a further step in gives to == from, and the ratio is 1.0.
  const int to = std::clamp(from + direction, 0, last);
  FFT_Zoom = to;
  FFT_Zoom_Value = FFT_Zoom_Values[to];
  return to != from ? One_Two_Five_Ratio(FFT_Zoom_Values[from], FFT_Zoom_Values[to]) : 1.0;
}

std::array<ctl::Menu_Item*, 5> IQ_Zoom_Items(TMFrm& f) {
  return {&f.Menu_IQ_Zoom_1, &f.Menu_IQ_Zoom_2, &f.Menu_IQ_Zoom_5, &f.Menu_IQ_Zoom_10,
          &f.Menu_IQ_Zoom_20};
}

// Checks the neighbour of the checked radio item; returns the indices moved between (from
// equals to when nothing moved). With none checked the walk starts at the first item.
std::pair<int, int> Step_Radio(std::span<ctl::Menu_Item* const> items, int direction) {
  // Checked_Index gives -1 when none is checked; max turns that into 0, so a step forward then
  // checks the second item.
  const int from = std::max(Checked_Index(items), 0);
  const int to = std::clamp(from + direction, 0, static_cast<int>(items.size()) - 1);
  if (to != from) items[to]->Set_Checked(true);
  return {from, to};
}

double Step_IQ_Zoom(TMFrm& f, int direction) {
  const auto items = IQ_Zoom_Items(f);
  const auto [from, to] = Step_Radio(items, direction);
  // Written even when the step did not move, which brings the value back in line with the menu.
  IQ_Zoom_Value = IQ_Zoom_Values[to];
  return to != from ? One_Two_Five_Ratio(IQ_Zoom_Values[from], IQ_Zoom_Values[to]) : 1.0;
}

std::array<ctl::Menu_Item*, 6> NA_Amp_Items(TMFrm& f) {
  return {&f.Menu_NA_Amp_Range0, &f.Menu_NA_Amp_Range1, &f.Menu_NA_Amp_Range2,
          &f.Menu_NA_Amp_Range3, &f.Menu_NA_Amp_Range4, &f.Menu_NA_Amp_Range5};
}
std::array<ctl::Menu_Item*, 11> AA_Imp_Items(TMFrm& f) {
  return {&f.Menu_AA_Imp_Range0, &f.Menu_AA_Imp_Range1, &f.Menu_AA_Imp_Range2,
          &f.Menu_AA_Imp_Range3, &f.Menu_AA_Imp_Range4, &f.Menu_AA_Imp_Range5,
          &f.Menu_AA_Imp_Range6, &f.Menu_AA_Imp_Range7, &f.Menu_AA_Imp_Range8,
          &f.Menu_AA_Imp_Range9, &f.Menu_AA_Imp_Range10};
}
std::array<ctl::Menu_Item*, 5> AA_SWR_Items(TMFrm& f) {
  return {&f.Menu_AA_SWR_Range0, &f.Menu_AA_SWR_Range1, &f.Menu_AA_SWR_Range2,
          &f.Menu_AA_SWR_Range3, &f.Menu_AA_SWR_Range4};
}
std::array<ctl::Menu_Item*, 3> AA_Q_Items(TMFrm& f) {
  return {&f.Menu_AA_Q_Range0, &f.Menu_AA_Q_Range1, &f.Menu_AA_Q_Range2};
}

// --- handlers --------------------------------------------------------------------------------

void Trig_Src_Change(TMFrm& f) {
  int index = f.ComboBox_Trig_Src.Item_Index();
  // With both type bits clear, A2 cannot be chosen: the list goes back to its first entry, and
  // Trig_Src receives that corrected index.
  if (!Type_Bit1 && !Type_Bit0 && index == Trig_Src_A2) {
    index = 0;
    f.ComboBox_Trig_Src.Set_Item_Index(0);
  }
  Trig_Src = index;
  Trig_Changed = 1;
  Apply_Settings(f);
}

// A combo whose list closed is hidden and shown again at once (the list leaves no trace).
void Refresh_After_Close_Up(ctl::Combo_Box& combo) {
  combo.Set_Visible(false);
  combo.Set_Visible(true);
}

void Volts_Div_Caption_A1(TMFrm& f) {
  // While the analyser item is checked the click is ignored, so the probe stays as it is.
  if (f.Menu_AA.Checked()) return;
  Toggle_Probe_A1(f, false);
  A1_Range_Changed = 1;
  Apply_Settings(f);
}

void Volts_Div_Caption_A2(TMFrm& f) {
  // Generator_Into_A2 puts the probe at x1, and this check keeps the caption from switching it
  // away while the generator is shown in A2.
  if (f.Menu_CH_GEN.Checked()) return;
  Toggle_Probe_A2(f, false);
  A2_Range_Changed = 1;
  Apply_Settings(f);
}

void Generator_Into_A2(TMFrm& f) {
  Toggle(f.Menu_CH_GEN);
  // Only switching on changes the probe; switching off leaves it at x1.
  if (f.Menu_CH_GEN.Checked()) f.Menu_A2_x1.Set_Checked(true);
  Apply_Settings(f);
}

// Cursors and double cursors exclude each other; both may be off.
void Toggle_Cursors(TMFrm& f, ctl::Menu_Item& item, ctl::Menu_Item& other) {
  Toggle(item);
  // The other item is cleared only when this one goes on, so a second click on the same item
  // leaves both off.
  if (item.Checked()) other.Set_Checked(false);
  Redraw_Request(f);
}

void Attach_Time_And_Vertical(TMFrm& form) {
  TMFrm* f = &form;
  const auto apply = [f] { Apply_Settings(*f); };
  for (ctl::Speed_Button* b : form.Time_Div_Buttons()) b->On_Click = apply;
  form.SpeedButton_Strobo.On_Click = [f] {
    Strobo_Mode = 1;
    Apply_Settings(*f);
  };
  for (ctl::Speed_Button* b : form.Volts_Div_Buttons_A1())
    b->On_Click = [f] {
      // The flag goes up before the call, so that Apply_Settings already sees the range as
      // changed.
      A1_Range_Changed = 1;
      Apply_Settings(*f);
    };
  for (ctl::Speed_Button* b : form.Volts_Div_Buttons_A2())
    b->On_Click = [f] {
      A2_Range_Changed = 1;
      Apply_Settings(*f);
    };
  // These apply without marking the channel's range as changed.
  for (ctl::Speed_Button* b : {&form.SpeedButton_BW_A1, &form.SpeedButton_AC_A1,
                               &form.SpeedButton_BW_A2, &form.SpeedButton_AC_A2})
    b->On_Click = apply;
  form.SpeedButton_VoltsDiv_A1.On_Click = [f] { Volts_Div_Caption_A1(*f); };
  form.SpeedButton_VoltsDiv_A2.On_Click = [f] { Volts_Div_Caption_A2(*f); };
}

void Attach_Trigger(TMFrm& form) {
  TMFrm* f = &form;
  const auto apply = [f] { Apply_Settings(*f); };
  form.SpeedButton_Trig_On.On_Click = apply;
  form.SpeedButton_Auto.On_Click = apply;
  // Edge and TPLUS raise Trig_Changed, unlike the two buttons above, which only apply.
  for (ctl::Speed_Button* b : {&form.SpeedButton_TrigEdge, &form.SpeedButton_TPLUS})
    b->On_Click = [f] {
      Trig_Changed = 1;
      Apply_Settings(*f);
    };
  form.ComboBox_Trig_Src.On_Change = [f] { Trig_Src_Change(*f); };
  form.ComboBox_Trig_Src.On_Close_Up = [f] { Refresh_After_Close_Up(f->ComboBox_Trig_Src); };
}

void Attach_View_Menu(TMFrm& form) {
  TMFrm* f = &form;
  for (ctl::Menu_Item* m : {&form.Menu_CH_A1, &form.Menu_CH_A2, &form.Menu_CH_D1, &form.Menu_CH_D2,
                            &form.Menu_CH_D3, &form.Menu_CH_D4, &form.Menu_Lenta})
    m->On_Click = [f, m] {
      Toggle(*m);
      Apply_Settings(*f);
    };
  form.Menu_CH_GEN.On_Click = [f] { Generator_Into_A2(*f); };
  form.Menu_Markers_1.On_Click = [f] { Toggle_Cursors(*f, f->Menu_Markers_1, f->Menu_Markers_2); };
  form.Menu_Markers_2.On_Click = [f] { Toggle_Cursors(*f, f->Menu_Markers_2, f->Menu_Markers_1); };
  // These items affect only the drawing, so a redraw is enough and the settings are not applied.
  for (ctl::Menu_Item* m :
       {&form.Menu_Measure, &form.Menu_Grid, &form.Menu_TrigPosL, &form.Menu_Smpl_Info,
        &form.Menu_Extra_Info, &form.Menu_Trig_T, &form.Menu_USB_Stat, &form.Menu_ETS_Stat,
        &form.Menu_BG_View, &form.Menu_On_Top})
    m->On_Click = [f, m] {
      Toggle(*m);
      Redraw_Request(*f);
    };
  for (ctl::Menu_Item* m : {&form.Menu_Dots, &form.Menu_Vectors, &form.Menu_Sinxx})
    m->On_Click = [f, m] {
      // Set rather than toggled: a click on the drawing mode already in use leaves it checked.
      m->Set_Checked(true);
      Redraw_Request(*f);
    };
  // The next frame draws with or without persistence.
  form.Menu_Persistence.On_Click = [f] { Toggle(f->Menu_Persistence); };
  form.ScrollBar_X_POS.On_Scroll = [f](ctl::Scroll_Code, int& position) {
    // The new position is stored in the bar first, so that the redraw reads it and not the old
    // one.
    f->ScrollBar_X_POS.Set_Position(position);
    Redraw_Request(*f);
  };
}

}  // namespace

void Toggle_Probe_A1(TMFrm& form, bool only_to_x1) {
  Toggle_Probe(form.Probe_Items_A1(), Probe_Memory_A1, only_to_x1);
}

void Toggle_Probe_A2(TMFrm& form, bool only_to_x1) {
  Toggle_Probe(form.Probe_Items_A2(), Probe_Memory_A2, only_to_x1);
}

// The button list runs from long to short times, so slower is a step toward its start.
double Time_Base_Slower(TMFrm& form) { return Step_Time_Base(form, -1); }
double Time_Base_Faster(TMFrm& form) { return Step_Time_Base(form, +1); }
double FFT_Zoom_In(TMFrm&) { return Step_FFT_Zoom(+1); }
double FFT_Zoom_Out(TMFrm&) { return Step_FFT_Zoom(-1); }
double IQ_Zoom_In(TMFrm& form) { return Step_IQ_Zoom(form, +1); }
double IQ_Zoom_Out(TMFrm& form) { return Step_IQ_Zoom(form, -1); }
// The range steps stop at both ends without wrapping round. The temporary item array lives until
// the call has finished, so the span into it stays valid.
void NA_Amp_Range_Next(TMFrm& form) { Step_Radio(NA_Amp_Items(form), +1); }
void NA_Amp_Range_Prev(TMFrm& form) { Step_Radio(NA_Amp_Items(form), -1); }
void AA_Imp_Range_Next(TMFrm& form) { Step_Radio(AA_Imp_Items(form), +1); }
void AA_Imp_Range_Prev(TMFrm& form) { Step_Radio(AA_Imp_Items(form), -1); }
void AA_SWR_Range_Next(TMFrm& form) { Step_Radio(AA_SWR_Items(form), +1); }
void AA_SWR_Range_Prev(TMFrm& form) { Step_Radio(AA_SWR_Items(form), -1); }
void AA_Q_Range_Next(TMFrm& form) { Step_Radio(AA_Q_Items(form), +1); }
void AA_Q_Range_Prev(TMFrm& form) { Step_Radio(AA_Q_Items(form), -1); }

void Attach_Scope_Control_Handlers(TMFrm& form) {
  // Attaching again also forgets the probes remembered so far.
  Probe_Memory_A1 = 2;
  Probe_Memory_A2 = 2;
  Attach_Time_And_Vertical(form);
  Attach_Trigger(form);
  Attach_View_Menu(form);
}
