// What the display offers the other subsystems: the painters of a redraw, the value formatter
// every readout and message uses, and the routines that edit the colour table. The colour
// table itself is in colors.h; everything else here is the display's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "acquisition/fft.h"

class TMFrm;

// The painter's spectra of A1 and A2 (running sums of the averaged power spectrum, one per bin);
// a data file stores and restores the valid ones.
extern std::array<double, FFT_Max_Bins> Spectrum_A1, Spectrum_A2;

// Where the last redraw started the view: the live sample at the plot's left edge (the
// horizontal scroll bar) and the background sample under that edge (may be negative).
extern int32_t View_Start, BG_View_Start;

// ---- One redraw, in the order Sync_Gui_Update calls them (GUI thread only) -------------------
void Draw_Scope_Frame(TMFrm& form);   // the frame into the back buffer
void Draw_Overlay(TMFrm& form);       // margins, texts, markers, scales; copy to the screen
void Update_Gen_Labels(TMFrm& form);  // the generator panel's labels

// Called by the frame painter after it decoded the serial lines of the frame on show (GUI
// thread, inside the worker's Synchronize), also while the decoders dialog is hidden: the
// dialog refreshes its listing. Installed once at start by the program's entry.
void Install_Decoded_Words_Hook(void (*hook)());

// Connects Timer2 (50 ms, the persistence fade) to its handler.
void Attach_Fade_Timer(TMFrm& form);

// ---- Values as the user reads them -------------------------------------------------------------
// Formats Value, given in the base unit of `Unit` (0 time in ns, 1 voltage in uV, 2 frequency in
// Hz, 3 capacitance in pF, 4 inductance in nH, 5 resistance in ohms, 6 power in uW), with an SI
// prefix and the unit. Resolution <= 0 asks for |Resolution| significant digits, > 0 for a
// resolution of 10^(Resolution - 4) base units. Compact drops the blank (and for voltage all
// but the prefix letter).
std::string Format_Value_Unit(double Value, int32_t Unit, int32_t Resolution, bool Compact);
// A value with no decimals when its fractional part is below 0.01 in magnitude, else with one
// (the Smith chart's labels, the antenna analyser's reference impedance). NaN gives "NAN".
std::string Format_Short_Number(double value);

// The x in the generator panel's frequency label that splits its left value (sweep start,
// pulse width) from its right one (sweep stop, pulse period); written by Update_Gen_Labels.
extern int32_t Label_F_Split_X;

// ---- The colour table (colors.h) -------------------------------------------------------------
// Sets every analyser colour to the entry it follows (after the stored entries were read).
void Refill_Follower_Colors();
// Writes one chosen (stored) entry and its followers. Any other index (a follower, the spare,
// out of range) changes nothing and gives false.
bool Set_Screen_Color(int index, int32_t color);
// Writes a preset into the chosen entries and their followers; the spare is left alone.
enum class Color_Preset { Set, BW };
void Apply_Color_Preset(Color_Preset preset);
// Per byte (red, green, blue): trunc(b1 + (b0 - b1) / k), top byte 0. k = 1 gives c0, 2 the
// midpoint, a large k approaches c1. A byte that leaves 0..255 (k below 1) is clamped; a byte
// that is not a number (k = 0 with equal bytes, NaN k) takes c1's byte.
int32_t Blend_Color(int32_t c0, int32_t c1, double k);
