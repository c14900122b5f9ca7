/*
 * Moves the trigger settings between the globals and the dialog's controls. FormShow loads the
 * globals into the controls; after that a user's change ends in Changed, which runs TrigSet_Apply
 * (controls to globals, and what is enabled), then TrigSet_Update_Labels (the texts), then
 * Apply_Settings. The order matters, because the labels read the globals and enabled states that
 * the copy has just written. Loading is the shared guard: while it is set, the handlers and
 * TrigSet_Apply return at once, so controls moved by code do not start another round.
 */
#include "main_window/dialogs/trigset.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/services.h"
#include "display/services.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

TForm_TrigSet* Form_TrigSet = nullptr;

namespace {

bool Ru() { return Lang_Russian != 0; }

// The condition buttons' group and modes: the rising and the falling button of each pair.
struct Condition {
  // Pointers to members let one constant table serve whichever form instance is passed in.
  ctl::Speed_Button TForm_TrigSet::*rise;
  ctl::Speed_Button TForm_TrigSet::*fall;
  int32_t mode;
  const char* english;
  const char* russian;
};
// The order must match Label_Conditions, since Build and FormShow index both with the same i. The
// mode values are what Trig_Mode stores; 0 is left for "no condition button down".
constexpr Condition Conditions[] = {
    {&TForm_TrigSet::SpeedButton_Rise_Pul, &TForm_TrigSet::SpeedButton_Fall_Pul, 1, "Pulse",
     "Импульс"},
    {&TForm_TrigSet::SpeedButton_Rise_Per, &TForm_TrigSet::SpeedButton_Fall_Per, 2, "Period",
     "Период"},
    {&TForm_TrigSet::SpeedButton_Rise_Runt, &TForm_TrigSet::SpeedButton_Fall_Runt, 3, "Runt", "Рант"},
    {&TForm_TrigSet::SpeedButton_Rise_Slew, &TForm_TrigSet::SpeedButton_Fall_Slew, 4, "Slew",
     "Перепад"},
    {&TForm_TrigSet::SpeedButton_Extra_Rise, &TForm_TrigSet::SpeedButton_Extra_Fall, 5, "N / T",
     "N / T"},
    {&TForm_TrigSet::SpeedButton_Extra2_Rise, &TForm_TrigSet::SpeedButton_Extra2_Fall, 6, "N / En",
     "N / En"},
    // The video line: the negative sync counts as the falling variant.
    {&TForm_TrigSet::SpeedButton_Video_Inv, &TForm_TrigSet::SpeedButton_Video, 10, "Video",
     "Видео"},
};
constexpr int Condition_Group = 1, T_Group = 2, Same_Lev_Group = 3;

constexpr const char* Level_Names[6] = {"A1", "A2", "D1", "D2", "D3", "D4"};

// Mode 10 counts video lines, and a PAL/SECAM frame has 625 of them.
int32_t Extra_N_Limit(int32_t mode) { return mode == 10 ? 625 : 1000; }

// Whether some level box takes part in the pattern (not unchecked, and enabled).
bool Pattern_Defined(TForm_TrigSet& f) {
  // The current trigger source's own box is disabled by TrigSet_Apply, so the answer is right only
  // after that step has run for the current source.
  for (ctl::Check_Box* b : f.Level_Boxes())
    if (b->State() != ctl::Check_State::Unchecked && b->Enabled()) return true;
  return false;
}

std::string Time_Text(int64_t ns) { return Format_Value_Unit(static_cast<double>(ns), 0, Trig_Tmult + 4, false); }

// Ten entries, "Off" and nine values, so the item index is the stored setting, 0..9. The same
// index reads differently in the two lists: 3 is "3 Div" of pre-trigger but "1 Div" of noise
// reject.
std::vector<std::string> Division_Items(bool ru, bool noise_reject) {
  static constexpr const char* pre[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static constexpr const char* nr[] = {"0.1", "0.2", "0.5", "1", "1.5", "2", "2.5", "3", "3.5"};
  std::vector<std::string> items{ru ? "Выкл." : "Off"};
  for (const char* v : noise_reject ? nr : pre) items.push_back(std::string(v) + (ru ? " дел" : " Div"));
  return items;
}

}  // namespace

std::array<ctl::Check_Box*, 6> TForm_TrigSet::Level_Boxes() {
  return {&CheckBox_LevA1, &CheckBox_LevA2, &CheckBox_LevD1, &CheckBox_LevD2, &CheckBox_LevD3, &CheckBox_LevD4};
}

std::array<ctl::Speed_Button*, 6> TForm_TrigSet::T_Buttons() {
  return {&SpeedButton_T10uS, &SpeedButton_T100uS, &SpeedButton_T1mS,
          &SpeedButton_T10mS, &SpeedButton_T100mS, &SpeedButton_T1S};
}

TForm_TrigSet::TForm_TrigSet() : ctl::Form("Form_TrigSet") {
  Set_Caption("Trigger Settings");
  Set_Client_Size(560, 500);
  Build();
  On_Show = [this] { FormShow(); };
}

// Runs once, from the constructor. The texts that depend on the language are only provisional
// here; FormShow sets them again on each showing.
void TForm_TrigSet::Build() {
  auto place = ctl::Place;
  place(RadioGroup_PreTrig, *this, 8, 8, 150, 176);
  place(RadioGroup_NR, *this, 166, 8, 190, 176);
  for (ctl::Radio_Group* g : {&RadioGroup_PreTrig, &RadioGroup_NR}) g->Columns = 2;
  RadioGroup_PreTrig.Set_Items(Division_Items(false, false));
  RadioGroup_NR.Set_Items(Division_Items(false, true));

  place(GroupBox_DCH, *this, 364, 8, 188, 176);
  place(Label_Lev_D123, GroupBox_DCH, 10, 22, 170, 16);
  place(ScrollBar_Lev_D123, GroupBox_DCH, 10, 42, 130, 17);
  place(Label_Lev_D4, GroupBox_DCH, 10, 74, 130, 16);  // beside the "=" button
  place(ScrollBar_Lev_D4, GroupBox_DCH, 10, 94, 130, 17);
  place(SpeedButton_Same_Lev, GroupBox_DCH, 148, 42, 30, 69);
  SpeedButton_Same_Lev.Set_Caption("=");
  // Alone in its group and allowed to be up, the button works as an on/off switch.
  SpeedButton_Same_Lev.Set_Group_Index(Same_Lev_Group);
  SpeedButton_Same_Lev.Set_Allow_All_Up(true);
  for (ctl::Scroll_Bar* s : {&ScrollBar_Lev_D123, &ScrollBar_Lev_D4}) {
    s->Set_Params(0, 0, 1300);
    s->Large_Change = 10;
  }

  place(GroupBox_TP, *this, 8, 192, 544, 262);
  for (size_t i = 0; i < std::size(Conditions); ++i) {
    const int x = 10 + static_cast<int>(i) * 76;
    place(Label_Conditions[i], GroupBox_TP, x, 18, 70, 16);
    ctl::Speed_Button& rise = this->*Conditions[i].rise;
    ctl::Speed_Button& fall = this->*Conditions[i].fall;
    place(rise, GroupBox_TP, x, 36, 34, 24);
    place(fall, GroupBox_TP, x + 34, 36, 34, 24);
    rise.Set_Caption("\u2191");
    fall.Set_Caption("\u2193");
    for (ctl::Speed_Button* b : {&rise, &fall}) {
      b->Set_Group_Index(Condition_Group);
      b->Set_Allow_All_Up(true);
    }
    const bool video = Conditions[i].mode == 10;
    // Both buttons of a pair share this handler, because TrigSet_Apply finds out by itself which
    // one is down. Video_Selected has to be set before Changed, which uses it up. The video pair
    // passes false, so it does not raise Trig_Changed; the other pairs do.
    rise.On_Click = [this, video] {
      if (video && !Loading) Video_Selected = true;
      Changed(!video);
    };
    fall.On_Click = rise.On_Click;
  }
  place(Label_Trig_Mode, GroupBox_TP, 10, 66, 520, 16);
  place(CheckBox_Trig_T_Mode, GroupBox_TP, 10, 86, 520, 20);
  // Three states for three T modes: checked is inside the interval (1), grayed is outside it (2),
  // unchecked ignores T (0).
  CheckBox_Trig_T_Mode.Allow_Grayed = true;
  static constexpr const char* t_captions[] = {"10 uS", "0.1 mS", "1 mS", "10 mS", "0.1 S", "1 S"};
  const auto t_buttons = T_Buttons();
  for (size_t i = 0; i < t_buttons.size(); ++i) {
    place(*t_buttons[i], GroupBox_TP, 10 + static_cast<int>(i) * 64, 110, 60, 22);
    t_buttons[i]->Set_Caption(t_captions[i]);
    t_buttons[i]->Set_Group_Index(T_Group);
    t_buttons[i]->On_Click = [this] { Changed(true); };
  }
  place(ScrollBar_Trig_Tmin, GroupBox_TP, 10, 140, 255, 17);
  place(ScrollBar_Trig_Tmax, GroupBox_TP, 275, 140, 255, 17);
  // The two ranges are offset by one, so Tmin + 1 and Tmax - 1 in the handlers below stay within
  // the other bar's limits.
  ScrollBar_Trig_Tmin.Set_Params(0, 0, 1999);
  ScrollBar_Trig_Tmax.Set_Params(1, 1, 2000);
  const auto boxes = Level_Boxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    place(*boxes[i], GroupBox_TP, 10 + static_cast<int>(i) * 86, 166, 80, 20);
    // Three states again: checked asks for level 1, grayed for level 0, and unchecked leaves the
    // channel out of the pattern.
    boxes[i]->Allow_Grayed = true;
    boxes[i]->Set_Caption(Level_Names[i]);
    boxes[i]->On_Click = [this] { Changed(true); };
  }
  place(Label_Lev, GroupBox_TP, 10, 190, 520, 16);
  place(ScrollBar_Trig_Extra_N, GroupBox_TP, 10, 214, 255, 17);
  place(Label_Trig_Extra_N, GroupBox_TP, 275, 214, 260, 16);
  ScrollBar_Trig_Extra_N.Set_Params(1, 1, 1000);

  place(Button_OK, *this, 384, 466, 80, 25);
  place(Button_Cancel, *this, 472, 466, 80, 25);
  ctl::Make_Dialog_Buttons(Button_OK, Button_Cancel);

  RadioGroup_PreTrig.On_Click = [this] { Changed(false); };
  RadioGroup_NR.On_Click = [this] { Changed(false); };
  ScrollBar_Lev_D123.On_Change = [this] {
    if (Loading) return;
    if (SpeedButton_Same_Lev.Down()) {
      // The guard keeps the other bar's own handler from answering this move and running Changed a
      // second time. The D4 handler does the same in the other direction.
      Loading = true;
      ScrollBar_Lev_D4.Set_Position(ScrollBar_Lev_D123.Position());
      Loading = false;
    }
    Changed(false);
  };
  ScrollBar_Lev_D4.On_Change = [this] {
    if (Loading) return;
    if (SpeedButton_Same_Lev.Down()) {
      Loading = true;
      ScrollBar_Lev_D123.Set_Position(ScrollBar_Lev_D4.Position());
      Loading = false;
    }
    Changed(false);
  };
  SpeedButton_Same_Lev.On_Click = [this] {
    if (Loading) return;
    Loading = true;
    // When the levels are joined, D1 - D3 wins and D4 jumps to it.
    ScrollBar_Lev_D4.Set_Position(ScrollBar_Lev_D123.Position());
    Loading = false;
    Changed(false);
  };
  CheckBox_Trig_T_Mode.On_Click = [this] { Changed(true); };
  ScrollBar_Trig_Tmin.On_Change = [this] {
    if (Loading) return;
    // Keeps Tmin < Tmax by pushing the other bar: with Tmax at 300, moving Tmin to 500 sets Tmax
    // to 501.
    if (ScrollBar_Trig_Tmin.Position() >= ScrollBar_Trig_Tmax.Position()) {
      Loading = true;
      ScrollBar_Trig_Tmax.Set_Position(ScrollBar_Trig_Tmin.Position() + 1);
      Loading = false;
    }
    Changed(true);
  };
  ScrollBar_Trig_Tmax.On_Change = [this] {
    if (Loading) return;
    // The mirror case: with Tmin at 500, moving Tmax to 300 sets Tmin to 299.
    if (ScrollBar_Trig_Tmax.Position() <= ScrollBar_Trig_Tmin.Position()) {
      Loading = true;
      ScrollBar_Trig_Tmin.Set_Position(ScrollBar_Trig_Tmax.Position() - 1);
      Loading = false;
    }
    Changed(true);
  };
  ScrollBar_Trig_Extra_N.On_Change = [this] { Changed(true); };
}

void TForm_TrigSet::Changed(bool trig_changed) {
  if (Loading) return;
  // Raised before Apply_Settings runs, and only for the T+ conditions; the pre-trigger, noise
  // reject and threshold handlers pass false. Nothing in the dialog clears it.
  if (trig_changed) Trig_Changed = 1;
  TrigSet_Apply(*this);
  TrigSet_Update_Labels(*this);
  if (MFrm) Apply_Settings(*MFrm);
}

void TForm_TrigSet::FormShow() {
  Video_Selected = false;
  // Must stay set until the last control is loaded: a handler firing midway would copy a
  // half-loaded dialog over globals that have not been read yet.
  Loading = true;
  RadioGroup_PreTrig.Set_Item_Index(std::clamp<int32_t>(Trig_Pre, 0, 9));
  RadioGroup_NR.Set_Item_Index(std::clamp<int32_t>(Trig_Hyst, 0, 9));
  ScrollBar_Lev_D123.Set_Position(Trig_D123_Lev);
  ScrollBar_Lev_D4.Set_Position(Trig_D4_Lev);
  SpeedButton_Same_Lev.Set_Down(Trig_Same_Lev != 0);
  // The clamp protects the index into the six buttons; a stored value out of range selects the
  // nearest end.
  T_Buttons()[static_cast<size_t>(std::clamp<int32_t>(Trig_Tmult, 0, 5))]->Set_Down(true);
  CheckBox_Trig_T_Mode.Set_State(Trig_T_Mode == 1   ? ctl::Check_State::Checked
                                 : Trig_T_Mode == 2 ? ctl::Check_State::Grayed
                                                    : ctl::Check_State::Unchecked);
  ScrollBar_Trig_Tmin.Set_Position(Trig_Tmin);
  ScrollBar_Trig_Tmax.Set_Position(Trig_Tmax);
  const auto boxes = Level_Boxes();
  for (size_t k = 0; k < boxes.size(); ++k) {
    // The mask decides first: with its bit clear the box is unchecked, whatever the level bit
    // says. With it set, the level bit chooses between checked (1) and grayed (0).
    const uint32_t bit = 1u << k;
    ctl::Check_State s = (static_cast<uint32_t>(Trig_Levels) & bit) ? ctl::Check_State::Checked
                                                                     : ctl::Check_State::Grayed;
    if (!(static_cast<uint32_t>(Trig_Lev_Mask) & bit)) s = ctl::Check_State::Unchecked;
    boxes[k]->Set_State(s);
  }
  // The edge is not kept with the condition mode; it is read from the main window's edge button,
  // where down means falling, and TrigSet_Apply writes it back there.
  const bool falling = MFrm && MFrm->SpeedButton_TrigEdge.Down();
  bool any = false;
  for (const Condition& c : Conditions) {
    if (c.mode != Trig_Mode) continue;
    (this->*(falling ? c.fall : c.rise)).Set_Down(true);
    any = true;
  }
  // The dialog object keeps its buttons from the last showing, so when no condition matches they
  // have to be released one by one.
  if (!any)
    for (const Condition& c : Conditions) {
      (this->*c.rise).Set_Down(false);
      (this->*c.fall).Set_Down(false);
    }
  CheckBox_LevA2.Set_Visible(Type_Bit01 != 0);
  // Opens the widest range first; TrigSet_Apply below narrows it to 625 when the mode is video.
  ScrollBar_Trig_Extra_N.Set_Params(std::clamp<int32_t>(Trig_Extra_N, 1, 1000), 1, 1000);

  const bool ru = Ru();
  Set_Caption(ru ? "Установки синхронизации" : "Trigger Settings");
  RadioGroup_PreTrig.Set_Caption(ru ? "Длина предвыборки" : "Pre Trigger");
  RadioGroup_PreTrig.Set_Items(Division_Items(ru, false));
  RadioGroup_NR.Set_Caption(ru ? "Шумоподавл. / Двойной уровень" : "Noise Reject / Double Level");
  RadioGroup_NR.Set_Items(Division_Items(ru, true));
  GroupBox_DCH.Set_Caption(ru ? "Порог D1 - D4" : "D1 - D4 Threshold Level");
  GroupBox_TP.Set_Caption(ru ? "Дополнительные условия синхронизации (T+)"
                             : "Additional Trigger Conditions (T+)");
  for (size_t i = 0; i < std::size(Conditions); ++i)
    Label_Conditions[i].Set_Caption(ru ? Conditions[i].russian : Conditions[i].english);
  Button_Cancel.Set_Caption(ru ? "Отмена" : "Cancel");
  // Cleared before the two calls, because TrigSet_Apply does nothing while it is set. They bring
  // the enabled states and labels in line with the loaded values; Apply_Settings is not called
  // from here.
  Loading = false;
  TrigSet_Apply(*this);
  TrigSet_Update_Labels(*this);
}

void TrigSet_Apply(TForm_TrigSet& f) {
  if (f.Loading) return;
  // Held to the end, since the steps below write to the form's own controls. Their order counts:
  // the enabled states come before the pattern test, the video preset before the copy, and the
  // mode before the limits that depend on it.
  f.Loading = true;
  const bool digital = Trig_Src >= 2;
  const bool runt_or_slew = f.SpeedButton_Rise_Runt.Down() || f.SpeedButton_Fall_Runt.Down() ||
                            f.SpeedButton_Rise_Slew.Down() || f.SpeedButton_Fall_Slew.Down();
  f.Label_Trig_Mode.Set_Enabled(!(runt_or_slew && digital));
  for (ctl::Speed_Button* b : {&f.SpeedButton_Rise_Runt, &f.SpeedButton_Fall_Runt,
                               &f.SpeedButton_Rise_Slew, &f.SpeedButton_Fall_Slew})
    b->Set_Enabled(!digital);
  const auto boxes = f.Level_Boxes();
  // The trigger source cannot be a condition for itself. A disabled box keeps its state, which is
  // why Pattern_Defined and the En text test Enabled as well.
  for (size_t k = 0; k < boxes.size(); ++k) boxes[k]->Set_Enabled(Trig_Src != static_cast<int32_t>(k));

  // Choosing the video line starts it from a sensible noise reject and no pattern.
  if (f.Video_Selected && Trig_Mode != 10) {
    f.RadioGroup_NR.Set_Item_Index(1);
    for (ctl::Check_Box* b : boxes) b->Set_State(ctl::Check_State::Unchecked);
  }
  f.Video_Selected = false;

  // A negative index, with nothing chosen, is stored as 0, "Off".
  Trig_Pre = std::max(0, f.RadioGroup_PreTrig.Item_Index());
  Trig_Hyst = std::max(0, f.RadioGroup_NR.Item_Index());
  Trig_D123_Lev = f.ScrollBar_Lev_D123.Position();
  Trig_D4_Lev = f.ScrollBar_Lev_D4.Position();
  Trig_Same_Lev = f.SpeedButton_Same_Lev.Down() ? 1 : 0;
  const ctl::Check_State t_state = f.CheckBox_Trig_T_Mode.State();
  Trig_T_Mode = t_state == ctl::Check_State::Checked ? 1 : t_state == ctl::Check_State::Grayed ? 2 : 0;
  Trig_Tmin = f.ScrollBar_Trig_Tmin.Position();
  Trig_Tmax = f.ScrollBar_Trig_Tmax.Position();
  const auto t_buttons = f.T_Buttons();
  // With no range button down, Trig_Tmult keeps its former value.
  for (size_t i = 0; i < t_buttons.size(); ++i)
    if (t_buttons[i]->Down()) {
      Trig_Tmult = static_cast<int32_t>(i);
      break;
    }

  // The mask says which channels count and the levels say which of them must be 1: A1 checked and
  // D2 grayed give levels 1 and mask 9 (bits 0 and 3).
  int32_t levels = 0, mask = 0;
  for (size_t k = 0; k < boxes.size(); ++k) {
    if (boxes[k]->State() == ctl::Check_State::Checked) levels |= 1 << k;
    if (boxes[k]->State() != ctl::Check_State::Unchecked) mask |= 1 << k;
  }
  Trig_Levels = levels;
  Trig_Lev_Mask = mask;
  const bool pattern = Pattern_Defined(f);

  Trig_Mode = 0;
  bool falling = false;
  for (const Condition& c : Conditions) {
    if ((f.*c.rise).Down() || (f.*c.fall).Down()) {
      Trig_Mode = c.mode;
      falling = (f.*c.fall).Down();
      break;
    }
  }
  // Depends on the mode just found. An N of 800 becomes 625 on choosing video, and stays 625 when
  // a later mode widens the range to 1000 again.
  const int32_t limit = Extra_N_Limit(Trig_Mode);
  if (MFrm) MFrm->SpeedButton_TrigEdge.Set_Down(falling);

  Trig_Extra_N = std::clamp(f.ScrollBar_Trig_Extra_N.Position(), 1, limit);
  f.ScrollBar_Trig_Extra_N.Set_Params(Trig_Extra_N, 1, limit);

  // Modes 6 and 10 do not use T: one separates pulses by En, the other counts video lines.
  // Elsewhere the range buttons and bars also need a T mode other than "any".
  const bool t_box = Trig_Mode != 6 && Trig_Mode != 10;
  f.CheckBox_Trig_T_Mode.Set_Enabled(t_box);
  const bool t_on = t_box && Trig_T_Mode != 0;
  for (ctl::Speed_Button* b : t_buttons) b->Set_Enabled(t_on);
  f.ScrollBar_Trig_Tmin.Set_Enabled(t_on);
  f.ScrollBar_Trig_Tmax.Set_Enabled(t_on);

  // N has a meaning only if something delimits the count: T in mode 5, a defined pattern in mode
  // 6. The video line needs neither.
  const bool n_on = (Trig_Mode == 5 && Trig_T_Mode != 0) || (Trig_Mode == 6 && pattern) || Trig_Mode == 10;
  f.Label_Trig_Extra_N.Set_Enabled(n_on);
  f.ScrollBar_Trig_Extra_N.Set_Enabled(n_on);
  f.Loading = false;
}

std::string TrigSet_T_Caption() {
  const bool ru = Ru();
  if (Trig_Mode == 6 || Trig_Mode == 10)
    return ru ? "T - Неприменимо в данном режиме" : "T - Not applicable in this mode";
  if (Trig_T_Mode == 0) return ru ? "T не учитывается" : "T = any";
  const bool inside = Trig_T_Mode == 1;
  // One bar step is 5 ns times ten to the power Trig_Tmult, so the full 2000 steps equal the
  // button's caption: 2000 * 5 ns = 10 uS for the first. In the 1 mS range (Trig_Tmult 2), Tmin
  // 100 and Tmax 300 mean 50 uS and 150 uS.
  int64_t scale = 5;
  for (int i = 0; i < std::clamp<int32_t>(Trig_Tmult, 0, 5); ++i) scale *= 10;
  const int64_t t1 = int64_t{Trig_Tmin} * scale, t2 = int64_t{Trig_Tmax} * scale;
  // The floor in ns for the chosen mode: a limit at or below it no longer separates anything. For
  // the period, Tmax 2 in the first range is 10 ns, so "inside" can never be true and "outside"
  // always is.
  const int64_t t0 = Trig_Mode == 2 ? 10 : Trig_Mode == 4 ? 0 : 5;
  std::string suffix;
  if (t2 <= t0) {
    if (inside) suffix = ru ? " - невыполнимо" : " - never true";
    else suffix = ru ? " - всегда верно" : " - always true";
  }
  // One limit is enough when the lower one has no effect. For a pulse in the first range with Tmin
  // 1 and Tmax 40 (5 and 200 ns), "inside" becomes T < 200 ns, while "outside" keeps both limits;
  // only the slew mode shortens that to T >= Tmax.
  if (t2 <= t0 || (t1 <= t0 && (!inside || Trig_Mode == 4)))
    return (inside ? " T < " : " T >= ") + Time_Text(t2) + suffix;
  const char* range = inside ? (ru ? "T в интервале   " : "T inside   ")
                             : (ru ? "T вне интервала   " : "T outside   ");
  // The lower limit is not shown below the floor: Tmin 0 for a pulse outside the interval reads as
  // 5 ns.
  return range + Time_Text(std::max(t1, t0)) + " ... " + Time_Text(t2);
}

// Takes the mode, times and N from the globals but the level boxes from the controls, so it
// belongs after TrigSet_Apply, which settles both.
void TrigSet_Update_Labels(TForm_TrigSet& f) {
  const bool ru = Ru();
  f.Label_Lev_D123.Set_Caption("D1 - D3 = " + Format_Value_Unit(Trig_D123_Lev * 10000.0, 1, 8, false));
  f.Label_Lev_D4.Set_Caption("D4 = " + Format_Value_Unit(Trig_D4_Lev * 10000.0, 1, 8, false));

  const bool digital = Trig_Src >= 2;
  std::string mode;
  switch (Trig_Mode) {
    case 1: mode = ru ? "Синхронизация по длительности импульса" : "Pulse Time Trigger"; break;
    case 2: mode = ru ? "Синхронизация по периоду" : "Period Trigger"; break;
    case 3:
    case 4:
      if (digital) mode = ru ? "Неприменимо к цифровому каналу (T = 0)" : "Not applicable to D chanel (T = 0)";
      else if (Trig_Mode == 3) mode = ru ? "Синхронизация по длительности ранта" : "Runt Time Trigger";
      else mode = ru ? "Синхронизация по длительности перепада" : "Slew Time Trigger";
      break;
    case 5: mode = ru ? "По номеру импульса с разделением временем T" : "Pulse N Trigger (T separated)"; break;
    case 6: mode = ru ? "По номеру импульса с разделением сигналом En" : "Pulse N Trigger (En separated)"; break;
    case 10: mode = ru ? "По номеру строки видео PAL/SECAM/NTSC" : "Video Line Trigger (PAL/SECAM/NTSC)"; break;
    default: break;
  }
  f.Label_Trig_Mode.Set_Caption(mode);
  f.CheckBox_Trig_T_Mode.Set_Caption(TrigSet_T_Caption());

  const auto boxes = f.Level_Boxes();
  std::string pattern;
  for (size_t k = 0; k < boxes.size(); ++k) {
    const ctl::Check_State s = boxes[k]->State();
    const std::string name = Level_Names[k];
    boxes[k]->Set_Caption(s == ctl::Check_State::Checked  ? name + "=1"
                          : s == ctl::Check_State::Grayed ? name + "=0"
                                                          : name);
    // Same test as in Pattern_Defined, so the text lists just the channels that make the pattern
    // defined. A1 checked and D2 grayed read "En = A1 && ~D2"; an empty pattern reads "En = 1".
    if (s == ctl::Check_State::Unchecked || !boxes[k]->Enabled()) continue;
    if (!pattern.empty()) pattern += " && ";
    pattern += (s == ctl::Check_State::Checked ? "" : "~") + name;
  }
  f.Label_Lev.Set_Caption("En = " + (pattern.empty() ? std::string("1") : pattern));

  const std::string n = std::to_string(Trig_Extra_N);
  std::string extra;
  switch (Trig_Mode) {
    case 5:
      extra = Trig_T_Mode != 0 ? "N = " + n
                               : std::string("N = 1 ") + (ru ? "(Всегда верно. Задайте T)"
                                                             : "(Always true. T should be defined)");
      break;
    case 6:
      extra = Pattern_Defined(f) ? "N = " + n
                                 : std::string("N = ... ") + (ru ? "(Никогда не верно. Задайте En)"
                                                                 : "(Never true. En should be defined)");
      break;
    case 10:
      extra = (ru ? "Номер строки видеосигнала = " : "Video Line = ") + n;
      // An NTSC frame has 525 lines, so higher numbers also get their place counted on into the
      // next frame: 530 is shown with NTSC 5.
      if (Trig_Extra_N > 525) extra += "  (NTSC  " + std::to_string(Trig_Extra_N - 525) + ")";
      break;
    default: extra = ru ? "N - Неприменимо в данном режиме" : "N - Not applicable in this mode"; break;
  }
  f.Label_Trig_Extra_N.Set_Caption(extra);
}
