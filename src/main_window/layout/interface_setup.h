// Building the main window for a device type: its controls, layout and language.
#pragma once

#include <cstdint>
#include <string>

#include "main_window/layout/language.h"
#include "window_state/device_types.h"

class TMFrm;

// Shows, hides and forces the controls for WIN_DT, Low_V_Div and Debug_Mode. A code outside
// the six models becomes Vynard Mini (program named vyn...) or KorvMk2. Sends nothing.
void Setup_Interface(TMFrm& form);

// The interface follows WIN_DT: Setup_Interface, the compact and generator views as checked,
// the plot geometry and the captions in the current language. Sends nothing.
void Rebuild_For_Device_Type(TMFrm& form);
// After settings were loaded: Setup_Interface and the plot geometry.
void Setup_After_Settings(TMFrm& form);

// Rebuilds the whole interface for a model (WIN_DT := code) and applies the settings.
void Select_Device_Model(TMFrm& form, int32_t code);
// The first three letters of the program's file name, in capitals, are "VYN": an analyser.
bool Analyser_Program_Name();

// The Device menu is opened: the analyser models are offered only where they can matter.
void Menu_DeviceClick(TMFrm& form);
// The low-V/div and debug options: toggle, then rebuild the interface as a model change does.
void Menu_Low_V_DivClick(TMFrm& form);
void Menu_DebugClick(TMFrm& form);

// Connects the device menu, the low-V/div and debug items, the language items, the window's
// resize, the compact and generator views and the plot's painting.
void Attach_Interface_Handlers(TMFrm& form);
