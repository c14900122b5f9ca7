#include "display/screen_text.h"

// The readouts are not drawn yet.

void Draw_Screen_Text(TMFrm&, Canvas&) {}
