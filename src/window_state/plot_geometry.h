// The plot's geometry and zoom: set by the main window's layout and controls, read by the
// painters and the mouse handling; and the handle the mouse is dragging on the plot.
#pragma once

#include <cstdint>

// Plot geometry (valid until the next Calc_Screen_Geometry).
extern int32_t Plot_Width;    // a multiple of 20, at least 125
extern int32_t Plot_Height;   // a multiple of 16, at least 64
extern int32_t Plot_Left, Plot_Top;
extern int32_t Plot_Div_X;    // pixels per horizontal division (10 divisions)
extern int32_t Plot_Div_Y;    // pixels per vertical division (8 divisions)
extern double Plot_X_Scale;   // pixels per horizontal position unit (5000 span the width)
extern double Plot_Y_Scale;   // pixels per sample code (65536 span the height)
extern uint8_t Font_Large, Font_Small;  // layout class: 15-, 11- or (neither) 13-pixel text

// Spectrum zoom (1, 2, 5 ... 500, from FFT_Zoom) and analyser zoom (1, 2, 5, 10, 20): the
// steppers set them at once, the frame painter derives them again on every redraw.
extern int32_t FFT_Zoom_Value, IQ_Zoom_Value;

// The handle picked by the last button press on the plot (0 none), with the setting it moves:
// cursors (1 Marker_x, 2 Marker_y, 3 Marker1_x, 4 Marker1_y, 5 Marker2_x, 6 Marker2_y), trigger
// levels in the right margin (7 A1, 8 A2), zeros in the left margin (9 A1, 10 A2, 11 and 12 the
// background's), and the antenna analyser's popups pending until the release (13 left, 14 right).
// The overlay highlights a dragged trigger level.
extern int32_t Drag_Item;
constexpr int32_t Drag_None = 0, Drag_Cursor_X = 1, Drag_Cursor_Y = 2, Drag_Cursor1_X = 3,
                  Drag_Cursor1_Y = 4, Drag_Cursor2_X = 5, Drag_Cursor2_Y = 6,
                  Drag_Trig_Level_A1 = 7, Drag_Trig_Level_A2 = 8, Drag_Zero_A1 = 9,
                  Drag_Zero_A2 = 10, Drag_BG_Zero_A1 = 11, Drag_BG_Zero_A2 = 12,
                  Drag_Popup_Left = 13, Drag_Popup_Right = 14;
