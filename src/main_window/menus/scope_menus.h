// The Options menu's probe, sampling and frequency-meter items and the File menu's
// "WPS (max)" items: settings held as checked menu items of the main window.
#pragma once

#include <cstdint>
#include <string>

class TMFrm;

// The caption of a user-defined probe from its attenuation in 0.1 dB: the attenuation in dB
// with one decimal, then the voltage ratio, "46,0 dB (x200)", or for a gain "-6,0 dB (Gain 2,00)"
// (program's decimal separator).
std::string User_Probe_Caption(int32_t attenuation);

// The Options menu opens: the user probes' captions follow Probe_1_Att and Probe_2_Att.
void Menu_OptionsClick(TMFrm& form);

void Attach_Scope_Menu_Handlers(TMFrm& form);
