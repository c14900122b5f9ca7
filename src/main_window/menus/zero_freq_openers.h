// The main window's openers of the zero and the frequency calibration (Options menu).
//
// Each marks the window busy, keeps what its dialog changes, shows the dialog centred and puts
// back what the result does not keep. The zero calibration's record is kept whole: status
// packets leave it alone while the dialog is open (Clbr_Rx_Hold); OK writes it into the
// instrument and waits for the instrument's acknowledge, and a write that is not acknowledged
// is reported and leaves the program's copy as it was, as every other way out does.
#pragma once

class TMFrm;

// "Zero Calibration...": the manual dialog on the mini analyser, else the automatic one.
void Menu_ZeroCalibrationClick(TMFrm& form);
// "System Freq. Calibration...": Cancel restores Freq_Clbr, any other result saves the
// program INI; the instrument is told either way.
void Menu_Freq_CalibrationClick(TMFrm& form);

// Connects the two menu items.
void Attach_Zero_Freq_Openers(TMFrm& form);
