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

void Bitmap_Canvas::LineTo(int x, int y) {
  raster::Line(bitmap_.Surface(), pen_pos_.x, pen_pos_.y, x, y, raster::Pixel_Of(Pen.Color));
  pen_pos_ = {x, y};
}

void Bitmap_Canvas::Polyline(std::span<const Canvas_Point> points) {
  raster::Polyline(bitmap_.Surface(), points, raster::Pixel_Of(Pen.Color));
}

void Bitmap_Canvas::Column_Strokes(int x0, std::span<const int> top, std::span<const int> bottom) {
  raster::Column_Strokes(bitmap_.Surface(), x0, top, bottom, raster::Pixel_Of(Pen.Color));
}

void Bitmap_Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  const raster::Surface s = bitmap_.Surface();
  const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  if (Brush.Style == Brush_Style::Solid && r - int64_t{l} > 2 && b - int64_t{t} > 2)
    raster::Fill_Rect(s, l + 1, t + 1, r - 1, b - 1, raster::Pixel_Of(Brush.Color));
  raster::Frame_Rect(s, l, t, r, b, raster::Pixel_Of(Pen.Color));
}

void Bitmap_Canvas::FillRect(int x1, int y1, int x2, int y2) {
  if (Brush.Style == Brush_Style::Clear) return;
  raster::Fill_Rect(bitmap_.Surface(), x1, y1, x2, y2, raster::Pixel_Of(Brush.Color));
}

void Bitmap_Canvas::Polygon(std::span<const Canvas_Point> points) {
  const raster::Surface s = bitmap_.Surface();
  if (Brush.Style == Brush_Style::Solid) raster::Fill_Polygon(s, points, raster::Pixel_Of(Brush.Color));
  const uint32_t pen = raster::Pixel_Of(Pen.Color);
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const Canvas_Point a = points[i], b = points[(i + 1) % n];
    raster::Line(s, a.x, a.y, b.x, b.y, pen);
  }
}

void Bitmap_Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (bitmap_.Kind() == Bitmap_Kind::Fade_Codes) return;
  Installed_Text_Shapes().Ellipse(bitmap_.Surface(), std::min(x1, x2), std::min(y1, y2),
                                  std::max(x1, x2), std::max(y1, y2), Pen, Brush);
}

void Bitmap_Canvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (bitmap_.Kind() == Bitmap_Kind::Fade_Codes) return;
  Installed_Text_Shapes().Pie(bitmap_.Surface(), std::min(x1, x2), std::min(y1, y2),
                              std::max(x1, x2), std::max(y1, y2), x3, y3, x4, y4, Pen, Brush);
}

void Bitmap_Canvas::TextOut(int x, int y, std::string_view text) {
  if (bitmap_.Kind() != Bitmap_Kind::Fade_Codes)
    Installed_Text_Shapes().Text_Out(bitmap_.Surface(), x, y, text, Font, Brush);
  Pen_After_Text(x, y, TextWidth(text));
}

int Bitmap_Canvas::TextWidth(std::string_view text) {
  return Installed_Text_Shapes().Text_Width(Font, text);
}

void Bitmap_Canvas::Draw(int x, int y, const Bitmap& source) {
  // The copy only reads its source.
  raster::Copy(bitmap_.Surface(), x, y, const_cast<Bitmap&>(source).Surface());
}

void Bitmap_Canvas::Draw_Transparent(int x, int y, const Bitmap& source, int32_t key_color) {
  raster::Copy_Transparent(bitmap_.Surface(), x, y, const_cast<Bitmap&>(source).Surface(),
                           raster::Pixel_Of(key_color));
}
