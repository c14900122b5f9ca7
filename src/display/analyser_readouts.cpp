// The network- and antenna-analyser marker readouts of the text grid.
#include "display/screen_text.h"

// Not drawn yet.
void Draw_Analyser_Marker_Readouts(TMFrm&, Screen_Text_Writer&, const Screen_Text_Layout&) {}
