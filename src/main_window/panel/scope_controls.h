// The oscilloscope's everyday controls on the main window: time base, V/div, coupling and
// bandwidth, trigger, channels, cursors, readouts and drawing mode; the V/div caption buttons'
// probe toggle; and the 1-2-5 steppers the keyboard and the wheel use.
#pragma once

#include <cstdint>

#include "window_state/plot_geometry.h"

class TMFrm;

// The probe factor the V/div caption button switches back to, as an index of the channel's
// probe items (0 x0.1, 2 x10, 3 x20, 4 x100, 5 user probe 1, 6 user probe 2; x1 is never kept).
extern int32_t Probe_Memory_A1, Probe_Memory_A2;

// With a factor other than x1 checked: remembers it and checks x1. With x1 checked: checks the
// remembered factor again, unless only_to_x1 is set.
void Toggle_Probe_A1(TMFrm& form, bool only_to_x1);
void Toggle_Probe_A2(TMFrm& form, bool only_to_x1);

// The steppers. Each moves one step along its list, stops at the ends without wrapping and
// applies nothing itself. Those with a ratio return it (new to old value, taken as >= 1: 2, or
// 2.5 where a 2 and a 5 meet); 1.0 when nothing moved.
double Time_Base_Slower(TMFrm& form);
double Time_Base_Faster(TMFrm& form);
double FFT_Zoom_In(TMFrm& form);
double FFT_Zoom_Out(TMFrm& form);
double IQ_Zoom_In(TMFrm& form);
double IQ_Zoom_Out(TMFrm& form);
void NA_Amp_Range_Next(TMFrm& form);
void NA_Amp_Range_Prev(TMFrm& form);
void AA_Imp_Range_Next(TMFrm& form);
void AA_Imp_Range_Prev(TMFrm& form);
void AA_SWR_Range_Next(TMFrm& form);
void AA_SWR_Range_Prev(TMFrm& form);
void AA_Q_Range_Next(TMFrm& form);
void AA_Q_Range_Prev(TMFrm& form);

// Connects the controls above to their handlers and gives the probe memories their start.
void Attach_Scope_Control_Handlers(TMFrm& form);
