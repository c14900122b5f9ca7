// The diagnostic text blocks over the top of the plot: "Extra Info", and in debug mode the link
// and the reconstruction statistics.
#pragma once

class Canvas;
class TMFrm;

// The blocks whose menu items are checked, on the back buffer's canvas.
void Draw_Extra_Info(TMFrm& form, Canvas& canvas);
