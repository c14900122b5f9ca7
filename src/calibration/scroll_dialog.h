// The one layout of the calibration dialogs that set a single value (the zero shift, the
// reference oscillator's correction).
#pragma once

#include "platform/ctl/controls.h"

// The layout of the calibration dialogs that set one value with a scroll bar: the value in a
// bold label above the bar (min..max, large steps of 10), OK and Cancel (also Esc) below, each
// ending the dialog with its result.
void Lay_Out_Scroll_Dialog(ctl::Form& form, ctl::Label& value, ctl::Scroll_Bar& bar, int min,
                           int max, ctl::Button& ok, ctl::Button& cancel);
