// An off-screen 32-bit bitmap (0x00RRGGBB, blue in the low byte) that the painters draw into
// and the plot control shows as it is.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ctl/controls.h"

class Bitmap {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizes; new pixels take the brush colour (a colour 0x00BBGGRR as the controls use).
  void Set_Size(int width, int height);
  int32_t Brush_Color = 0xFFFFFF;
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  void Fill(uint32_t pixel);
  ctl::Pixel_View View() const { return {pixels_.data(), width_, height_, width_}; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};
