// The numeric keypad: one generator value typed instead of set with the scroll bars (frequency,
// sweep start or stop, level in mVpp, dBm or mVrms). A unit button converts the number with its
// unit, stores it into the generator settings (with the frequency range it needs), applies and
// closes the keypad. The main window sets Mode before it shows the keypad.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ctl/controls.h"
#include "window_state/keypad_values.h"  // the modes, the working values, the store and the limits

class TForm_DInput : public ctl::Form {
 public:
  TForm_DInput();

  // What is entered: 0 frequency, 1 sweep start, 2 sweep stop, 3 level in mVpp, 4 level in dBm
  // into 50 ohm, 5 level in mVrms. The main window also stores 6 (pulse width), 7 (pulse period)
  // and 8 (program frequency), for which the keypad loads and stores nothing.
  int32_t Mode = 0;

  ctl::Label Label_Param{"Label_Param"};
  ctl::Edit Edit_Param{"Edit_Param"};
  ctl::Speed_Button SpeedButton_k0{"SpeedButton_k0"}, SpeedButton_k1{"SpeedButton_k1"},
      SpeedButton_k2{"SpeedButton_k2"}, SpeedButton_k3{"SpeedButton_k3"},
      SpeedButton_k4{"SpeedButton_k4"}, SpeedButton_k5{"SpeedButton_k5"},
      SpeedButton_k6{"SpeedButton_k6"}, SpeedButton_k7{"SpeedButton_k7"},
      SpeedButton_k8{"SpeedButton_k8"}, SpeedButton_k9{"SpeedButton_k9"};
  ctl::Speed_Button SpeedButton_kpnt{"SpeedButton_kpnt"}, SpeedButton_km{"SpeedButton_km"},
      SpeedButton_kdel{"SpeedButton_kdel"};
  ctl::Button Button_Hz_mV{"Button_Hz_mV"}, Button_kHz_V{"Button_kHz_V"},
      Button_MHz{"Button_MHz"}, Button_Cancel{"Button_Cancel"};

  void FormShow();
  // Colours the edit: the window colour while its text converts (or is a lone "-"), magenta
  // while it does not.
  void Edit_ParamChange();

  // The digit buttons 0..9.
  std::array<ctl::Speed_Button*, 10> Digit_Buttons();
};

extern TForm_DInput* Form_DInput;

// The on-screen keys. Insert_Text replaces the selection (or inserts at the caret) and leaves
// the caret behind the new text, within the edit's length limit; Backspace deletes the selection
// or the character before the caret; Toggle_Sign turns a wholly selected text into "-", else
// adds or removes a leading "-" keeping the caret on the same digit.
void DInput_Insert_Text(TForm_DInput& form, const std::string& text);
void DInput_Backspace(TForm_DInput& form);
void DInput_Toggle_Sign(TForm_DInput& form);
// Converts the text with the unit's multiplier (1, 1000 or 1000000), stores it (DInput_Store),
// applies and closes with OK; text that does not convert closes as Cancel and stores nothing.
void DInput_Commit(TForm_DInput& form, double multiplier);
