// The window layout routines that compute the plot geometry (window_state/plot_geometry.h):
// the full and the compact view, the generator panel, the V/div blocks.
#pragma once

#include <cstdint>

#include "platform/ctl/controls.h"
#include "window_state/plot_geometry.h"

class TMFrm;

// Window state of the layout.
extern uint8_t Compact_Active;  // the compact view is in force
extern uint8_t Compact_First;   // the compact view has never been entered
struct Window_Bounds {
  ctl::Window_State state = ctl::Window_State::Normal;
  int left = 0, top = 0, width = 0, height = 0;
};
extern Window_Bounds Compact_Bounds;
extern uint8_t Full_View_Maximized;  // the full view was maximised when the compact one came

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
