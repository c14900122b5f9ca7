// The small painters every frame uses: the plot frame, the 10 x 8 division grid with its minor
// ticks, the trigger-position line and the two centred warning boxes of the spectrum and the
// analyser views. Positions come from the plot geometry, colours from Screen_Colors; every line
// is drawn up to, not including, its end point.
#pragma once

class Canvas;
class TMFrm;

// A closed rectangle one pixel outside the plot, in Color_Grid_Frame.
void Draw_Plot_Frame(Canvas& canvas);
// Division lines every Plot_Width div 10 and Plot_Height div 8 pixels, and 50 + 40 minor ticks
// along the edges and the centre lines, in Color_Grid.
void Draw_Grid(Canvas& canvas);
// The vertical line at the trigger sample of the live frame, in Color_Trig_Pos; nothing when
// the trigger lies left of the view.
void Draw_Trig_Position(Canvas& canvas);
// Why the requested spectrum is missing, or that its input is overdriven, in Color_FFT.
void Draw_FFT_Warning(TMFrm& form, Canvas& canvas);
// Why the analyser sweep is unusable: generator off or too weak (antenna analyser only), input
// overdriven.
void Draw_Generator_Warning(Canvas& canvas, bool antenna);
