// The plot's geometry and zoom: set by the main window's layout and controls, read by the
// painters and the mouse handling.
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
