// An off-screen 32-bit bitmap (pixels 0x00RRGGBB, blue in the low byte) that the painters draw
// into through its canvas and the plot control shows as it is.
//
// A screen bitmap keeps the top byte of its pixels 0. A bitmap of fade codes (the persistence
// bitmap) keeps a fade code in the top byte of each pixel: every drawing operation writes code 0
// (a fresh pixel) and the fade pass rewrites the codes through Row(); its canvas draws no text,
// ellipses or pies.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/raster.h"
#include "platform/ctl/controls.h"

// The canvas of a bitmap: lines, rectangles and polygons by our rasteriser, text, ellipses and
// pies by the installed backend. A bitmap that holds fade codes gets no text, ellipses or pies
// (their blended edge pixels would carry no valid code).
class Bitmap_Canvas final : public Canvas {
 public:
  explicit Bitmap_Canvas(Bitmap& bitmap) : bitmap_(bitmap) {}
  Bitmap_Canvas(const Bitmap_Canvas&) = delete;
  Bitmap_Canvas& operator=(const Bitmap_Canvas&) = delete;

  void LineTo(int x, int y) override;
  void Polyline(std::span<const Canvas_Point> points) override;
  void Column_Strokes(int x0, std::span<const int> top, std::span<const int> bottom) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void FillRect(int x1, int y1, int x2, int y2) override;
  void Polygon(std::span<const Canvas_Point> points) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void TextOut(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;
  void Draw(int x, int y, const Bitmap& source) override;
  void Draw_Transparent(int x, int y, const Bitmap& source, int32_t key_color) override;

 private:
  Bitmap& bitmap_;
};

enum class Bitmap_Kind { Screen, Fade_Codes };

class Bitmap {
 public:
  explicit Bitmap(Bitmap_Kind kind = Bitmap_Kind::Screen) : kind_(kind) {}
  // The canvas refers to its bitmap: bitmaps stay where they were made.
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  Bitmap_Canvas Canvas{*this};
  // The canvas's brush colour (a colour value 0x00BBGGRR); resizing fills new pixels with it.
  int32_t& Brush_Color = Canvas.Brush.Color;

  Bitmap_Kind Kind() const { return kind_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizes, keeping the pixels of the common area; new pixels take the brush colour.
  void Set_Size(int width, int height);
  // Scan-line access, 0 <= y < Height().
  uint32_t* Row(int y) {
    assert(y >= 0 && y < height_);
    return pixels_.data() + static_cast<size_t>(y) * width_;
  }
  const uint32_t* Row(int y) const {
    assert(y >= 0 && y < height_);
    return pixels_.data() + static_cast<size_t>(y) * width_;
  }
  void Fill(uint32_t pixel);
  raster::Surface Surface() { return {pixels_.data(), width_, height_, width_}; }
  ctl::Pixel_View View() const { return {pixels_.data(), width_, height_, width_}; }

 private:
  Bitmap_Kind kind_;
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};
