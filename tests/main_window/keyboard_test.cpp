// The main window's keys through the form's key handler, as the view calls it: what each key
// changes in each mode, whether it tells the instrument or only the display, that a key that
// acted goes no further (a key that did not keeps going to the menus' shortcuts), and what a
// held key's repeats do (the arrows step on, the other keys act once a press).
#include <gtest/gtest.h>

#include <functional>

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/main_window_fixture.h"
#include "main_window/panel/keyboard.h"
#include "request_flags.h"

namespace {

namespace vk = ctl::vk;

class Keyboard : public Main_Window_Test {
 protected:
  void SetUp() override {
    Main_Window_Test::SetUp();
    Setup_Interface(*f);
    Controls_To_Settings(*f);
    Lower_Requests();
  }
  // Presses a key the way the view passes it; true when the key was taken.
  bool Key(int key, unsigned shift = 0) {
    Lower_Requests();
    int k = key;
    f->On_Key_Down(k, shift);
    return k == 0;
  }
  // Index of the V/div button down (0 = 2 V ... 11 = 0.5 mV), or -1.
  int Volts_A1() { return Down_Index(f->Volts_Div_Buttons_A1()); }
  int Volts_A2() { return Down_Index(f->Volts_Div_Buttons_A2()); }
  template <class Buttons>
  static int Down_Index(const Buttons& b) {
    for (size_t i = 0; i < b.size(); ++i)
      if (b[i]->Down()) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(Keyboard, VoltsPerDivisionOneStepAPressWithinTheModelsRange) {
  f->Menu_Low_V_Div.User_Click();  // 2 mV .. 0.5 mV offered
  f->SpeedButton_2V_A1.Set_Down(true);
  Controls_To_Settings(*f);
  for (int i = 1; i <= 11; ++i) {
    const double sens = A1_Sens_uV;
    EXPECT_TRUE(Key(vk::Down));
    EXPECT_EQ(Volts_A1(), i);
    EXPECT_LT(A1_Sens_uV, sens);
    EXPECT_EQ(Seen_Request(), Then::Apply);
  }
  // At the end nothing moves, but it still applies.
  EXPECT_TRUE(Key(vk::Down));
  EXPECT_EQ(Volts_A1(), 11);
  EXPECT_EQ(Seen_Request(), Then::Apply);
  EXPECT_TRUE(Key(vk::Up));
  EXPECT_EQ(Volts_A1(), 10);

  // A2 with Shift, down to 5 mV without the low ranges.
  f->Menu_Low_V_Div.User_Click();
  f->SpeedButton_10mV_A2.Set_Down(true);
  const int a1 = Volts_A1();
  EXPECT_TRUE(Key(vk::Down, ctl::Shift_Shift));
  EXPECT_TRUE(Key(vk::Down, ctl::Shift_Shift));
  EXPECT_EQ(Volts_A2(), 8);
  EXPECT_TRUE(Key(vk::Up, ctl::Shift_Shift));
  EXPECT_EQ(Volts_A2(), 7);
  EXPECT_EQ(Volts_A1(), a1);
  EXPECT_FALSE(Key(vk::Up, ctl::Shift_Shift | ctl::Shift_Ctrl));

  // The V/div keeps the trigger level at its voltage.
  f->SpeedButton_1V_A1.Set_Down(true);
  Controls_To_Settings(*f);
  A1_Zero = 49152, Trig_Lev_A1 = 53248;
  Key(vk::Down);
  EXPECT_DOUBLE_EQ(Trig_Lev_A1, 57344);
}

TEST_F(Keyboard, MiniStopsAtOneHundredMillivolts) {
  Pick_Model(53);
  f->SpeedButton_100mV_A1.Set_Down(true);
  EXPECT_TRUE(Key(vk::Up));
  EXPECT_TRUE(f->SpeedButton_100mV_A1.Down());
  EXPECT_EQ(Seen_Request(), Then::Apply);
}

TEST_F(Keyboard, EachKeyInItsMode) {
  const struct {
    const char* name;
    std::function<void(TMFrm&)> mode;
    int key;
    unsigned shift;
    std::function<bool(TMFrm&)> done;
    Then then;
  } cases[] = {
      {"Left: slower", {}, vk::Left, 0, [](TMFrm& w) { return w.SpeedButton_2mS.Down(); }, Then::Apply},
      {"Right: faster", {}, vk::Right, 0, [](TMFrm& w) { return w.SpeedButton_05mS.Down(); }, Then::Apply},
      {"Shift+Right: view later",
       [](TMFrm& w) { w.ScrollBar_X_POS.Set_Params(100, 0, 1000); }, vk::Right, ctl::Shift_Shift,
       [](TMFrm& w) { return w.ScrollBar_X_POS.Position() == 110 && w.SpeedButton_1mS.Down(); }, Then::Redraw},
      {"Shift+Left: view earlier, not before the start",
       [](TMFrm& w) { w.ScrollBar_X_POS.Set_Params(4, 0, 1000); }, vk::Left, ctl::Shift_Shift,
       [](TMFrm& w) { return w.ScrollBar_X_POS.Position() == 0; }, Then::Redraw},
      {"M: cursors", {}, 'M', 0, [](TMFrm& w) { return w.Menu_Markers_1.Checked(); }, Then::Redraw},
      {"M: double cursors", [](TMFrm& w) { w.Menu_Markers_1.Set_Checked(true); }, 'M', 0,
       [](TMFrm& w) { return w.Menu_Markers_2.Checked() && !w.Menu_Markers_1.Checked(); }, Then::Redraw},
      {"M: none", [](TMFrm& w) { w.Menu_Markers_2.Set_Checked(true); }, 'M', 0,
       [](TMFrm& w) { return !w.Menu_Markers_2.Checked() && !w.Menu_Markers_1.Checked(); }, Then::Redraw},
      {"Ctrl+U: level in dBm", [](TMFrm&) { Gen_Lev_dBm = 0; }, 'U', ctl::Shift_Ctrl,
       [](TMFrm&) { return Gen_Lev_dBm == 1; }, Then::Redraw},
      {"Ctrl+U: level in mVrms", [](TMFrm&) { Gen_Lev_dBm = 1; }, 'U', ctl::Shift_Ctrl,
       [](TMFrm&) { return Gen_Lev_dBm == 0; }, Then::Redraw},

      // The spectrum.
      {"Ctrl+N: averaging on, restarted", [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true); }, 'N',
       ctl::Shift_Ctrl, [](TMFrm&) { return FFT_Ave_On == 1 && FFT_Restart_Ave_A1 == 1 && FFT_Recalc_A2 == 1; },
       Then::Redraw},
      {"N: more averaging", [](TMFrm& w) { w.Menu_FFT_A2.Set_Checked(true), FFT_Ave_On = 1, FFT_Ave = 3; }, 'N',
       0, [](TMFrm&) { return FFT_Ave == 4; }, Then::Redraw},
      {"N: past 6 back to 0", [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true), FFT_Ave_On = 1, FFT_Ave = 6; },
       'N', 0, [](TMFrm&) { return FFT_Ave == 0; }, Then::Redraw},
      {"Ctrl+D: 15 dB a division", [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true); }, 'D', ctl::Shift_Ctrl,
       [](TMFrm&) { return FFT_15dB_div == 1; }, Then::Redraw},
      {"Ctrl+W: power", [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true); }, 'W', ctl::Shift_Ctrl,
       [](TMFrm&) { return FFT_Power == 1; }, Then::Redraw},
      {"Ctrl+V: both channels", [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true); }, 'V', ctl::Shift_Ctrl,
       [](TMFrm&) { return FFT_Calc_Both == 1; }, Then::Redraw},
      {"Ctrl+Right: spectrum zoom", [](TMFrm& w) { w.Menu_FFT_A1.Set_Checked(true), FFT_Zoom = 2; }, vk::Right,
       ctl::Shift_Ctrl, [](TMFrm& w) { return FFT_Zoom == 3 && w.SpeedButton_1mS.Down(); }, Then::Redraw},

      // The analysers.
      {"Up: network amplitude scale", [](TMFrm& w) { w.Menu_NA.Set_Checked(true); }, vk::Up, 0,
       [](TMFrm& w) { return w.Menu_NA_Amp_Range5.Checked() && w.SpeedButton_1V_A1.Down(); }, Then::Redraw},
      {"Up: SWR scale", [](TMFrm& w) { w.Menu_AA.Set_Checked(true); }, vk::Up, 0,
       [](TMFrm& w) { return w.Menu_AA_SWR_Range3.Checked(); }, Then::Redraw},
      {"Down: Q scale",
       [](TMFrm& w) { w.Menu_AA.Set_Checked(true), w.Menu_AA_G1_Q.Set_Checked(true), w.Menu_AA_Q_Range1.Set_Checked(true); },
       vk::Down, 0, [](TMFrm& w) { return w.Menu_AA_Q_Range0.Checked(); }, Then::Redraw},
      {"Ctrl+Up: impedance scale", [](TMFrm& w) { w.Menu_AA.Set_Checked(true); }, vk::Up, ctl::Shift_Ctrl,
       [](TMFrm& w) { return w.Menu_AA_Imp_Range7.Checked() && w.Menu_AA_SWR_Range2.Checked(); }, Then::Redraw},
      {"Ctrl+Right: analyser zoom", [](TMFrm& w) { w.Menu_NA.Set_Checked(true); }, vk::Right, ctl::Shift_Ctrl,
       [](TMFrm& w) { return w.Menu_IQ_Zoom_2.Checked(); }, Then::Redraw},
      {"L: point markers", [](TMFrm& w) { w.Menu_AA.Set_Checked(true), IQ_Markers = 0; }, 'L', 0,
       [](TMFrm&) { return IQ_Markers == 1; }, Then::Redraw},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Program_Globals();
    Destroy_All_Forms();
    Create_All_Forms();
    f = MFrm;
    Setup_Interface(*f);
    Controls_To_Settings(*f);
    if (c.mode) c.mode(*f);
    EXPECT_TRUE(Key(c.key, c.shift));
    EXPECT_TRUE(c.done(*f));
    EXPECT_EQ(Seen_Request(), c.then);
    // The key held: its repeats are taken; an arrow steps again, any other key does nothing.
    const bool steps = c.key == vk::Left || c.key == vk::Right || c.key == vk::Up || c.key == vk::Down;
    EXPECT_TRUE(Key(c.key, c.shift | ctl::Shift_Repeat));
    EXPECT_EQ(Seen_Request(), steps ? c.then : Then::Nothing);
    if (!steps) EXPECT_TRUE(c.done(*f)) << "the repeat acted again";
  }
}

TEST_F(Keyboard, KeysOutsideTheirModeGoOn) {
  const uint8_t markers = IQ_Markers;
  const struct {
    const char* name;
    int key;
    unsigned shift;
  } cases[] = {
      {"N without a spectrum", 'N', 0},
      {"Ctrl+N without a spectrum", 'N', ctl::Shift_Ctrl},
      {"Ctrl+Right without spectrum or analyser", vk::Right, ctl::Shift_Ctrl},
      {"L without an analyser", 'L', 0},
      {"Ctrl+M: the menu's Measure", 'M', ctl::Shift_Ctrl},
      {"Ctrl+L: the menu's roll mode", 'L', ctl::Shift_Ctrl},
      {"Alt+Left: the menus'", vk::Left, ctl::Shift_Alt},
      {"F10", vk::F(10), 0},
      {"1: the menu's D1", '1', 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Key(c.key, c.shift));
    EXPECT_EQ(Seen_Request(), Then::Nothing);
  }
  EXPECT_TRUE(f->SpeedButton_1mS.Down());
  EXPECT_EQ(IQ_Markers, markers);
  EXPECT_FALSE(f->Menu_Markers_1.Checked());

  // N with a spectrum but no averaging is taken by nobody either; Up in an analyser mode
  // leaves the V/div alone, and the Smith chart has neither zoom nor markers.
  f->Menu_FFT_A1.Set_Checked(true);
  EXPECT_FALSE(Key('N'));
  f->Menu_FFT_A1.Set_Checked(false);
  f->Menu_AA.Set_Checked(true);
  f->Menu_AA_G1_Off.Set_Checked(true);
  EXPECT_TRUE(Key(vk::Up));
  EXPECT_TRUE(f->SpeedButton_1V_A1.Down());
  f->Menu_Smith_Chart.Set_Checked(true);
  EXPECT_FALSE(Key('L'));
  EXPECT_FALSE(Key(vk::Right, ctl::Shift_Ctrl));
  EXPECT_TRUE(f->Menu_IQ_Zoom_1.Checked());
}

TEST_F(Keyboard, GeneratorKeypadKeysByGeneratorMode) {
  const struct {
    const char* name;
    ctl::Speed_Button TMFrm::*mode;
    int key;
    bool taken, shown;
    int32_t keypad_mode;  // -1: left as it was
  } cases[] = {
      {"F8: frequency", nullptr, vk::F(8), true, true, Keypad_Freq},
      {"F9: frequency", nullptr, vk::F(9), true, true, Keypad_Freq},
      {"F8: sweep start", &TMFrm::SpeedButton_Sweep, vk::F(8), true, true, Keypad_Start},
      {"F9: sweep stop", &TMFrm::SpeedButton_Sweep, vk::F(9), true, true, Keypad_Stop},
      {"F8: pulse width is kept for the label", &TMFrm::SpeedButton_Pulse, vk::F(8), true, false, Keypad_Width},
      {"F9: pulse period", &TMFrm::SpeedButton_Pulse, vk::F(9), true, false, Keypad_Period},
      {"F9: program", &TMFrm::SpeedButton_AWG, vk::F(9), true, false, Keypad_Program},
      {"F11: sine level", nullptr, vk::F(11), true, true, Keypad_mVrms},
      {"F11: not in pulse mode", &TMFrm::SpeedButton_Pulse, vk::F(11), false, false, -1},
      {"F12: level", &TMFrm::SpeedButton_Pulse, vk::F(12), true, true, Keypad_mVpp},
      {"F12: not for a program", &TMFrm::SpeedButton_AWG, vk::F(12), false, false, -1},
  };
  Gen_Lev_dBm = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (ctl::Speed_Button* b : f->Mode_Buttons()) b->Set_Down(false);
    if (c.mode) (f->*c.mode).Set_Down(true);
    Form_DInput->Mode = -1;
    if (c.shown) ui.Expect_Modal("Form_DInput");
    EXPECT_EQ(Key(c.key), c.taken);
    EXPECT_EQ(Form_DInput->Mode, c.keypad_mode);
    // The key held: its repeats open the keypad no more (an unexpected one fails the test).
    EXPECT_EQ(Key(c.key, ctl::Shift_Repeat), c.taken);
    EXPECT_EQ(Form_DInput->Mode, c.keypad_mode);
  }
  for (ctl::Speed_Button* b : f->Mode_Buttons()) b->Set_Down(false);
  Gen_Lev_dBm = 1;
  ui.Expect_Modal("Form_DInput");
  EXPECT_TRUE(Key(vk::F(11)));
  EXPECT_EQ(Form_DInput->Mode, Keypad_dBm);
  f->SpeedButton_Rect.Set_Down(true);
  EXPECT_FALSE(Key(vk::F(11))) << "the rms level of a sine only";
  // A model without a generator has no keypad.
  Pick_Model(32);
  EXPECT_FALSE(Key(vk::F(8)));
}

}  // namespace
