// The background (reference) oscillogram: a second, complete data set that the plot draws behind
// the live traces while View > "B.G. Oscillogram" is checked. The View menu exchanges the two
// sets whole, so that a stored oscillogram can be brought to the front, measured and sent back,
// and clears the background.
#pragma once

class TMFrm;

// The View menu opens: "B.G. Oscillogram" and "Clear B.G. Oscillogram" only with a background,
// the exchange only when either set has points.
void Menu_ViewClick(TMFrm& form);
// "Main <-> B.G. Oscillogram": shows the background and swaps the two sets (record, traces,
// sweep, trigger and zero levels, file names, file flags) with the worker paused. An empty side
// first takes the other's levels and file name, so they stay with the data on show. The live
// view then starts where the background's did.
void Menu_BG_DoClick(TMFrm& form);
// "Clear B.G. Oscillogram": the next redraw clears the background set.
void Menu_BG_ClrClick(TMFrm& form);

void Attach_Background_Handlers(TMFrm& form);
