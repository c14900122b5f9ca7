// A canvas that draws nothing and logs every drawing call with the canvas state it was made
// in, so that painter tests can check readouts and shapes call by call.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"

enum class Canvas_Call_Kind {
  MoveTo, LineTo, Polyline, Column_Strokes, Rectangle, FillRect, Polygon, Ellipse, Pie, TextOut, Draw,
  Draw_Transparent
};

struct Canvas_Call {
  Canvas_Call_Kind kind;
  // LineTo: from, to. Rectangle, FillRect, Ellipse: the two corners as given. Pie: its four
  // points. Polyline, Polygon: the points. Column_Strokes: per column its top and its bottom
  // point. MoveTo, TextOut: the point. Draw, Draw_Transparent:
  // the point, then the source's width and height.
  std::vector<Canvas_Point> points;
  // The colour the call paints in: the font colour for text, the brush colour for FillRect, the
  // key colour for Draw_Transparent, else the pen colour (Draw: 0).
  int32_t color = 0;
  std::string text;  // TextOut only
  Canvas_Pen pen;
  Canvas_Brush brush;
  Canvas_Font font;
};

std::ostream& operator<<(std::ostream& os, const Canvas_Call& c);

class Recording_Canvas final : public Canvas {
 public:
  std::vector<Canvas_Call> Calls;

  // The calls of one kind, in order.
  std::vector<Canvas_Call> Of_Kind(Canvas_Call_Kind kind) const;
  // The texts of every TextOut, in order.
  std::vector<std::string> Texts() const;

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Polyline(std::span<const Canvas_Point> points) override;
  void Column_Strokes(int x0, std::span<const int> top, std::span<const int> bottom) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void FillRect(int x1, int y1, int x2, int y2) override;
  void Polygon(std::span<const Canvas_Point> points) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
  void TextOut(int x, int y, std::string_view text) override;
  // Estimated_Text_Width of the current font.
  int TextWidth(std::string_view text) override;
  void Draw(int x, int y, const Bitmap& source) override;
  void Draw_Transparent(int x, int y, const Bitmap& source, int32_t key_color) override;

 private:
  void Log(Canvas_Call_Kind kind, std::vector<Canvas_Point> points, int32_t color,
           std::string text = {});
};
