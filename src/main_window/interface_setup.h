// Building the main window for a device type: its controls, layout and language.
#pragma once

#include <cstdint>
#include <string>

class TMFrm;

// Shows, hides and forces the controls for WIN_DT, Low_V_Div and Debug_Mode.
void Setup_Interface(TMFrm& form);
// Switches between the full and the compact view and shows or hides the generator panel.
void Set_Compact_View(TMFrm& form, bool compact, bool gen_view);
// Recomputes the plot geometry from the plot control's size and resizes the bitmaps.
void Calc_Screen_Geometry(TMFrm& form);
// Writes the English or Russian caption of every translated control.
void Set_Language(TMFrm& form, bool russian);
// "KorvMk2", "Vynard Mini", ... or "Unknown Type = " and four hexadecimal digits.
std::string Device_Type_Name(TMFrm& form, int32_t code);
