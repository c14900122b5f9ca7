#include "main_window/screen_layout.h"

int32_t Plot_Width = 500, Plot_Height = 256, Plot_Left = 33, Plot_Top = 29;
int32_t Plot_Div_X = 50, Plot_Div_Y = 32;
double Plot_X_Scale = 0.1, Plot_Y_Scale = 256.0 / 65536.0;
uint8_t Font_Large, Font_Small;
uint8_t Compact_Active, Compact_First = 1;
Window_Bounds Compact_Bounds;

// The layout is not computed yet: the design geometry stays.
void Calc_Screen_Geometry(TMFrm&) {}
void Set_Compact_View(TMFrm&, bool, bool) {}
