// What the display offers the other subsystems: the painters of a redraw and what they leave
// for the data files (the spectra, the view's start). The value formatter every readout uses is
// the platform's (format_value.h, included here); the colour table is in window_state/colors.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "acquisition/fft.h"
#include "platform/format_value.h"

class Frame_Record;
class TMFrm;

// The painter's spectra of A1 and A2 (running sums of the averaged power spectrum, one per bin);
// a data file stores and restores the valid ones.
extern std::array<double, FFT_Max_Bins> Spectrum_A1, Spectrum_A2;

// Where the last redraw started the view: the live sample at the plot's left edge (the
// horizontal scroll bar) and the background sample under that edge (may be negative).
extern int32_t View_Start, BG_View_Start;

// The spectrum's horizontal scale as the painter draws it: FFT_Points / 2 bins across the plot
// at zoom 1, the first at FFT_View_Start. Spectrum_Bin_Hz is the frequency step of one drawn bin:
// Fs / FFT_Points for a spectrum of the frame's samples (Fs = 1e12 / Sample_Period_Ps), and
// 200 MHz / M = 2 x 1 GHz / FFT_Points for the acquisition thread's multi-rate spectrum
// (FFT_Points = 10 M there). -1 when the record holds no scale (no period, no transform).
// Every readout that turns a spectrum position into a frequency uses it.
double Spectrum_Bin_Hz(const Frame_Record& r);
// The pixels one bin takes at a zoom: zoom x Plot_Width / (FFT_Points / 2); 0 without a
// transform. The painter draws with it, the wheel zooms around the pointer with it.
double Spectrum_Pixels_Per_Bin(const Frame_Record& r, int32_t zoom);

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

// The x in the generator panel's frequency label that splits its left value (sweep start,
// pulse width) from its right one (sweep stop, pulse period); written by Update_Gen_Labels.
extern int32_t Label_F_Split_X;
