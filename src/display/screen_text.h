// The text readouts in the margins above and below the plot: status lines, time and frequency,
// cursors, measurements, spectral peaks and the analyser markers.
#pragma once

class Canvas;
class TMFrm;

// Every readout, on the back buffer's canvas, after the margins were filled.
void Draw_Screen_Text(TMFrm& form, Canvas& canvas);
