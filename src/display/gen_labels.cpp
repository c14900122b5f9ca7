// The generator panel's labels (Update_Gen_Labels, declared with the painters of a redraw).
#include "display/frame_painter.h"

// The labels are not refreshed yet: they keep their design texts.

void Update_Gen_Labels(TMFrm&) {}
