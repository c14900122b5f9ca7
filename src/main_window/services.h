// What the main window offers the other subsystems: the few of its routines that they call
// (the settings loader rebuilding the interface, the frame painter answering a model change
// and refreshing the decoder listing). Everything else of main_window is its own; the data
// others read is in window_state.
#pragma once

#include <cstdint>
#include <string>

class TMFrm;
class TForm_S_Decoders;

// Shows, hides and forces the controls for WIN_DT, Low_V_Div and Debug_Mode. A code outside
// the six models becomes Vynard Mini (program named vyn...) or KorvMk2. Sends nothing.
void Setup_Interface(TMFrm& form);
// "KorvMk2", "Vynard Mini", ... or "Unknown Type = " and four hexadecimal digits.
std::string Device_Type_Name(TMFrm& form, int32_t code);

// Recomputes the plot geometry from Image_M's size, resizes the bitmaps and lays out the
// V/div buttons. Does not repaint.
void Calc_Screen_Geometry(TMFrm& form);
// Switches between the full and the compact view and shows or hides the generator panel (only
// a model with a generator shows it).
void Set_Compact_View(TMFrm& form, bool compact, bool gen_view);

// Writes the English or the Russian text of every caption and hint. Does not redraw.
void Set_Language(TMFrm& form, bool russian);

// The serial decoders dialog (created once at start-up) and the refresh of its listing of the
// words decoded from the frame on show: the frame painter calls it after decoding, also while
// the dialog is hidden.
extern TForm_S_Decoders* Form_S_Decoders;
void Decoders_Show_Data(TForm_S_Decoders& form);

// The folder part of a path with its trailing separator; "" for a bare file name.
std::string Folder_Of(const std::string& path);

// The folder of the files the program keeps beside itself ("kvg.lst"), with its trailing
// separator: the program's own folder when it is writable, else the user's configuration folder.
std::string Program_Files_Folder();
