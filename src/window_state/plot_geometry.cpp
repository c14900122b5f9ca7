/*
 * Starts the plot at 500 by 256 pixels, hence scales of 500 / 5000 and 256 / 65536.
 */
#include "window_state/plot_geometry.h"

int32_t Plot_Width = 500, Plot_Height = 256, Plot_Left = 33, Plot_Top = 29;
int32_t Plot_Div_X = 50, Plot_Div_Y = 32;
double Plot_X_Scale = 0.1, Plot_Y_Scale = 256.0 / 65536.0;
uint8_t Font_Large, Font_Small;

int32_t FFT_Zoom_Value = 1, IQ_Zoom_Value = 1;

int32_t Drag_Item;
