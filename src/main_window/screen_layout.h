// The plot geometry every painter and the mouse handling use, and the window layout routines
// that compute it: the full and the compact view, the generator panel, the V/div blocks.
#pragma once

#include <cstdint>

#include "platform/ctl/controls.h"

class TMFrm;

// Plot geometry (valid until the next Calc_Screen_Geometry).
extern int32_t Plot_Width;    // a multiple of 20, at least 125
extern int32_t Plot_Height;   // a multiple of 16, at least 64
extern int32_t Plot_Left, Plot_Top;
extern int32_t Plot_Div_X;    // pixels per horizontal division (10 divisions)
extern int32_t Plot_Div_Y;    // pixels per vertical division (8 divisions)
extern double Plot_X_Scale;   // pixels per horizontal position unit (5000 span the width)
extern double Plot_Y_Scale;   // pixels per sample code (65536 span the height)
extern uint8_t Font_Large, Font_Small;  // layout class: 15-, 11- or (neither) 13-pixel text

// Window state of the layout.
extern uint8_t Compact_Active;  // the compact view is in force
extern uint8_t Compact_First;   // the compact view has never been entered
struct Window_Bounds {
  ctl::Window_State state = ctl::Window_State::Normal;
  int left = 0, top = 0, width = 0, height = 0;
};
extern Window_Bounds Compact_Bounds;

// Recomputes the plot geometry from Image_M's size, resizes the bitmaps and lays out the
// V/div buttons. Does not repaint.
void Calc_Screen_Geometry(TMFrm& form);
// Switches between the full and the compact view and shows or hides the generator panel (only
// a model with a generator shows it).
void Set_Compact_View(TMFrm& form, bool compact, bool gen_view);

// The window was resized: new geometry, then a redraw. Ignored until the design geometry is
// known.
void FormResize(TMFrm& form);
// View > Compact View and View > Generator (also a double click above or below the plot).
void Menu_CompactClick(TMFrm& form);
void Menu_Gen_ViewClick(TMFrm& form);
// What the plot shows: the back buffer at (0, 0).
ctl::Pixel_View Image_MPaint(TMFrm& form);
// Connects the window's resize, the two view items and the plot's painting.
void Attach_Layout_Handlers(TMFrm& form);
