// Painter tests on a tiny plot: the plot geometry and the colours are set for the test and put
// back afterwards, so that one pixel is one division of codes that is easy to read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "main_window/layout/screen_layout.h"
#include "platform/canvas/bitmap.h"
#include "platform/canvas/raster.h"
#include "window_state/colors.h"

struct Saved_Plot_Geometry {
  int32_t width = Plot_Width, height = Plot_Height, left = Plot_Left, top = Plot_Top;
  int32_t div_x = Plot_Div_X, div_y = Plot_Div_Y;
  double x_scale = Plot_X_Scale, y_scale = Plot_Y_Scale;
  uint8_t large = Font_Large, small = Font_Small;
  decltype(Screen_Colors) colors = Screen_Colors;
  ~Saved_Plot_Geometry() {
    Plot_Width = width, Plot_Height = height, Plot_Left = left, Plot_Top = top;
    Plot_Div_X = div_x, Plot_Div_Y = div_y;
    Plot_X_Scale = x_scale, Plot_Y_Scale = y_scale;
    Font_Large = large, Font_Small = small;
    Screen_Colors = colors;
  }
};

// Sets a plot of w x h pixels at (left, top), 10 x 8 divisions.
inline void Set_Plot(int w, int h, int left = 0, int top = 0) {
  Plot_Width = w;
  Plot_Height = h;
  Plot_Left = left;
  Plot_Top = top;
  Plot_Div_X = w / 10;
  Plot_Div_Y = h / 8;
  Plot_X_Scale = w * 0.0002;
  Plot_Y_Scale = h / 65536.0;
}

// Each pixel of a bitmap as the mark of its colour value in the legend, '?' for any other.
inline std::string Picture(const Bitmap& bmp, const std::vector<std::pair<int32_t, char>>& legend) {
  std::string s;
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      char ch = '?';
      const uint32_t p = bmp.Row(y)[x] & 0xFFFFFFu;
      for (const auto& [color, mark] : legend)
        if (p == raster::Pixel_Of(color)) ch = mark;
      s += ch;
    }
    s += '\n';
  }
  return s;
}
