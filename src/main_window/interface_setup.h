// Building the main window for a device type: its controls, layout and language.
#pragma once

#include <cstdint>
#include <string>

class TMFrm;

// Shows, hides and forces the controls for WIN_DT, Low_V_Div and Debug_Mode.
void Setup_Interface(TMFrm& form);
// Writes the English or Russian caption of every translated control.
void Set_Language(TMFrm& form, bool russian);
// "KorvMk2", "Vynard Mini", ... or "Unknown Type = " and four hexadecimal digits.
std::string Device_Type_Name(TMFrm& form, int32_t code);
// Connects the device menu, the low-V/div and debug items and the language items.
void Attach_Interface_Handlers(TMFrm& form);
