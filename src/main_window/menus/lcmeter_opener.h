// The Tools menu's "LC Meter...": shows the LC meter, which takes A1, the channels, the probe
// and the analyser views over while it runs, and puts them back afterwards.
#pragma once

class TMFrm;

// Saves the channel, A1 probe, FFT and analyser checks and A1_Zero, shows Form_LCMeter
// modally, stops its sequence, restores them, clears both trace sets and applies the settings.
// The window is busy meanwhile.
void Menu_LCMeterClick(TMFrm& form);

void Attach_LC_Meter_Opener(TMFrm& form);
