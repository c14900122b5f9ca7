// The mouse on the plot Image_M: a press with the left or right button picks the nearest handle
// (a zero in the left margin, a cursor on the plot, a trigger level in the right margin) and
// moves it to the pointer, dragging moves it on, the release opens the antenna analyser's
// popups; double clicks above and below the plot switch the compact view and the generator
// panel; the wheel zooms around the pointer. Positions go through the plot geometry
// (window_state/plot_geometry.h); Drag_Item holds the handle.
#pragma once

#include <cstdint>

#include "platform/ctl/controls.h"

class TMFrm;

// Double-click bookkeeping: whether the last press was above / below the plot, and the press
// that follows a handled double click, which does nothing.
extern uint8_t Dbl_Click_Above, Dbl_Click_Below, Dbl_Click_Swallow;

// X, Y in Image_M's coordinates. The right button snaps to half divisions. Only the left and
// right buttons act; a move acts only while one of them is held.
void Image_MMouseDown(TMFrm& form, ctl::Mouse_Button button, unsigned shift, int X, int Y);
void Image_MMouseMove(TMFrm& form, unsigned shift, int X, int Y);
void Image_MMouseUp(TMFrm& form, ctl::Mouse_Button button, unsigned shift, int X, int Y);
void Image_MDblClick(TMFrm& form);

// One notch of the wheel with the pointer at X in Image_M's coordinates: the time base, the
// spectrum zoom or the analyser zoom one step in (up) or out, the view moved so that what was
// under the pointer stays there where the record allows.
void FormMouseWheelUp(TMFrm& form, int X);
void FormMouseWheelDown(TMFrm& form, int X);
// The wheel turned by delta (120 a notch) with the pointer at x, y in the form's client
// coordinates: notches over Image_M are taken (partial turns add up); false elsewhere.
bool FormMouseWheel(TMFrm& form, int delta, int x, int y);

// Connects Image_M's mouse handlers and the form's wheel.
void Attach_Plot_Mouse_Handlers(TMFrm& form);
