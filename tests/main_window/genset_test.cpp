// The generator settings dialog through its opener and the user's path: loading writes
// nothing, every control writes its setting and reaches the register image at once, the value
// labels and enabled states follow, and Cancel puts everything back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/controls_to_settings.h"
#include "generator_fixture.h"
#include "main_window/dialogs/genset.h"
#include "main_window/panel/generator_panel.h"

namespace {

// Puts the window into modulation mode with its settings applied, then lets each test drive the
// settings dialog as a user would. Tests set the globals first, call Open, act inside the
// callback, and check the globals, register image and captions either there or after closing.
class Generator_Dialog : public Generator_Window {
 protected:
  void SetUp() override {
    Generator_Window::SetUp();
    // The mode button goes down before Apply_Settings, so the register image the tests start from
    // already belongs to modulation.
    f->SpeedButton_Mod.Set_Down(true);
    Apply_Settings(*f);
    // Cleared last, so that what the set-up itself applied is not taken for the dialog's doing.
    Settings_Changed = 0;
  }
  TForm_GeneratorSet& g() { return *Form_GeneratorSet; }
  // Opens the dialog from the Options menu; `user` acts while it is shown.
  void Open(std::function<void()> user, int result) {
    // The expectation has to be queued before the click, because the click itself runs the modal
    // dialog: `user` is called inside it and `result` ends it. Open therefore returns with the
    // dialog already closed.
    ui.Expect_Modal("Form_GeneratorSet", std::move(user), result);
    f->Menu_GeneratorSet.User_Click();
  }
  // Every setting the dialog may change.
  static std::vector<int64_t> Dialog_Settings() {
    // Returns a copy widened to one type, so two snapshots compare with ==. The position in this
    // list is the number the Cancel test prints: 0 is Gen_DC_Shift, 18 is Gen_Test. A new dialog
    // setting belongs here, or the Cancel test will not notice that it is left unrestored.
    // Gen_Rst_Ph_Req is left out because it is a one-time request, not a value to restore.
    return {Gen_DC_Shift, GEN_DC_Mode,   Gen_Mod_Type,  Gen_Mod_Src,   Gen_Inv,
            Gen_MF_Fast,  Gen_MF_Slow,   Gen_MF_Mult,   Gen_MF_Shape,  Gen_Mod_Param,
            Gen_DF_Mult,  Gen_Extra_Sel, Gen_Extra_Inv, Gen_Match,     Gen_Load,
            Gen_Sinxx_Corr, Gen_Corr,    Gen_200MHz,    Gen_Test};
  }
};

TEST_F(Generator_Dialog, ShowingLoadsTheControlsAndWritesNothing) {
  // The globals are written directly, without Apply_Settings, so Settings_Changed is still 0 when
  // the dialog opens. Several values are out of range on purpose, to show what loading makes of
  // them.
  Gen_DC_Shift = 5000;  // beyond the output's range
  GEN_DC_Mode = 2;
  Gen_Mod_Type = 9;     // unknown: taken as SUM
  Gen_Mod_Src = 4;
  Gen_MF_Mult = 7;      // unknown: the top range
  Gen_MF_Shape = 7;
  Gen_Sinxx_Corr = 1;
  Gen_Extra_Sel = 3;
  Gen_Load = 1000;
  Open(
      [&] {
        EXPECT_EQ(Settings_Changed, 0) << "loading applied something";
        EXPECT_TRUE(Single_Instance_Event.Is_Set());
        // The clamp goes into the setting itself and not just the scroll bar: 5000 becomes 3300 in
        // both, yet nothing is applied for it.
        EXPECT_EQ(Gen_DC_Shift, 3300);
        EXPECT_EQ(g().ScrollBar_DAC_SHIFT.Position(), 3300);
        EXPECT_TRUE(g().SpeedButton_Negativ.Down());
        EXPECT_TRUE(g().SpeedButton_Sum.Down());
        EXPECT_TRUE(g().SpeedButton_ESrc_D2.Down());
        // Both the range (7) and the shape (7) were set, so this shows which one wins: the noise
        // button is down and the top range button is up.
        EXPECT_TRUE(g().SpeedButton_MF_Noise.Down()) << "noise releases the range";
        EXPECT_FALSE(g().SpeedButton_MF_100M.Down());
        // The setting's codes are not in the order of the box's states: 0 is off, 2 is on and 1 is
        // automatic, shown as grayed.
        EXPECT_EQ(g().CheckBox_Gen_Sinxx_Corr.State(), ctl::Check_State::Grayed);
        EXPECT_EQ(g().ComboBox_Gen_Extra.Text(), "PULSE GEN.");
        // The labels are written once loading is over.
        EXPECT_EQ(g().Label_DC_Mode.Caption(), "Most Positive Level = 3.300 V");
        // Gen_Load is the output factor in thousandths: 1000 gives 1.000, which means no load and
        // is shown as inf; 500 gives 0.500 at 50 Ohm.
        EXPECT_EQ(g().Label_Gen_Load.Caption(), "External Load R = inf  (1.000)");
        // The "Sum." prefix confirms that the unknown type 9 is treated as SUM in the labels too;
        // the other types begin with "Mod.".
        EXPECT_EQ(g().Label_ModFreq.Caption(), "Sum. Sig. Freq. = Noise");
      },
      ctl::mrOk);
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
  EXPECT_EQ(Settings_Changed, 0) << "OK sends nothing more";
  EXPECT_EQ(Gen_DC_Shift, 3300) << "the clamp stays";
}

TEST_F(Generator_Dialog, EachControlWritesItsSettingAndApplies) {
  // One row is one user action. `name` goes into the failure trace, `act` works the control, and
  // `stored` tells whether the setting and, where checked, its register field have followed.
  struct Case {
    const char* name;
    std::function<void(TForm_GeneratorSet&)> act;
    std::function<bool()> stored;
  };
  // All rows run in one opened dialog and build on each other, so their order matters. The
  // deviation row needs the depth still at 700, which a later row changes to 500. "aux inverted"
  // expects 0x16, the 6 chosen one row earlier plus bit 0x10. "sin(x)/x off" expects 189, the 200
  // from the matching row less 11. A setting and its register code may differ: FM is stored as 1
  // but sent as 3.
  const Case cases[] = {
      {"DC level", [](auto& d) { d.ScrollBar_DAC_SHIFT.User_Scroll(ctl::Scroll_Code::Track, -1000); },
       [] { return Gen_DC_Shift == -1000 && Reg(Reg_Gen_Offset) == 8000; }},
      {"DC level zero", [](auto& d) { d.SpeedButton_Zero.User_Click(); },
       [] { return Gen_DC_Shift == 0 && Reg(Reg_Gen_Offset) == 0; }},
      {"DC mode", [](auto& d) { d.SpeedButton_Symmetrical.User_Click(); },
       [] { return GEN_DC_Mode == 3 && Reg(Reg_Gen_Offset) == 8000; }},  // -1000 mV
      {"FM", [](auto& d) { d.SpeedButton_FM.User_Click(); },
       [] { return Gen_Mod_Type == 1 && (Reg(Reg_Gen_Mode) & 7) == 3; }},
      {"deviation", [](auto& d) { d.SpeedButton_Dev_100K.User_Click(); },
       [] { return Gen_DF_Mult == 1 && Reg(Reg_DDS_Step) == 46999; }},  // 700 x 67.14
      {"source", [](auto& d) { d.SpeedButton_ESrc_D1.User_Click(); },
       [] { return Gen_Mod_Src == 3 && ((Reg(Reg_Gen_Mode) >> 3) & 15) == 3; }},
      {"source internal", [](auto& d) { d.SpeedButton_Int_Src.User_Click(); },
       [] { return Gen_Mod_Src == 0; }},
      {"inversion", [](auto& d) { d.CheckBox_Inv.User_Click(); },
       [] { return Gen_Inv == 1 && (Reg(Reg_Gen_Mode) & 0x80); }},
      {"modulating frequency", [](auto& d) { d.ScrollBar_MF_Fast.User_Scroll(ctl::Scroll_Code::Track, 250); },
       [] { return Gen_MF_Fast == 250 && Reg(Reg_Rx_DDS_Start) == 175921860; }},  // 250 Hz
      {"fine", [](auto& d) { d.ScrollBar_MF_Slow.User_Scroll(ctl::Scroll_Code::Line_Down, 1); },
       [] { return Gen_MF_Slow == 1; }},
      {"range", [](auto& d) { d.SpeedButton_MF_1M.User_Click(); },
       [] { return Gen_MF_Mult == 2; }},
      {"waveform", [](auto& d) { d.SpeedButton_MF_Trian.User_Click(); },
       [] { return Gen_MF_Shape == 4 && ((Reg(Reg_Gen_Wave) >> 3) & 7) == 4; }},
      {"depth", [](auto& d) { d.ScrollBar_Mod_Param.User_Scroll(ctl::Scroll_Code::Track, 500); },
       [] { return Gen_Mod_Param == 500; }},
      {"aux output", [](auto& d) { d.ComboBox_Gen_Extra.User_Select(6); },
       [] { return Gen_Extra_Sel == 6 && Reg(Reg_Aux_Out_Sel) == 6; }},
      {"aux inverted", [](auto& d) { d.CheckBox_Invert.User_Click(); },
       [] { return Gen_Extra_Inv == 1 && Reg(Reg_Aux_Out_Sel) == 0x16; }},
      {"time matching", [](auto& d) { d.ScrollBar_Gen_Match.User_Scroll(ctl::Scroll_Code::Track, 200); },
       [] { return Gen_Match == 200 && Reg(Reg_Gen_Match) == 200; }},  // sin(x)/x on: no -11
      {"load", [](auto& d) { d.ScrollBar_Gen_Load.User_Scroll(ctl::Scroll_Code::Track, 100); },
       [] { return Gen_Load == 100; }},
      {"50 ohm", [](auto& d) { d.SpeedButton_Set_50.User_Click(); },
       [] { return Gen_Load == 500 && Form_GeneratorSet->ScrollBar_Gen_Load.Position() == 500; }},
      // The three-state box cycles off, on, automatic (grayed) from the automatic it loads.
      {"sin(x)/x off", [](auto& d) { d.CheckBox_Gen_Sinxx_Corr.User_Click(); },
       [] { return Gen_Sinxx_Corr == 0 && !(Reg(Reg_Options) & 2) && Reg(Reg_Gen_Match) == 189; }},
      {"sin(x)/x on", [](auto& d) { d.CheckBox_Gen_Sinxx_Corr.User_Click(); },
       [] { return Gen_Sinxx_Corr == 2 && (Reg(Reg_Options) & 2); }},
      {"sin(x)/x automatic", [](auto& d) { d.CheckBox_Gen_Sinxx_Corr.User_Click(); },
       [] { return Gen_Sinxx_Corr == 1 && Form_GeneratorSet->CheckBox_Gen_Sinxx_Corr.State() ==
                                              ctl::Check_State::Grayed; }},
      {"DAC test", [](auto& d) { d.CheckBox_Gen_Test.User_Click(); }, [] { return Gen_Test == 1; }},
      {"phase reset", [](auto& d) { d.SpeedButton_Rst_Ph.User_Click(); },
       [] { return Gen_Rst_Ph_Req == 1; }},
  };
  Debug_Mode = 1;  // the debug controls are shown
  Open(
      [&] {
        for (const Case& c : cases) {
          SCOPED_TRACE(c.name);
          // Cleared for each row, so the 1 expected below comes from this row's action and not
          // from an earlier one.
          Settings_Changed = 0;
          c.act(g());
          EXPECT_TRUE(c.stored());
          EXPECT_EQ(Settings_Changed, 1);
        }
      },
      ctl::mrOk);
}

// Follows one session through changes of source, modulation type and range. The steps depend on
// the state left by those before them, so a step inserted in the middle can change later
// expectations.
TEST_F(Generator_Dialog, LabelsAndChoicesFollowTheControls) {
  Open(
      [&] {
        // Selects the mode whose label reads "DC Level", so the label shows the scroll bar's own
        // value, here -250 mV.
        g().SpeedButton_Zero_DC.User_Click();
        g().ScrollBar_DAC_SHIFT.User_Scroll(ctl::Scroll_Code::Track, -250);
        EXPECT_EQ(g().Label_DC_Mode.Caption(), "DC Level = -250 mV");

        // With A1 as the source the depth is per division of A1, and so is the deviation range.
        g().SpeedButton_ESrc_A1.User_Click();
        // Per division, AM depth is a quarter of the internal figure: 70.0% / 4 = 17.5%. Deviation
        // is a fifth: 7.00 kHz / 5 = 1.400 kHz, and the range captions go from 10 k to 2 k in the
        // same way.
        EXPECT_EQ(g().Label_Mod_Param.Caption(), "K AM = 17.500% / Div");
        EXPECT_EQ(g().SpeedButton_Dev_10K.Caption(), "2 k");
        EXPECT_EQ(g().SpeedButton_Dev_100K.Caption(), "20 k");
        EXPECT_FALSE(g().SpeedButton_MF_10K.Enabled()) << "an external source has no frequency";
        EXPECT_FALSE(g().SpeedButton_Dev_10K.Enabled()) << "AM has no deviation";
        g().SpeedButton_FM.User_Click();
        EXPECT_TRUE(g().SpeedButton_Dev_10K.Enabled());
        EXPECT_EQ(g().Label_Mod_Param.Caption(), "Dev. FM = 1.400 kHz / Div");
        // Going back to the internal source restores the whole-signal units, both in the depth
        // label and in the range captions.
        g().SpeedButton_Int_Src.User_Click();
        EXPECT_EQ(g().Label_Mod_Param.Caption(), "Dev. FM = 7.00 kHz");
        EXPECT_EQ(g().SpeedButton_Dev_10K.Caption(), "10 k");
        g().SpeedButton_PM.User_Click();
        EXPECT_EQ(g().Label_Mod_Param.Caption(), "Index. PM (x90 Grad.) = 7.00");

        // The two top ranges have the sine alone; noise has no waveform and no frequency.
        g().SpeedButton_MF_Rect.User_Click();
        g().SpeedButton_MF_10M.User_Click();
        EXPECT_TRUE(g().SpeedButton_MF_Sin.Down());
        EXPECT_EQ(Gen_MF_Shape, 0);
        EXPECT_FALSE(g().SpeedButton_MF_Rect.Enabled());
        EXPECT_TRUE(g().SpeedButton_MF_Sin.Enabled());
        g().SpeedButton_MF_Noise.User_Click();
        EXPECT_EQ(Gen_MF_Shape, 7);
        EXPECT_EQ(g().Label_ModFreq.Caption(), "Mod. Sig. Freq. = Noise");
        // The list's type is spelled out because it mixes buttons and scroll bars, and a bare
        // braced list of different pointer types would not compile here.
        for (ctl::Control* c : std::initializer_list<ctl::Control*>{
                 &g().SpeedButton_MF_Sin, &g().SpeedButton_MF_Trian, &g().ScrollBar_MF_Fast,
                 &g().ScrollBar_MF_Slow})
          EXPECT_FALSE(c->Enabled()) << c->Name();
        // Noise is stored as a shape, but its button sits with the ranges. Choosing a range
        // therefore ends the noise, and the shape is read again from the waveform buttons, where
        // the sine is still down since the 10 M range forced it.
        g().SpeedButton_MF_1M.User_Click();
        EXPECT_EQ(Gen_MF_Shape, 0) << "the shape comes back from the waveform buttons";

        g().SpeedButton_Set_50.User_Click();
        EXPECT_EQ(g().Label_Gen_Load.Caption(), "External Load 50.00 Ohm  (0.500)");
        g().ScrollBar_Gen_Match.User_Scroll(ctl::Scroll_Code::Track, 203);
        EXPECT_EQ(g().Label_Gen_Match.Caption(), "Time Matching 1.250 nS");
      },
      ctl::mrOk);
}

TEST_F(Generator_Dialog, TheTopRangeDoublesOnlyWithUpTo200MHzInDebugMode) {
  // Range 4 is the top one, where a step of Gen_MF_Fast is worth 10 kHz: 100 steps make 1.00 MHz.
  // In range 0 a step is 1 Hz.
  Gen_MF_Mult = 4;
  Gen_MF_Fast = 100;
  Gen_MF_Slow = 0;
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug" : "plain");
    // Set before opening, because the visibility of the 200 MHz box is already expected to follow
    // it while the dialog is shown.
    Debug_Mode = debug;
    // The first pass ends with OK and leaves this at 1, so without the reset the second pass would
    // start doubled and its click would switch the option off.
    Gen_200MHz = 0;
    Open(
        [&] {
          EXPECT_EQ(g().Label_ModFreq.Caption(), "Mod. Sig. Freq. = 1.00 MHz");
          EXPECT_EQ(g().CheckBox_Gen_200MHz.Visible(), debug);
          g().CheckBox_Gen_200MHz.Set_Visible(true);  // reachable, to see what it does
          g().CheckBox_Gen_200MHz.User_Click();
          // The box writes its setting in both passes. Debug mode decides only whether the setting
          // has an effect on the range caption and the frequency.
          EXPECT_EQ(Gen_200MHz, 1);
          EXPECT_EQ(g().SpeedButton_MF_100M.Caption(), debug ? "200 M" : "100 M");
          EXPECT_EQ(g().Label_ModFreq.Caption(),
                    debug ? "Mod. Sig. Freq. = 2.00 MHz" : "Mod. Sig. Freq. = 1.00 MHz");
        },
        ctl::mrOk);
  }
}

TEST_F(Generator_Dialog, WhatTheModelAndTheMainWindowAllow) {
  WIN_DT = 53;  // the Vynard Mini: no DC level, no A2 of its own
  // WIN_DT alone changes nothing on screen; the main window is rebuilt for the model before the
  // dialog is opened from it.
  Setup_Interface(*f);
  f->SpeedButton_AWG.Set_Down(true);  // a program sets its own levels
  Open(
      [&] {
        EXPECT_FALSE(g().GroupBox_Lev_Shift.Visible());
        // A2 stays visible but cannot be chosen, whereas the level group above is hidden
        // altogether.
        EXPECT_TRUE(g().SpeedButton_ESrc_A2.Visible());
        EXPECT_FALSE(g().SpeedButton_ESrc_A2.Enabled());
        EXPECT_FALSE(g().SpeedButton_Positiv.Enabled());
        EXPECT_FALSE(g().SpeedButton_Rst_Ph.Visible());
      },
      ctl::mrOk);
  WIN_DT = 35;
  Setup_Interface(*f);
  f->SpeedButton_Strobo.Set_Down(true);
  f->SpeedButton_Mod.Set_Down(true);  // the multi-rate capture takes the inputs
  Open(
      [&] {
        EXPECT_TRUE(g().GroupBox_Lev_Shift.Visible());
        // With Mod chosen again in place of AWG, the level buttons are offered once more.
        EXPECT_TRUE(g().SpeedButton_Positiv.Enabled());
        for (ctl::Speed_Button* b : {&g().SpeedButton_ESrc_A1, &g().SpeedButton_ESrc_A2,
                                     &g().SpeedButton_ESrc_D4})
          EXPECT_FALSE(b->Enabled()) << b->Name();
        // The capture mode blocks sources that come from the inputs; the pulse source is not one
        // of them and stays available.
        EXPECT_TRUE(g().SpeedButton_Src_Pulse.Enabled());
      },
      ctl::mrOk);
}

TEST_F(Generator_Dialog, RussianTexts) {
  Lang_Russian = 1;
  GEN_DC_Mode = 1;
  Gen_DC_Shift = 0;
  Open(
      [&] {
        EXPECT_EQ(g().Caption(), "Установки генератора");
        EXPECT_EQ(g().GroupBox_Gen_Mod.Caption(), "Модуляция");
        EXPECT_EQ(g().SpeedButton_FM.Caption(), "ЧМ");
        EXPECT_EQ(g().Button_Cancel.Caption(), "Отмена");
        // Only the words are translated: units such as uV, Hz and inf stay as they are in the
        // English captions. A level of exactly zero is shown in uV.
        EXPECT_EQ(g().Label_DC_Mode.Caption(), "Постоянная составляющая = 0 uV");
        EXPECT_EQ(g().Label_Gen_Load.Caption(), "Внешняя нагрузка R = inf  (1.000)");
        EXPECT_EQ(g().Label_ModFreq.Caption(), "Частота мод. сигнала = 100 Hz");
        EXPECT_EQ(g().Label_Mod_Param.Caption(), "Коэффициент АМ = 70.0%");
      },
      ctl::mrOk);
}

TEST_F(Generator_Dialog, CancelPutsEverythingBackAndTellsTheInstrument) {
  // Both snapshots are taken before the dialog opens, since the first action inside it already
  // changes the settings and the image.
  const Register_Image before = Device_Register_Image;
  const std::vector<int64_t> settings = Dialog_Settings();
  Open(
      [&] {
        g().ScrollBar_DAC_SHIFT.User_Scroll(ctl::Scroll_Code::Track, 700);
        g().SpeedButton_Negativ.User_Click();
        g().SpeedButton_FM.User_Click();
        g().CheckBox_Inv.User_Click();
        g().ScrollBar_MF_Fast.User_Scroll(ctl::Scroll_Code::Track, 9);
        g().ScrollBar_MF_Slow.User_Scroll(ctl::Scroll_Code::Track, 9);
        g().ScrollBar_Mod_Param.User_Scroll(ctl::Scroll_Code::Track, 9);
        g().SpeedButton_Dev_100K.User_Click();
        g().ComboBox_Gen_Extra.User_Select(5);
        g().CheckBox_Invert.User_Click();
        g().ScrollBar_Gen_Match.User_Scroll(ctl::Scroll_Code::Track, 99);
        g().SpeedButton_Set_50.User_Click();
        g().CheckBox_Gen_Sinxx_Corr.User_Click();
        // These boxes are hidden outside debug mode. They are shown by hand so that their settings
        // can be changed and their restoring checked as well.
        for (ctl::Check_Box* c : {&g().CheckBox_Gen_Corr, &g().CheckBox_Gen_200MHz,
                                  &g().CheckBox_Gen_Test}) {
          c->Set_Visible(true);
          c->User_Click();
        }
        g().SpeedButton_MF_100K.User_Click();
        g().SpeedButton_MF_Rect.User_Click();
        g().SpeedButton_ESrc_D3.User_Click();  // last: the source takes the ranges away
        g().SpeedButton_Rst_Ph.Set_Visible(true);
        g().SpeedButton_Rst_Ph.User_Click();
        // Proves that the changes did reach the image; without this the comparison after Cancel
        // could hold simply because nothing had happened.
        EXPECT_NE(Device_Register_Image.bytes, before.bytes);
        const std::vector<int64_t> changed = Dialog_Settings();
        // Guards the test itself: a setting added to Dialog_Settings fails here until some action
        // above changes it, so restoring it is never checked on an untouched value.
        for (size_t i = 0; i < settings.size(); ++i)
          EXPECT_NE(changed[i], settings[i]) << "setting " << i << " was not changed";
        Gen_Rst_Ph_Req = 0;  // as the packet writer leaves it once sent
      },
      ctl::mrCancel);
  EXPECT_EQ(Settings_Changed, 1) << "the old values are sent again";
  // The image is compared byte by byte, so Cancel must restore the register image along with the
  // globals.
  EXPECT_EQ(Device_Register_Image.bytes, before.bytes);
  EXPECT_EQ(Gen_Rst_Ph_Req, 0) << "a phase reset is not taken back";
  EXPECT_EQ(Dialog_Settings(), settings);
  EXPECT_FALSE(Single_Instance_Event.Is_Set());
}

TEST_F(Generator_Dialog, CancelWithoutAChangeSendsNothing) {
  Open([] {}, ctl::mrCancel);
  EXPECT_EQ(Settings_Changed, 0);
  // Ctrl+G opens it too; OK keeps what was changed.
  ui.Expect_Modal(
      "Form_GeneratorSet", [&] { g().SpeedButton_PM.User_Click(); }, ctl::mrOk);
  // The expectation is queued first here too, as the shortcut runs the dialog before
  // Dispatch_Shortcut returns true.
  EXPECT_TRUE(f->Main_Menu1.Dispatch_Shortcut(ctl::Ctrl('G')));
  EXPECT_EQ(Gen_Mod_Type, 2);
}

}  // namespace
