// What the remote control reads of the frame on show, taken by the redraw that showed it (on
// the GUI thread, while the worker waits in Synchronize): the frame record at every redraw, the
// samples, the analyser sweep and the spectrum at the first redraw after a query asked for
// them. So no query pauses the worker or slows the display, and what a query reports is what
// the screen showed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "acquisition/frame_record.h"

struct Shown_Data {
  uint64_t redraw = 0;  // the redraw that took it (0: none yet)
  Frame_Record record;
  // Per channel its minimum and maximum codes (Trace_Set's order), each as long as the
  // channel's count (Analog_Count for A1/A2, Digital_Count for D1..D4); the maxima only with
  // the peak detector.
  std::array<std::vector<int32_t>, Trace_Set::Array_Count> traces;
  // The analyser sweep, Analog_Count points of an analyser frame, on the screen's scale: the
  // network analyser's transfer function as its graphs and its CSV export read it (its
  // magnitude's 20 log10 the gain in dB they show), the antenna analyser's reflection
  // coefficient against 50 ohms as its Touchstone export writes it.
  std::vector<double> sweep_re, sweep_im;
  // The spectrum on show: its levels in dB of the view's scale, bin_hz apart from 0 Hz.
  bool spectrum_shown = false;
  bool spectrum_a1 = true;
  std::vector<double> spectrum_db;
  double spectrum_bin_hz = -1;
};

// The redraw hook (acquisition's Gui_Update_Hooks::frame_shown).
void Remote_Frame_Shown();

// Redraws since the start.
uint64_t Redraws_Shown();
// The frame record of the last redraw.
const Frame_Record& Shown_Record();
// Asks for the data of the frame on show: the next redraw takes them (one is requested while
// acquisition is stopped; while it runs, the next frame's redraw takes them).
void Ask_For_Shown_Data();
// The data the last asked-for redraw took.
const Shown_Data& Shown_Data_Taken();
// Back to the start: nothing seen, nothing taken, nothing asked for.
void Forget_Shown_Frame();
