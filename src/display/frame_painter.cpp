#include "display/frame_painter.h"

// Painting is not built yet.
void Draw_Scope_Frame(TMFrm&) {}
void Draw_Overlay(TMFrm&) {}
void Update_Gen_Labels(TMFrm&) {}
