/*
 * Turns actions on the generator panel into generator settings. The scroll, range and list
 * handlers write the Gen_ globals or AWG_Select and then call Apply_Settings. What a control means
 * depends on the mode buttons, tested in the order sweep, pulse, program, with a plain tone as the
 * rest. The labels work through Form_DInput->Mode, which must be set before Show_DInput opens the
 * keypad. Dialogs and questions run inside a Busy_Bracket.
 */
#include "main_window/panel/generator_panel.h"

#include <cstdint>

#include "acquisition/controls_to_settings.h"
#include "acquisition/sc_protocol.h"
#include "acquisition/services.h"
#include "display/services.h"
#include "files/services.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/dialogs/genset.h"
#include "platform/saved_values.h"
#include "platform/ui_services.h"
#include "window_state/busy.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

constexpr int32_t Ampl_Scale = 4000;  // the amplitude bar's 0..4000 mV, top-down

bool Sweep(const TMFrm& f) { return f.SpeedButton_Sweep.Down(); }
bool Pulse(const TMFrm& f) { return f.SpeedButton_Pulse.Down(); }
bool Program(const TMFrm& f) { return f.SpeedButton_AWG.Down(); }

const char* Text(const char* en, const char* ru) { return Lang_Russian ? ru : en; }

// Offers to put back a default of the program in the instrument (`value`, -1 when it gave
// none); `restore` sets it on Yes, before the settings are applied.
template <typename Restore>
void Offer_Program_Default(TMFrm& f, int32_t value, const char* none_ru, const char* ask_ru,
                           Restore restore) {
  // Busy while the box is open: a program handed over meanwhile would get the old one's default.
  Busy_Bracket busy;
  const std::string caption = Text("AWG ", "Генератор ПФ");
  // -1 stands for a missing default, so 0 is still offered as a real value. In this case, and
  // after any answer but Yes, nothing is restored or applied.
  if (value == -1) {
    ui::Ui().Message_Box(caption, Text("There is no default value", none_ru),
                         ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  if (ui::Ui().Message_Box(caption, Text("Restore default value?", ask_ru),
                           ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  restore(value);
  Apply_Settings(f);
}

}  // namespace

// This bar carries the sweep's start or the pulse's width, the lower value of its pair. If the
// stop is at 500 and the thumb goes to 700, both Gen_FStart and Gen_FSweep become 700, so the
// start never passes the stop. In program mode and for plain tones the two bars are independent
// parts of one value, and neither drags the other.
void ScrollBar_TF_1Scroll(TMFrm& f, int& p) {
  if (p == f.ScrollBar_TF_1.Position()) return;
  const int other = f.ScrollBar_TF_0.Position();
  if (Sweep(f)) {
    Gen_FStart = p;
    if (p > other) Gen_FSweep = p;
  } else if (Pulse(f)) {
    Gen_TPulse = p;
    if (p > other) Gen_TPer = p;
  } else if (Program(f)) {
    Gen_AWG_FFast = p;
  } else {
    Gen_FFast = p;
  }
  // Stores the position that the test at the top compares with, so a repeated scroll event for the
  // same place applies nothing.
  f.ScrollBar_TF_1.Set_Position(p);
  Apply_Settings(f);
}

// The mirror of the other bar: it carries the stop or the period, and drags the lower value down.
// With the start at 500, a move to 300 sets both ends to 300.
void ScrollBar_TF_0Scroll(TMFrm& f, int& p) {
  if (p == f.ScrollBar_TF_0.Position()) return;
  const int other = f.ScrollBar_TF_1.Position();
  if (Sweep(f)) {
    Gen_FSweep = p;
    if (p < other) Gen_FStart = p;
  } else if (Pulse(f)) {
    Gen_TPer = p;
    if (p < other) Gen_TPulse = p;
  } else if (Program(f)) {
    Gen_AWG_FSlow = p;
  } else {
    Gen_FSlow = p;
  }
  f.ScrollBar_TF_0.Set_Position(p);
  Apply_Settings(f);
}

void ScrollBar_AmplitudeScroll(TMFrm& f, int& p) {
  ctl::Scroll_Bar& bar = f.ScrollBar_Amplitude;
  if (p == bar.Position()) return;
  // The bar runs top-down, so the position is mirrored within its limits: with limits 0 and 4000,
  // position 1000 means 3000 mV.
  Gen_Ampl = bar.Max() + bar.Min() - p;
  Apply_Settings(f);
  // The thumb goes where the amplitude in effect is, not where it was dropped.
  p = Ampl_Scale - Gen_Ampl_mVpp;
}

void Generator_Range_Click(TMFrm& f, int index) {
  // Pulse mode counts the ranges backwards: button 0 sets Gen_TMult to 5 and button 5 sets it to
  // 0, while in the other modes the index is the multiplier setting itself.
  if (Pulse(f))
    Gen_TMult = 5 - index;  // the slowest time range first
  else
    Gen_FMult = index;
  Apply_Settings(f);
}

void ComboBox_AWGChange(TMFrm& f) {
  const int i = f.ComboBox_AWG.Item_Index();
  // A negative index means that no item is selected, and it must not reach the item list below.
  if (i < 0) return;
  // The selection comes from the value stored with the item, not from its row, so the two need not
  // agree.
  AWG_Select = static_cast<int32_t>(f.ComboBox_AWG.Items()[i].value);
  Apply_Settings(f);
}

void Panel_GenDblClick(TMFrm& f) {
  if (Program(f))
    Menu_Open_Gen_FormClick(f);
  else
    Menu_GeneratorSetClick(f);
}

// Only records what the press was aimed at. Label_FDblClick has no position of its own and relies
// on the mode left here by the press before it.
void Label_FMouseDown(TMFrm& f, int x) {
  const bool left = x < Label_F_Split_X;
  int32_t mode = Keypad_Freq;
  if (Sweep(f)) mode = left ? Keypad_Start : Keypad_Stop;
  else if (Pulse(f)) mode = left ? Keypad_Width : Keypad_Period;
  else if (Program(f)) mode = Keypad_Program;
  Form_DInput->Mode = mode;
}

void Label_FDblClick(TMFrm& f) {
  if (Program(f) && Awg_Uploaded) {
    Offer_Program_Default(f, Awg_Default_Clock, "Отсутствует исходное значение периода",
                          "Восстановить исходное значение периода?", [](int32_t clock) {
                            // Splits the step time into the two bars' parts, in units of 10000 and
                            // the remainder: 1234567 gives 123 and 4567.
                            Gen_AWG_FFast = clock / 10000;
                            Gen_AWG_FSlow = clock % 10000;
                          });
    return;
  }
  const int32_t mode = Form_DInput->Mode;
  // Pulse width, pulse period and program modes open no keypad. A double click in program mode
  // with nothing uploaded also ends here without effect, since the press left Keypad_Program.
  if (mode == Keypad_Freq || mode == Keypad_Start || mode == Keypad_Stop) Show_DInput(f);
}

void Label_VDblClick(TMFrm& f) {
  if (Program(f)) {
    if (!Awg_Uploaded) return;
    Offer_Program_Default(f, Awg_Default_Ampl, "Отсутствует исходное значение амплитуды",
                          "Восстановить исходное значение амплитуды?", [](int32_t ampl) {
                            // A default of 50 gives 2000 mV, and 100 gives 4000 mV, the full scale
                            // of the amplitude bar.
                            Gen_Ampl = ampl * 40;  // 40 mV a unit, 0..100
                          });
    return;
  }
  // Set here because, unlike the frequency label, this label has no mouse-down handler to choose
  // the mode.
  Form_DInput->Mode = Keypad_mVpp;
  Show_DInput(f);
}

void Label_VrmsDblClick(TMFrm& f) {
  Form_DInput->Mode = Gen_Lev_dBm ? Keypad_dBm : Keypad_mVrms;
  Show_DInput(f);
}

void Show_DInput(TMFrm&) {
  Busy_Bracket busy;
  ui::Ui().Show_Modal(*Form_DInput);
}

void Menu_GeneratorSetClick(TMFrm& f) {
  Busy_Bracket busy;
  Saved_Values saved;
  // The dialog changes these settings while it is open, so a setting it can change must be in this
  // list for Cancel to undo it.
  saved.Keep(Gen_DC_Shift).Keep(GEN_DC_Mode).Keep(Gen_Mod_Type).Keep(Gen_Mod_Src).Keep(Gen_Inv)
      .Keep(Gen_MF_Fast).Keep(Gen_MF_Slow).Keep(Gen_MF_Mult).Keep(Gen_MF_Shape)
      .Keep(Gen_Mod_Param).Keep(Gen_DF_Mult).Keep(Gen_Extra_Sel).Keep(Gen_Extra_Inv)
      .Keep(Gen_Match).Keep(Gen_Load).Keep(Gen_Sinxx_Corr).Keep(Gen_Corr).Keep(Gen_200MHz)
      .Keep(Gen_Test);
  if (ui::Ui().Show_Modal(*Form_GeneratorSet) != ctl::mrCancel) return;
  // Must be asked before Restore, after which the settings equal the kept values again and no
  // difference could be found. An unchanged dialog then costs no new transfer of settings.
  const bool changed = saved.Changed();
  saved.Restore();
  if (changed) Apply_Settings(f);
}

void Attach_Generator_Panel_Handlers(TMFrm& form) {
  TMFrm* f = &form;
  form.ScrollBar_TF_1.On_Scroll = [f](ctl::Scroll_Code, int& p) { ScrollBar_TF_1Scroll(*f, p); };
  form.ScrollBar_TF_0.On_Scroll = [f](ctl::Scroll_Code, int& p) { ScrollBar_TF_0Scroll(*f, p); };
  form.ScrollBar_Amplitude.On_Scroll = [f](ctl::Scroll_Code, int& p) {
    ScrollBar_AmplitudeScroll(*f, p);
  };
  for (ctl::Speed_Button* b : form.Mode_Buttons()) b->On_Click = [f] { Apply_Settings(*f); };
  for (ctl::Speed_Button* b : form.Waveform_Buttons()) b->On_Click = [f] { Apply_Settings(*f); };
  const auto ranges = form.Range_Buttons();
  // The button's place in Range_Buttons is what the handler receives as its range index, so
  // reordering that list changes the ranges the buttons select.
  for (size_t i = 0; i < ranges.size(); ++i)
    ranges[i]->On_Click = [f, i] { Generator_Range_Click(*f, static_cast<int>(i)); };
  form.ComboBox_AWG.On_Change = [f] { ComboBox_AWGChange(*f); };
  form.ComboBox_AWG.On_Close_Up = [f] {
    f->ComboBox_AWG.Set_Visible(false);
    f->ComboBox_AWG.Set_Visible(true);
  };
  for (ctl::Control* c : std::initializer_list<ctl::Control*>{&form.Panel_Gen, &form.Label_Mod,
                                                               &form.Label_Pulse})
    c->On_Dbl_Click = [f] { Panel_GenDblClick(*f); };
  form.Label_F.On_Mouse_Down = [f](ctl::Mouse_Button, unsigned, int x, int) {
    Label_FMouseDown(*f, x);
  };
  form.Label_F.On_Dbl_Click = [f] { Label_FDblClick(*f); };
  form.Label_V.On_Dbl_Click = [f] { Label_VDblClick(*f); };
  form.Label_Vrms.On_Dbl_Click = [f] { Label_VrmsDblClick(*f); };
  form.Menu_GeneratorSet.On_Click = [f] { Menu_GeneratorSetClick(*f); };
}
