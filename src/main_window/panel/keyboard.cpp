#include "main_window/panel/keyboard.h"

#include "acquisition/controls_to_settings.h"
#include "acquisition/frame_record.h"
#include "main_window/dialogs/dinput.h"
#include "main_window/dialogs/fftset.h"
#include "main_window/panel/generator_panel.h"
#include "main_window/panel/scope_controls.h"
#include "main_window/panel/view_modes.h"
#include "window_state/mfrm.h"
#include "window_state/settings_globals.h"

namespace {

namespace vk = ctl::vk;

// V/div buttons from 2 V (0) to 0.5 mV (11).
constexpr int Volts_100mV = 4, Volts_5mV = 8, Volts_05mV = 11;

// The generator panel's keypad: what it enters, and shown when `show`.
void Keypad(TMFrm& f, int32_t mode, bool show) {
  Form_DInput->Mode = mode;
  if (show) Show_DInput(f);
}

// F8 and F9: the frequency, or the sweep's start (F8) and stop (F9); pulse and program modes
// only remember their own value.
void Keypad_Frequency_Key(TMFrm& f, bool stop) {
  const int32_t sweep = stop ? Keypad_Stop : Keypad_Start;
  const int32_t mode = f.SpeedButton_Sweep.Down()   ? sweep
                       : f.SpeedButton_Pulse.Down() ? (stop ? Keypad_Period : Keypad_Width)
                       : f.SpeedButton_AWG.Down()   ? Keypad_Program
                                                    : Keypad_Freq;
  Keypad(f, mode, mode == Keypad_Freq || mode == sweep);
}

// F: none -> A1 (or A2 where A1 cannot be chosen); A1 -> A2 -> off; Ctrl+F switches off.
void Spectrum_Key(TMFrm& f, bool ctrl) {
  ctl::Menu_Item& a1 = f.Menu_FFT_A1;
  ctl::Menu_Item& a2 = f.Menu_FFT_A2;
  if (!a1.Checked() && !a2.Checked()) (a1.Item_Reachable() ? a1 : a2).User_Click();
  else if (a1.Checked()) (!ctrl && a2.Item_Reachable() ? a2 : a1).User_Click();
  else (!ctrl && a1.Item_Reachable() ? a1 : a2).User_Click();
}

// M: "Cursors" -> "Double Cursors" -> none -> "Cursors".
void Cursors_Key(TMFrm& f) {
  if (f.Menu_Markers_1.Checked()) {
    f.Menu_Markers_1.Set_Checked(false);
    f.Menu_Markers_2.Set_Checked(true);
  } else if (f.Menu_Markers_2.Checked()) {
    f.Menu_Markers_2.Set_Checked(false);
  } else {
    f.Menu_Markers_1.Set_Checked(true);
  }
}

// Up and Down in the antenna analyser: the impedance scale with Ctrl, else the scale of
// graph 1 (SWR or Q).
void AA_Range_Key(TMFrm& f, bool up, bool ctrl) {
  if (ctrl) up ? AA_Imp_Range_Next(f) : AA_Imp_Range_Prev(f);
  else if (f.Menu_AA_G1_SWR.Checked()) up ? AA_SWR_Range_Next(f) : AA_SWR_Range_Prev(f);
  else if (f.Menu_AA_G1_Q.Checked()) up ? AA_Q_Range_Next(f) : AA_Q_Range_Prev(f);
}

}  // namespace

void Volts_Div_Step(TMFrm& form, int channel, bool larger) {
  const auto buttons = channel == 1 ? form.Volts_Div_Buttons_A1() : form.Volts_Div_Buttons_A2();
  const int coarsest = channel == 1 && Type_Mini ? Volts_100mV : 0;
  const int finest = Low_V_Div ? Volts_05mV : Volts_5mV;
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
    if (!buttons[i]->Down()) continue;
    const int to = larger ? i - 1 : i + 1;
    if (to >= coarsest && to <= finest) buttons[to]->Set_Down(true);
    break;
  }
  (channel == 1 ? A1_Range_Changed : A2_Range_Changed) = 1;
  Apply_Settings(form);
}

void FormKeyDown(TMFrm& f, int& key, unsigned shift) {
  // Alt combinations belong to the menus.
  if (shift & ctl::Shift_Alt) return;
  const bool ctrl = shift & ctl::Shift_Ctrl, shifted = shift & ctl::Shift_Shift;
  const bool plain = !ctrl && !shifted;
  const bool up_down = key == vk::Up || key == vk::Down, up = key == vk::Up;
  const bool left_right = key == vk::Left || key == vk::Right, right = key == vk::Right;
  bool acted = false;
  // A held arrow goes on stepping (time base, V/div, scales, zoom, the view's start). The other
  // keys switch, cycle or open something: they act once a press, and their repeats are taken
  // here and do nothing, so that no control or menu shortcut acts on them either.
  const bool repeat = shift & ctl::Shift_Repeat;
  const auto once = [&](auto&& action) {
    if (!repeat) action();
    acted = true;
  };
  const auto redraw = [&] {
    Redraw_Request(f);
    acted = true;
  };
  const auto apply = [&] {
    Apply_Settings(f);
    acted = true;
  };
  // The run keys work whether or not the panel with their buttons is shown (the compact and the
  // generator view hide it): the button toggles and its handler runs.
  const auto toggle = [&](ctl::Speed_Button& b) {
    once([&] {
      b.Set_Down(!b.Down());
      if (b.On_Click) b.On_Click();
    });
  };

  // The generator's keypad (a model without a generator has none).
  if (Type_Bit0) {
    const bool program = f.SpeedButton_AWG.Down(), pulse = f.SpeedButton_Pulse.Down();
    if (key == vk::F(8) || key == vk::F(9)) {
      once([&] { Keypad_Frequency_Key(f, key == vk::F(9)); });
    } else if (key == vk::F(11) && f.SpeedButton_Sin.Down() && !pulse && !program) {
      once([&] { Keypad(f, Gen_Lev_dBm ? Keypad_dBm : Keypad_mVrms, true); });
    } else if (key == vk::F(12) && !program) {
      once([&] { Keypad(f, Keypad_mVpp, true); });
    }
  }
  if (key == 'U' && ctrl) {
    once([&] {
      Gen_Lev_dBm = !Gen_Lev_dBm;
      Redraw_Request(f);
    });
  }
  if (key == 'F') once([&] { Spectrum_Key(f, ctrl); });
  // Ctrl+M is the menu's "Measure".
  if (key == 'M' && !ctrl) {
    once([&] {
      Cursors_Key(f);
      Redraw_Request(f);
    });
  }

  // The analysers' scales, zoom and markers.
  if (up_down && f.Menu_NA.Checked() && plain) {
    up ? NA_Amp_Range_Next(f) : NA_Amp_Range_Prev(f);
    redraw();
  }
  if (up_down && f.Menu_AA.Checked() && !shifted) {
    AA_Range_Key(f, up, ctrl);
    redraw();
  }
  const bool graphs = Analyser_On(f) && !Smith_On(f) && !shifted;
  if (left_right && ctrl && graphs) {
    right ? IQ_Zoom_In(f) : IQ_Zoom_Out(f);
    redraw();
  }
  // Ctrl+L is the menu's roll mode.
  if (key == 'L' && !ctrl && graphs) {
    once([&] {
      IQ_Markers = !IQ_Markers;
      Redraw_Request(f);
    });
  }

  // The spectrum's averaging, scale and zoom.
  if (Spectrum_On(f)) {
    if (key == 'N' && ctrl) {
      once([&] {
        FFT_Ave_On = !FFT_Ave_On;
        Restart_Spectra();
        Redraw_Request(f);
      });
    }
    if (key == 'N' && !ctrl && FFT_Ave_On) {
      once([&] {
        FFT_Ave = FFT_Ave + 1 > 6 ? 0 : FFT_Ave + 1;
        Redraw_Request(f);
      });
    }
    if (key == 'D' && ctrl) {
      once([&] {
        FFT_15dB_div = !FFT_15dB_div;
        Redraw_Request(f);
      });
    }
    if (key == 'V' && ctrl) {
      once([&] {
        if (Type_Bit01) FFT_Calc_Both = !FFT_Calc_Both;
        Redraw_Request(f);
      });
    }
    if (key == 'W' && ctrl) {
      once([&] {
        FFT_Power = !FFT_Power;
        Redraw_Request(f);
      });
    }
    if (left_right && ctrl) {
      right ? FFT_Zoom_In(f) : FFT_Zoom_Out(f);
      redraw();
    }
  }

  // Run, generator and single shot.
  if (key == vk::Space && !ctrl) toggle(f.SpeedButton_Run);
  if (key == vk::Space && ctrl && Type_Bit0) toggle(f.SpeedButton_GenOn);
  if (key == vk::Return) toggle(f.SpeedButton_Sngl);

  // Time base, V/div and the view's start.
  if (left_right && plain) {
    right ? Time_Base_Faster(f) : Time_Base_Slower(f);
    apply();
  }
  if (up_down && plain && !Analyser_On(f)) {
    Volts_Div_Step(f, 1, up);
    acted = true;
  }
  if (up_down && shifted && !ctrl) {
    Volts_Div_Step(f, 2, up);
    acted = true;
  }
  if (left_right && shifted) {
    ctl::Scroll_Bar& bar = f.ScrollBar_X_POS;
    bar.Set_Position(bar.Position() + (right ? 10 : -10));
    redraw();
  }
  if (acted) key = 0;
}

void Attach_Keyboard_Handler(TMFrm& form) {
  TMFrm* f = &form;
  form.On_Key_Down = [f](int& key, unsigned shift) { FormKeyDown(*f, key, shift); };
}
