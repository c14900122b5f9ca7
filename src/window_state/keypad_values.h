// The generator values the numeric keypad takes, as the model keeps them: the keypad's modes,
// its working values, the largest value each mode takes and how a value is stored into the
// generator settings. Below both user interfaces: the keypad dialog and the remote control
// store through here, then apply the settings.
#pragma once

#include <cstdint>

class TMFrm;

// The keypad's modes (TForm_DInput::Mode).
enum : int32_t { Keypad_Freq = 0, Keypad_Start = 1, Keypad_Stop = 2, Keypad_mVpp = 3,
                 Keypad_dBm = 4, Keypad_mVrms = 5, Keypad_Width = 6, Keypad_Period = 7,
                 Keypad_Program = 8 };

// The keypad's working values, kept between showings: the generator frequency or sweep start
// and the sweep stop in hertz, the level in mV peak to peak.
extern double DInput_Start_Freq, DInput_Stop_Freq, DInput_Level;

// The generator panel and its keypad show the level the output delivers, the open-circuit
// amplitude divided by k1 and k2: k1 is 2 with AM or SUM modulation (the carrier has half the
// swing, so that full depth fits), k2 is 2 with the 50 ohm level (half the voltage across the
// load); 1 otherwise.
struct Gen_Level_Divisors {
  int k1 = 1, k2 = 1;
};
Gen_Level_Divisors Gen_Level_Divisors_Of(const TMFrm& form);

// What a unit button does with its number: stores `value` (hertz, or the level in the mode's
// unit) into the generator settings as the keypad in `mode` stores it (the caller applies them).
// Values beyond the generator's reach are taken as its limit.
void DInput_Store(int32_t mode, double value);
// The largest value the keypad takes as it stands in `mode`: the highest frequency (Hz) for
// Keypad_Freq, the highest level (mVpp) for Keypad_mVpp; infinity for the other modes.
double DInput_Max(int32_t mode);
