#include "display/extra_info.h"

// The extra info blocks are not drawn yet.

void Draw_Extra_Info(TMFrm&, Canvas&) {}
