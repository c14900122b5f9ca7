// The canvas every painter draws on: a pen, a brush and a font, and the drawing operations of
// the screen.
//
// Rules of every canvas:
// - Colours are colour values 0x00BBGGRR (red in the low byte), as Screen_Colors holds them; a
//   bitmap stores them as pixels 0x00RRGGBB.
// - The pen is one pixel wide and solid; the brush is solid or clear (nothing filled).
// - MoveTo sets the pen position; LineTo draws from it up to, not including, the given point and
//   moves the pen there. Polyline draws the same lines between its points and leaves the pen
//   where it was.
// - Column_Strokes paints, in the pen colour, column x0 + i from row top[i] to row bottom[i]
//   (both included; nothing where top[i] > bottom[i]): the per-column strokes of a dense trace in
//   one call. The pen stays where it was.
// - Rectangle, FillRect and Ellipse cover [x1, x2) x [y1, y2): the right and bottom edges are
//   excluded; corners may come in any order. Rectangle and Ellipse outline with the pen and fill
//   the inside with the brush (unless clear); FillRect fills the whole area with the brush.
// - Polygon fills its inside with the brush by the even-odd rule, then outlines the closed shape
//   with the pen (every corner painted).
// - Pie: the sector of the ellipse in the bounding box (x1, y1)-(x2, y2) that runs
//   counter-clockwise from the ray through (x3, y3) to the ray through (x4, y4), both rays drawn
//   from the centre; equal rays give the whole ellipse.
// - TextOut puts the top-left corner of the text cell at (x, y) in the font's colour; with a
//   solid brush the cell is first filled with the brush colour, with a clear brush the text is
//   drawn alone. The pen then stands at (x + TextWidth(text), y). Text is UTF-8.
// - Draw copies a bitmap with its top-left corner at (x, y); Draw_Transparent leaves out the
//   source pixels of the key colour.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/canvas/raster.h"

class Bitmap;

enum class Brush_Style { Solid, Clear };

struct Canvas_Pen {
  int32_t Color = 0x000000;
  friend bool operator==(const Canvas_Pen&, const Canvas_Pen&) = default;
};

struct Canvas_Brush {
  int32_t Color = 0xFFFFFF;
  Brush_Style Style = Brush_Style::Solid;
  friend bool operator==(const Canvas_Brush&, const Canvas_Brush&) = default;
};

struct Canvas_Font {
  std::string Name = "Tahoma";
  // Negative: the character height in pixels; positive: the height of the whole text cell;
  // 0: the default (11-pixel characters).
  int Height = -11;
  int32_t Color = 0x000000;
  bool Bold = false;
  friend bool operator==(const Canvas_Font&, const Canvas_Font&) = default;
};

// The size of a font height in pixels whatever its sign, limited to 1..Max_Font_Height_Px; 0 is
// the default 11.
constexpr int Max_Font_Height_Px = 1000;
int Font_Height_Px(const Canvas_Font& font);

// The width of a text where no font engine measures it (tests, the null text backend): half the
// font height, rounded up, per character (UTF-8 code point).
int Estimated_Text_Width(const Canvas_Font& font, std::string_view text);

class Canvas {
 public:
  virtual ~Canvas() = default;

  Canvas_Pen Pen;
  Canvas_Brush Brush;
  Canvas_Font Font;
  Canvas_Point Pen_Pos() const { return pen_pos_; }

  virtual void MoveTo(int x, int y) { pen_pos_ = {x, y}; }
  virtual void LineTo(int x, int y) = 0;
  virtual void Polyline(std::span<const Canvas_Point> points) = 0;
  virtual void Column_Strokes(int x0, std::span<const int> top, std::span<const int> bottom) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  virtual void FillRect(int x1, int y1, int x2, int y2) = 0;
  virtual void Polygon(std::span<const Canvas_Point> points) = 0;
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual int TextWidth(std::string_view text) = 0;
  virtual void Draw(int x, int y, const Bitmap& source) = 0;
  virtual void Draw_Transparent(int x, int y, const Bitmap& source, int32_t key_color) = 0;

 protected:
  // The pen after a TextOut of `width` pixels at (x, y).
  void Pen_After_Text(int x, int y, int width);
  Canvas_Point pen_pos_;
};

// What a font engine draws for a bitmap canvas: text, ellipses and pies (the Qt side; without it
// the null backend measures by Estimated_Text_Width and draws nothing). Rectangles come ordered;
// every pixel it touches keeps top byte 0.
class Text_Shapes {
 public:
  virtual ~Text_Shapes() = default;
  virtual int Text_Width(const Canvas_Font& font, std::string_view text) = 0;
  virtual void Text_Out(const raster::Surface& s, int x, int y, std::string_view text,
                        const Canvas_Font& font, const Canvas_Brush& brush) = 0;
  virtual void Ellipse(const raster::Surface& s, int x1, int y1, int x2, int y2,
                       const Canvas_Pen& pen, const Canvas_Brush& brush) = 0;
  virtual void Pie(const raster::Surface& s, int x1, int y1, int x2, int y2, int x3, int y3,
                   int x4, int y4, const Canvas_Pen& pen, const Canvas_Brush& brush) = 0;
};

// The backend of every bitmap canvas from now on (GUI thread, before painting starts); nullptr
// restores the null backend.
void Install_Text_Shapes(Text_Shapes* shapes);
Text_Shapes& Installed_Text_Shapes();
