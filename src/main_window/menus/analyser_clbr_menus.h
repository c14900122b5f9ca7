// The Tools menu's openers of the two analyser calibrations ("Calibration..." of the network
// analyser, "OSL Calibration..." of the antenna analyser).
#pragma once

class TMFrm;

// Each enters its analyser mode first when it is off, shows its dialog modally with the window
// busy, then clears the live and background data and applies the main window's own settings,
// which take the instrument out of the calibration sweep.
void Menu_NA_ClbrClick(TMFrm& form);
void Menu_AA_ClbrClick(TMFrm& form);

void Attach_Analyser_Clbr_Handlers(TMFrm& form);
