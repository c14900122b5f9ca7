// The painters of one redraw, in the order Sync_Gui_Update calls them (what the frame painter
// decides for every frame it draws is in painter_state.h).
//
// Draw_Scope_Frame composes the plot into the main window's back buffer: background, grid,
// background and live traces (into the persistence bitmap under View > Persistence), serial
// decoding, analyser curves, spectra, cursors, warnings. Draw_Overlay then paints the margins,
// the readouts and the handles, and shows the result. Both run on the GUI thread only (inside
// the worker's Synchronize), so what they read of the frame record and the traces is stable.
#pragma once

#include "display/overlay.h"
#include "display/painter_state.h"
#include "display/services.h"

class Canvas;
class TMFrm;

// Draw_Scope_Frame on given canvases: `back` stands for the back buffer's, `persistence` for
// the persistence bitmap's (the fade and the copy still work on the form's bitmaps). The
// overlay's counterpart, Paint_Overlay, is in overlay.h.
void Paint_Scope_Frame(TMFrm& form, Canvas& back, Canvas& persistence);

