#include "platform/canvas/bitmap.h"

#include <algorithm>

void Bitmap::Set_Size(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  std::vector<uint32_t> next(static_cast<size_t>(width) * height, raster::Pixel_Of(Brush_Color));
  for (int y = 0; y < std::min(height, height_); ++y)
    std::copy_n(Row(y), std::min(width, width_), next.data() + static_cast<size_t>(y) * width);
  pixels_.swap(next);
  width_ = width;
  height_ = height;
}

void Bitmap::Fill(uint32_t pixel) { std::fill(pixels_.begin(), pixels_.end(), pixel); }
