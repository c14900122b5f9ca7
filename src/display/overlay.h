// The overlay that finishes every frame: the border around the plot, the plot frame, the
// activity indicator, the readouts, the analyser scales or, in the oscilloscope view, the
// handles at the plot edges (trigger levels, trigger source, channel zeros, digital labels) and
// the spectrum's dB scale; then the back buffer goes to the screen. Draw_Overlay (declared in
// services.h) also runs alone while the user drags a handle.
#pragma once

#include <cstdint>

#include "window_state/plot_geometry.h"  // Drag_Item

class Canvas;
class Frame_Record;
class TMFrm;

// Draw_Overlay on a given canvas: `back` stands for the back buffer's.
void Paint_Overlay(TMFrm& form, Canvas& back);

// A filled triangle at the right edge at code position c (0 bottom .. 65536 top) marking the
// trigger level of the record's trigger source; an analog source's level is carried over to
// the current V/div with c its shown zero. Off the screen: a triangle above or below the edge.
void Draw_Trig_Source_Marker(Canvas& canvas, int c, const Frame_Record& record, int32_t color);
// A1 or A2 trigger-level marker at the right edge; while dragged also the level and the edges of
// the noise-reject band across the plot.
void Draw_Trig_Band_Marker(Canvas& canvas, double level, bool dragged, int32_t color, bool selected);
// The arrow at the left edge at an analog channel's zero (codes).
void Draw_Channel_Marker(Canvas& canvas, int zero, int32_t color, bool overdriven);
// "D1" .. "D4" at the left edge, in the middle of the channel's division.
void Draw_Digital_Labels(Canvas& canvas, int k, int32_t color);
// The activity indicator in the top border: FPGA configuration progress, or frames and status
// packets coming in.
void Draw_Busy_Spinner(Canvas& canvas);
// dB labels of the division lines of the spectrum, from `top` down by `step` per division.
void Draw_FFT_dB_Axis(Canvas& canvas, int top, int step, int32_t color);
// The kind and duration of the live frame's trigger event in a box at the trigger point.
void Draw_Trig_Event_Time(TMFrm& form, Canvas& canvas);
