// The main window's opener of the System Calibrate dialog (Options menu, debug mode only).
//
// It marks the window busy, switches the interface to a connected instrument of another type,
// keeps the display settings the dialog takes over and the record under edit, and holds the
// records that status packets bring while the dialog is open. OK with the instrument connected
// writes the record whole and waits for the instrument's acknowledge; a write that is not
// acknowledged, Cancel and every other way out put the old record (and its DAC correction
// table) back. The display settings are restored and applied in every case.
#pragma once

class TMFrm;

// "System Calibration...".
void Menu_SystemCalibrationClick(TMFrm& form);

// Connects the menu item.
void Attach_System_Calibration_Opener(TMFrm& form);
